// uudecode of a text that holds a "begin" line, and uuencode of a file.

#include "tarnel_p.h"

namespace Tarnel {

namespace {

inline int uuValue(char c)
{
    return (uchar(c) - 0x20) & 0x3f;
}

// The start of the first line that begins with "begin ", or -1.
qsizetype findBeginLine(QByteArrayView in)
{
    for (qsizetype pos = 0; (pos = in.indexOf("begin ", pos)) >= 0; pos += 6) {
        if (pos == 0 || in[pos - 1] == '\n')
            return pos;
    }
    return -1;
}

// Decodes the lines after the first begin line of in into o, or only counts
// what they hold when o is null; returns the number of bytes.
qsizetype decodeLines(QByteArrayView in, char *o)
{
    const qsizetype begin = findBeginLine(in);
    if (begin < 0)
        return 0;
    const char *p = in.data() + begin;
    const char *const end = in.data() + in.size();
    const auto nextLine = [end](const char *from) {
        const char *lf = static_cast<const char *>(memchr(from, '\n', end - from));
        return lf ? lf + 1 : end;
    };
    qsizetype total = 0;
    p = nextLine(p); // the begin line itself
    while (p != end) {
        const char *const next = nextLine(p);
        const char *lineEnd = next;
        if (lineEnd != p && lineEnd[-1] == '\n')
            --lineEnd;
        if (lineEnd != p && lineEnd[-1] == '\r')
            --lineEnd;
        const qsizetype chars = lineEnd - p;
        if (chars >= 3 && p[0] == 'e' && p[1] == 'n' && p[2] == 'd')
            break;
        if (chars == 0) { // a blank line carries nothing
            p = next;
            continue;
        }
        const int length = uuValue(p[0]);
        if (length == 0)
            break;
        // Characters that transports stripped from the line end count as 0.
        const qsizetype groups = (chars - 1 + 3) / 4;
        qsizetype remaining = std::min<qsizetype>(length, groups * 3);
        total += remaining;
        if (!o) {
            p = next;
            continue;
        }
        const char *c = p + 1;
        const auto at = [&](qsizetype i) { return c + i < lineEnd ? uuValue(c[i]) : 0; };
        while (remaining > 0) {
            const int a = at(0), b = at(1), d = at(2), e = at(3);
            const char bytes[3]
                = { char((a << 2) | (b >> 4)), char((b << 4) | (d >> 2)), char((d << 6) | e) };
            const qsizetype n = std::min<qsizetype>(remaining, 3);
            for (qsizetype i = 0; i < n; ++i)
                *o++ = bytes[i];
            remaining -= n;
            c += 4;
        }
        p = next;
    }
    return total;
}

} // namespace

void uudecode(QByteArrayView in, QByteArray &out)
{
    // Counted first, so that the file gets exactly its size.
    out.resize(decodeLines(in, nullptr));
    decodeLines(in, out.data());
}

qsizetype uudecodedSize(QByteArrayView in)
{
    return decodeLines(in, nullptr);
}

QByteArray uudecode(QByteArrayView in)
{
    QByteArray out;
    uudecode(in, out);
    return out;
}

QByteArray uuencode(QByteArrayView data, QByteArrayView fileName)
{
    const auto enc = [](uint v) { return char(v ? v + 0x20 : '`'); };
    QByteArray out;
    // Each line: a length character, four characters per three bytes, LF.
    out.reserve(fileName.size() + 20 + (data.size() + 44) / 45 * 62);
    out += "begin 644 ";
    out += fileName;
    out += '\n';
    const uchar *p = reinterpret_cast<const uchar *>(data.data());
    for (qsizetype pos = 0; pos < data.size(); pos += 45) {
        const qsizetype n = qMin<qsizetype>(45, data.size() - pos);
        out += enc(uint(n));
        for (qsizetype i = 0; i < n; i += 3) {
            const uint a = p[pos + i];
            const uint b = i + 1 < n ? p[pos + i + 1] : 0;
            const uint c = i + 2 < n ? p[pos + i + 2] : 0;
            out += enc(a >> 2);
            out += enc(((a << 4) | (b >> 4)) & 63);
            out += enc(((b << 2) | (c >> 6)) & 63);
            out += enc(c & 63);
        }
        out += '\n';
    }
    out += "`\nend\n";
    return out;
}

} // namespace Tarnel
