// quoted-printable (RFC 2045) encoding and decoding.

#include "tarnel_impl_p.h"
#include "tarnel_p.h"

#include <cstring>

namespace Tarnel {

namespace {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Is there a hard line break (LF or CR LF) at p?
inline bool isLineBreak(const char *p, const char *end)
{
    return p != end && (*p == '\n' || (*p == '\r' && end - p >= 2 && p[1] == '\n'));
}

} // namespace

QByteArray quotedPrintableEncode(QByteArrayView in, bool useCRLF)
{
    constexpr int maxLine = 76; // characters before the line break, a soft break's "=" included
    const char *p = in.data();
    const char *const end = p + in.size();
    // At most three characters per byte, and a soft break (up to three more)
    // per 73 characters of a line.
    QByteArray out(3 * in.size() + 3 * (in.size() / 24 + 1), Qt::Uninitialized);
    char *o = out.data();
    int column = 0;
    const auto lineBreak = [&] {
        if (useCRLF)
            *o++ = '\r';
        *o++ = '\n';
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
            *o++ = '=';
            lineBreak();
        }
        if (literal) {
            *o++ = char(c);
        } else {
            o[0] = '=';
            o[1] = hexDigits[c >> 4];
            o[2] = hexDigits[c & 15];
            o += 3;
        }
        column += width;
        p = next;
    }
    out.truncate(o - out.constData());
    out.squeeze();
    return out;
}

QByteArray quotedPrintableDecode(QByteArrayView in, bool crlfAsLf)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    const char *p = in.data();
    const char *const end = p + in.size();
    char *o = out.data();
    const auto copy = [&o](const char *from, const char *to) {
        std::memcpy(o, from, to - from);
        o += to - from;
    };
    // Line by line: the blanks that end a line go, then the escapes inside.
    while (p != end) {
        const char *const lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
        const char *const next = lf ? lf + 1 : end;
        const char *lineBreak = lf ? lf : end;
        // With crlfAsLf a CR LF is the LF; the CR before it, if any, then
        // ends the line in the LF form as it does here.
        if (lf && crlfAsLf && lineBreak != p && lineBreak[-1] == '\r')
            --lineBreak;
        bool breakHasCr = false;
        if (lf && lineBreak != p && lineBreak[-1] == '\r') {
            --lineBreak;
            breakHasCr = true;
        }
        const char *contentEnd = lineBreak;
        if (lf) {
            while (contentEnd != p && isBlank(contentEnd[-1]))
                --contentEnd;
        }
        bool softBreak = false;
        const char *q = p;
        while (q != contentEnd) {
            const char *eq = static_cast<const char *>(std::memchr(q, '=', contentEnd - q));
            if (!eq) {
                copy(q, contentEnd);
                break;
            }
            copy(q, eq);
            if (contentEnd - eq >= 3) {
                const int b = Impl::hexByte(eq + 1);
                if (b >= 0) {
                    *o++ = char(b);
                    q = eq + 3;
                    continue;
                }
            }
            // "=" with nothing but blanks after it on its line is a soft break.
            const char *r = eq + 1;
            while (r != contentEnd && isBlank(*r))
                ++r;
            if (r == contentEnd) {
                softBreak = true;
                break;
            }
            *o++ = '=';
            q = eq + 1;
        }
        if (!softBreak) {
            if (!lf)
                copy(contentEnd, end); // blanks at the very end stay
            else if (crlfAsLf) {
                if (breakHasCr)
                    *o++ = '\r';
                *o++ = '\n';
            } else
                copy(lineBreak, next);
        }
        p = next;
    }
    out.truncate(o - out.constData());
    return out;
}

} // namespace Tarnel
