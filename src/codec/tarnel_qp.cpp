// quoted-printable (RFC 2045) encoding and decoding.

#include "tarnel_impl_p.h"
#include "tarnel_p.h"

#include <cstring>

namespace Tarnel {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Is there a hard line break (LF or CR LF) at p?
inline bool isLineBreak(const char *p, const char *end)
{
    return p != end && (*p == '\n' || (*p == '\r' && end - p >= 2 && p[1] == '\n'));
}

// Bytes that the decoder copies in runs; the others need a closer look.
constexpr std::array<bool, 256> makePlainTable()
{
    std::array<bool, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[c] = c != '=' && c != ' ' && c != '\t';
    return t;
}
constexpr std::array<bool, 256> plainTable = makePlainTable();

} // namespace

QByteArray quotedPrintableEncode(QByteArrayView in, bool useCRLF)
{
    constexpr int maxLine = 76; // characters before the line break, a soft break's "=" included
    const char *p = in.data();
    const char *const end = p + in.size();
    QByteArray out;
    out.reserve(in.size() + in.size() / 8 + 16);
    int column = 0;
    const auto lineBreak = [&] {
        if (useCRLF)
            out.append('\r');
        out.append('\n');
        column = 0;
    };
    while (p != end) {
        if (*p == '\n' || (*p == '\r' && end - p >= 2 && p[1] == '\n')) {
            p += *p == '\r' ? 2 : 1;
            lineBreak();
            continue;
        }
        const uchar c = uchar(*p);
        const char *const next = p + 1;
        const bool atLineEnd = next == end || isLineBreak(next, end);
        // A blank at the end of a line would be taken for transport padding;
        // "From " at a line start would be mangled by mbox files.
        bool literal = (c >= 33 && c <= 126 && c != '=') || (isBlank(char(c)) && !atLineEnd);
        if (c == 'F' && column == 0 && end - p >= 5 && std::memcmp(p, "From ", 5) == 0)
            literal = false;
        const int width = literal ? 1 : 3;
        // The last item of a line may use the column that a soft break's "=" would take.
        if (column + width > (atLineEnd ? maxLine : maxLine - 1)) {
            out.append('=');
            lineBreak();
        }
        if (literal) {
            out.append(char(c));
        } else {
            const char esc[3] = { '=', hexDigits[c >> 4], hexDigits[c & 15] };
            out.append(esc, 3);
        }
        column += width;
        p = next;
    }
    return out;
}

QByteArray quotedPrintableDecode(QByteArrayView in)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    const char *p = in.data();
    const char *const end = p + in.size();
    char *o = out.data();
    while (p != end) {
        const char *run = p;
        while (p != end && plainTable[uchar(*p)])
            ++p;
        std::memcpy(o, run, p - run);
        o += p - run;
        if (p == end)
            break;
        if (*p == '=') {
            if (end - p >= 3) {
                const int b = Impl::hexByte(p + 1);
                if (b >= 0) {
                    *o++ = char(b);
                    p += 3;
                    continue;
                }
            }
            // A soft line break: "=", optional blanks, then a line break or the end.
            const char *q = p + 1;
            while (q != end && isBlank(*q))
                ++q;
            if (q == end) {
                p = end;
            } else if (isLineBreak(q, end)) {
                p = q + (*q == '\r' ? 2 : 1);
            } else {
                *o++ = '=';
                ++p;
            }
            continue;
        }
        // Blanks: dropped when they end a line, kept otherwise.
        const char *q = p;
        while (q != end && isBlank(*q))
            ++q;
        if (!isLineBreak(q, end)) {
            std::memcpy(o, p, q - p);
            o += q - p;
        }
        p = q;
    }
    out.truncate(o - out.constData());
    return out;
}

} // namespace Tarnel
