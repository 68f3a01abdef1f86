// Splitting an entity into head and body, walking a header block field by
// field, unfolding continuation lines and folding long lines. Everything here
// works on LF line ends; a CR is an ordinary byte.

#include "headerblock_p.h"
#include "headerparsing.h"

#include "linescan_p.h"
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Quelm {

namespace {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// White space around a line break when unfolding: ASCII only. Bytes of 0x80
// and above are never dropped, since in UTF-8 text 0x85 and 0xA0 are parts of
// characters (U+00E0 is C3 A0).
inline bool isUnfoldSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether a line whose text begins with c continues the line before it: a
// blank, or a bare CR, which a head is read and written with as a space.
inline bool leadsContinuation(char c)
{
    return isBlank(c) || c == '\r';
}

// «=20» or «=09» at p: a quoted-printable blank some writers begin a
// continuation line with. The caller checks that three bytes are there.
inline bool isQPBlank(const char *p)
{
    return p[0] == '=' && ((p[1] == '2' && p[2] == '0') || (p[1] == '0' && p[2] == '9'));
}

inline const char *findLF(const char *from, const char *end)
{
    return from < end ? static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)))
                      : nullptr;
}

// An empty line after the LF: LF or CR LF.
struct EmptyLine
{
    static constexpr int reach = 2;
    static bool follows(const char *lf, const char *end)
    {
        return (end - lf >= 2 && lf[1] == '\n')
            || (end - lf >= 3 && lf[1] == '\r' && lf[2] == '\n');
    }
#if defined(__SSE2__)
    template<typename At> static __m128i lanes(At at)
    {
        const __m128i next = at(1);
        return _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('\n')),
                            _mm_and_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('\r')),
                                          _mm_cmpeq_epi8(at(2), _mm_set1_epi8('\n'))));
    }
#endif
};

// The first LF in [p, end) that an empty line follows, or null.
const char *findBlankLineAfter(const char *p, const char *end)
{
    return findLfFollowedBy<EmptyLine>(p, end);
}

inline bool equalsIgnoringCase(const char *a, const char *b, qsizetype length)
{
    return length == 0 || qstrnicmp(a, length, b, length) == 0;
}

} // namespace

namespace HeaderParsing {

void extractHeaderAndBody(const QByteArray &content, QByteArray &header, QByteArray &body)
{
    header.clear();
    body.clear();
    qsizetype headEnd = 0;
    qsizetype bodyStart = 0;
    findBlankLine(content, headEnd, bodyStart);
    header = CRLFtoLF(sharedSlice(content, 0, headEnd));
    body = sharedSlice(content, bodyStart, content.size() - bodyStart);
}

} // namespace HeaderParsing

bool isFieldLine(QByteArrayView line)
{
    // A name without blanks (but maybe blanks right before the colon, as in
    // "Subject :"), then the colon; "From a@b Sat Jan 3 01:05:34 1996" is none.
    // A CR in a name is a byte of it, as the head's fields are read; one
    // that leads the line makes it a continuation line.
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = line[i];
        if (c == ':')
            return i > 0;
        if (isBlank(c) || (c == '\r' && i == 0)) {
            if (i == 0)
                return false;
            while (i < size && isBlank(line[i]))
                ++i;
            return i < size && line[i] == ':';
        }
    }
    return false;
}

HeadSplit findBlankLine(QByteArrayView s, qsizetype &headEnd, qsizetype &bodyStart)
{
    const char *const data = s.data();
    const qsizetype size = s.size();
    // The blank line after the last LF seen (or at the start): LF or CR LF.
    auto blankAt = [&](qsizetype pos) -> qsizetype {
        if (pos < size && data[pos] == '\n')
            return pos + 1;
        if (pos + 1 < size && data[pos] == '\r' && data[pos + 1] == '\n')
            return pos + 2;
        return -1;
    };
    auto lineAt = [&](qsizetype pos) {
        const char *lf = findLF(data + pos, data + size);
        return QByteArrayView(data + pos, (lf ? lf - data : size) - pos);
    };
    // A CR before the LF belongs to the line end: a line of "\r\r\n" is a
    // CR and no more, and one of "=20\r\n" a quoted-printable blank alone,
    // as in the head with LF line ends.
    auto isContinuation = [&](QByteArrayView line) {
        const QByteArrayView text = line.endsWith('\r') ? line.chopped(1) : line;
        return !text.isEmpty()
            && (leadsContinuation(text.front()) || (text.size() > 3 && isQPBlank(text.data())));
    };

    headEnd = bodyStart = 0;
    if (size == 0)
        return HeadSplit::NoBlankLine;
    if (blankAt(0) >= 0) {
        bodyStart = blankAt(0);
        return HeadSplit::BlankLine;
    }
    // An entity whose first line is no field, nor the line after it, has no
    // head: its text is its body ("--b\njust text\n--b--"). A first line
    // that is no field before a field (an mbox "From " line) stays in the
    // head, a line of its own.
    const QByteArrayView first = lineAt(0);
    qsizetype lineStart = first.size() + 1;
    if (!isFieldLine(first)) {
        qsizetype next = lineStart;
        while (next < size && isContinuation(lineAt(next)))
            next += lineAt(next).size() + 1;
        if (next >= size || !isFieldLine(lineAt(next)))
            return HeadSplit::NoHead;
    }

    // The head ends at the first blank line, whatever the lines before it.
    if (const char *lf = findBlankLineAfter(data + lineStart - 1, data + size)) {
        headEnd = lf + 1 - data;
        bodyStart = blankAt(headEnd);
        return HeadSplit::BlankLine;
    }
    // Without a blank line anywhere, the head ends at the first line that is
    // neither a field nor a continuation line, and the rest is the body.
    qsizetype stray = -1;
    for (;;) {
        if (lineStart >= size) {
            headEnd = bodyStart = stray >= 0 ? stray : size;
            return HeadSplit::NoBlankLine;
        }
        const qsizetype after = blankAt(lineStart);
        if (after >= 0) {
            headEnd = lineStart;
            bodyStart = after;
            return HeadSplit::BlankLine;
        }
        const QByteArrayView line = lineAt(lineStart);
        if (stray < 0 && !isFieldLine(line) && !isContinuation(line))
            stray = lineStart;
        lineStart += line.size() + 1;
    }
}

bool nextField(qsizetype size, const char *data, qsizetype start, FieldSpan &field)
{
    if (!data || start < 0 || start >= size)
        return false;
    // A line without a colon is no field: it is skipped, not made the start
    // of the next field's name (an mbox "From " line would swallow the
    // field after it). The continuation lines after it go with it: one
    // holding a colon is still no field of its own. A line of blanks (and
    // CRs, read as blanks) alone is nothing to continue.
    const char *colon = nullptr;
    bool afterStray = false;
    for (;;) {
        const char *lf = findLF(data + start, data + size);
        const char *lineEnd = lf ? lf : data + size;
        // As findBlankLine() sees a continuation line: blank-led, or led by a
        // quoted-printable blank with more after it.
        const bool continues = afterStray
            && (leadsContinuation(data[start])
                || (lineEnd - data - start > 3 && isQPBlank(data + start)));
        colon = continues ? nullptr
                          : static_cast<const char *>(
                              std::memchr(data + start, ':', size_t(lineEnd - data - start)));
        if (colon)
            break;
        if (!lf || lf + 1 == data + size)
            return false;
        if (!afterStray) {
            for (const char *c = data + start; c < lineEnd && !afterStray; ++c)
                afterStray = !leadsContinuation(*c);
        }
        start = lf + 1 - data;
    }
    const qsizetype colonPos = colon - data;
    field.begin = start;
    field.colon = colonPos;
    field.valueBegin = colonPos + 1;
    if (field.valueBegin < size - 1 && data[field.valueBegin] == ' ')
        ++field.valueBegin;
    field.valueEnd = headerValueEnd(size, data, field.valueBegin, &field.folded);
    return true;
}

qsizetype continuationLead(QByteArrayView s)
{
    qsizetype i = 0;
    for (;;) {
        if (i < s.size() && (leadsContinuation(s[i]) || s[i] == '\n'))
            ++i;
        else if (i + 3 <= s.size() && isQPBlank(s.data() + i))
            i += 3;
        else
            return i;
    }
}

QByteArrayView fieldName(const char *data, const FieldSpan &field, QByteArray &cleaned)
{
    QByteArrayView name(data + field.begin, field.colon - field.begin);
    // A name begins with no blank, no quoted-printable blank and no line
    // break, as a field read from a continuation line (one after an empty
    // value whose continuation is blank) or after a line of blanks would:
    // written after another field, it would continue that one, or end the
    // head.
    name = name.sliced(continuationLead(name));
    if (!std::memchr(name.data(), '\0', size_t(name.size())))
        return name;
    // Without its NULs the name must not begin so either ("\0=20" does not),
    // nor hold an empty line.
    cleaned.clear();
    cleaned.reserve(name.size());
    for (const char c : name) {
        const bool dropped = c == '\0' || (cleaned.isEmpty() && (isBlank(c) || c == '\n'))
            || (c == '\n' && cleaned.endsWith('\n'));
        if (!dropped)
            cleaned += c;
    }
    cleaned.remove(0, continuationLead(cleaned));
    return cleaned;
}

qsizetype headerValueEnd(qsizetype size, const char *data, qsizetype &valueStart, bool *folded)
{
    if (folded)
        *folded = false;
    qsizetype pos = valueStart;
    if (pos < 0)
        return -1;
    if (pos >= size)
        return size;

    if (data[pos] == '\n') {
        // The value begins on the next line, if that is a continuation line:
        // blank-led, or led by a quoted-printable blank with more after it.
        if (pos + 1 < size - 1 && leadsContinuation(data[pos + 1]))
            pos += 2;
        else if (pos + 4 < size && isQPBlank(data + pos + 1) && data[pos + 4] != '\n')
            pos += 4;
        else
            return pos;
        valueStart = pos;
        if (data[pos] == '\n')
            return pos;
    }

    const char *const end = data + size;
    const char *lf = findLF(data + pos + 1, end);
    while (lf) {
        const qsizetype e = lf - data;
        if (e == size - 1)
            return e;
        const bool continued
            = leadsContinuation(data[e + 1]) || (e + 3 < size && isQPBlank(lf + 1));
        if (!continued)
            return e;
        if (folded)
            *folded = true;
        lf = findLF(lf + 1, end);
    }
    return size;
}

qsizetype locateHeader(const QByteArray &head, const QByteArray &name, qsizetype &end,
                       qsizetype &valueStart, bool *folded)
{
    end = valueStart = -1;
    if (folded)
        *folded = false;
    // A field name cannot hold a line break; refusing one also keeps the
    // search below linear.
    if (name.contains('\n'))
        return -1;

    const char *data = head.constData();
    const qsizetype size = head.size();
    const qsizetype nameLength = name.size();
    // Whether "name:" stands at pos, ignoring ASCII case.
    auto matchesAt = [&](qsizetype pos) {
        return pos + nameLength < size && data[pos + nameLength] == ':'
            && equalsIgnoringCase(data + pos, name.constData(), nameLength);
    };

    qsizetype start = -1;
    if (matchesAt(0)) {
        start = 0;
    } else {
        // Every comparison stops at the next LF at the latest, since the name
        // holds none, so the search is linear in the head's length.
        for (const char *lf = findLF(data, data + size); lf; lf = findLF(lf + 1, data + size)) {
            if (matchesAt(lf - data + 1)) {
                start = lf - data + 1;
                break;
            }
        }
        if (start < 0)
            return -1;
    }

    valueStart = start + nameLength + 1;
    if (valueStart < size && data[valueStart] == ' ')
        ++valueStart;
    end = headerValueEnd(size, data, valueStart, folded);
    return start;
}

QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    if (head.isEmpty())
        return QByteArray();
    qsizetype end = -1;
    qsizetype valueStart = -1;
    bool folded = false;
    if (locateHeader(head, name, end, valueStart, &folded) < 0 || valueStart < 0)
        return QByteArray();
    if (folded) {
        if (end - valueStart <= 0)
            return QByteArray();
        return unfoldValue(head.constData() + valueStart, end - valueStart);
    }
    QByteArray value = head.mid(valueStart, end - valueStart);
    if (value.isNull())
        value = QByteArray("");
    return value;
}

QByteArray unfoldValue(const char *text, qsizetype length)
{
    QByteArray result;
    if (!text || length <= 0)
        return result;
    result.reserve(length);
    const char *const end = text + length;
    const char *s = text;
    for (const char *lf = findLF(s, end); lf; lf = findLF(s, end)) {
        // The segment ends where the white space before the break begins.
        const char *segmentEnd = lf;
        while (segmentEnd > s && isUnfoldSpace(segmentEnd[-1]))
            --segmentEnd;
        // Skip the break, further breaks and blanks, and a quoted-printable
        // blank right after a break when something follows it.
        const char *next = lf;
        while (next < end) {
            if (isUnfoldSpace(*next))
                ++next;
            else if (next[-1] == '\n' && end - next > 3 && isQPBlank(next))
                next += 3;
            else
                break;
        }
        result.append(s, segmentEnd - s);
        if (segmentEnd > s && next < end)
            result.append(' ');
        s = next;
    }
    result.append(s, end - s);
    return result;
}

QByteArray safeHeaderLine(QByteArray line)
{
    // The name ends at the first colon and is left alone: one read across
    // lines is written back as read.
    const qsizetype colon = line.indexOf(':');
    const qsizetype valueStart = colon < 0 ? 0 : colon + 1;
    const qsizetype size = line.size();
    const char *const text = line.constData();
    qsizetype i = valueStart;
    while (i < size && text[i] != '\r' && text[i] != '\n')
        ++i;
    if (i == size)
        return line; // nothing to change, nothing copied
    char *data = line.data();
    for (; i < size; ++i) {
        if (data[i] == '\r') {
            data[i] = ' ';
        } else if (data[i] == '\n') {
            // A quoted-printable blank or a bare CR that begins a
            // continuation line, as read, is written as blanks, which every
            // reader takes for the fold it is.
            if (i + 4 < size && isQPBlank(data + i + 1))
                std::memset(data + i + 1, ' ', 3);
            else if (i + 1 < size && data[i + 1] == '\r')
                data[i + 1] = ' ';
            // A fold stays when the continuation line holds a non-blank;
            // CRs among its leading blanks go as blanks too.
            qsizetype j = i + 1;
            for (; j < size && leadsContinuation(data[j]); ++j) {
                if (data[j] == '\r')
                    data[j] = ' ';
            }
            if (j == i + 1 || j == size || data[j] == '\n' || data[j] == '\r')
                data[i] = ' ';
        }
    }
    return line;
}

QByteArray foldHeaderLine(const QByteArray &line)
{
    constexpr qsizetype maxLine = 78;
    const qsizetype size = line.size();
    const qsizetype colon = size > maxLine ? line.indexOf(':') : -1;
    if (colon < 0 || colon == size - 1)
        return line;

    const char *data = line.constData();
    QByteArray folded;
    folded.reserve(size + size / 32 + 4);
    qsizetype copied = 0;

    // Positions are indices into line; 0 stands for none (index 0 can never
    // be a break, as it precedes the colon). A break inserts an LF before a
    // blank, which then begins the continuation line. Never right after the
    // colon: some readers keep the blank that would begin the value's first
    // line (a Subject read as " text"), so the first line holds a word.
    qsizetype lineStart = 0;
    qsizetype lastBlank = 0;
    qsizetype preferred = 0;
    bool escaped = false;
    bool quoted = false;
    for (qsizetype i = colon + 1;; ++i) {
        while (i - lineStart > maxLine && lastBlank != 0) {
            const qsizetype at = preferred != 0 ? preferred : lastBlank;
            folded.append(data + copied, at - copied);
            folded.append('\n');
            copied = at;
            preferred = 0;
            if (lastBlank <= at)
                lastBlank = 0;
            lineStart = at;
        }
        if (i >= size)
            break;
        const char c = data[i];
        if (c == '\n') {
            lastBlank = preferred = 0;
            lineStart = i + 1;
        } else if (c == ' ' && i > colon + 1 && !escaped && data[i - 1] != '\n' && i != lineStart
                   && !isBlank(data[i - 1]) && i + 1 < size && !isBlank(data[i + 1])) {
            // Not the blank that begins the current continuation line, not
            // one of a run of blanks, which unfolding would shorten, and not
            // a last one, which would be a line of its own.
            lastBlank = i;
            if (!quoted && (data[i - 1] == ',' || data[i - 1] == ';'))
                preferred = i;
        } else if (c == '\\') {
            escaped = !escaped;
        } else if (c == '"') {
            if (escaped)
                escaped = false;
            else
                quoted = !quoted;
        } else {
            escaped = false;
        }
    }
    folded.append(data + copied, size - copied);
    return folded;
}

} // namespace Quelm
