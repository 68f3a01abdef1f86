// Choosing transfer encodings, line-end conversion and unique strings.

#include "transferencoding.h"
#include "transferencoding_p.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <array>
#include <cstring>
#include <ctime>

namespace Quelm {

namespace {

// Picks transfer encodings for data, converts line ends and makes unique strings. One pass sorts
// the bytes into the classes below, and the resulting totals decide which encodings are offered
// and in what order. The converters search for CR or LF and copy the runs between hits. Those that
// return an array hand back their argument, sharing its data, when nothing needs converting. The
// enumerators index a six-element count array, so they must stay consecutive from zero.
enum ByteClass : quint8 { Nul, Control, Cr, Lf, Printable, EightBit };

constexpr std::array<quint8, 256> makeClassTable()
{
    std::array<quint8, 256> t {};
    for (int c = 0; c < 256; ++c) {
        if (c == 0)
            t[c] = Nul;
        else if (c == '\r')
            t[c] = Cr;
        else if (c == '\n')
            t[c] = Lf;
        else if (c == '\t' || (c >= 0x20 && c < 0x7f))
            t[c] = Printable;
        else if (c >= 0x80)
            t[c] = EightBit;
        else
            t[c] = Control;
    }
    return t;
}
constexpr std::array<quint8, 256> classTable = makeClassTable();

// A share computed in single precision and compared in double precision:
// so one fifth counts as above 0.2, and five sixths not as above 5/6.
bool shareAbove(quint64 part, quint64 total, double limit)
{
    // Empty data gives false here, before the division could become 0/0.
    return total > 0 && double(float(part) / float(total)) > limit;
}

} // namespace

ByteStatistics ByteStatistics::fromData(QByteArrayView data)
{
    ByteStatistics s;
    quint64 counts[6] = {};
    const uchar *const begin = reinterpret_cast<const uchar *>(data.data());
    const uchar *const end = begin + data.size();
    const uchar *lineStart = begin;
    for (const uchar *p = begin; p != end; ++p) {
        const quint8 cls = classTable[*p];
        ++counts[cls];
        if (cls == Lf) {
            // The first byte has nothing before it, so an LF there must not look back.
            const bool afterCr = p != begin && p[-1] == '\r';
            s.crlf += afterCr;
            // For "ab\r\n" the LF is at offset 3, less one for the CR, giving length 2.
            const quint64 length = quint64(p - lineStart) - afterCr;
            s.longestLine = std::max(s.longestLine, length);
            lineStart = p + 1;
        }
    }
    // Counts a last line that no LF closes; after a final LF this adds a length of zero.
    s.longestLine = std::max(s.longestLine, quint64(end - lineStart));
    s.nul = counts[Nul];
    s.control = counts[Control];
    s.cr = counts[Cr];
    s.lf = counts[Lf];
    s.printable = counts[Printable];
    s.eightBit = counts[EightBit];
    s.total = quint64(data.size());
    return s;
}

QList<Headers::contentEncoding> encodingsForData(QByteArrayView data)
{
    using namespace Headers;
    const ByteStatistics s = ByteStatistics::fromData(data);
    if (s.nul > 0)
        return { EncodingBase64 };
    // Mixed line ends are not text: "a\r\nb\n" has crlf 1 but lf 2. A CR without an LF after it
    // makes cr exceed crlf and fails as well.
    const bool isText = s.longestLine <= 988 && !(s.crlf > 0 && s.crlf != s.lf) && s.cr == s.crlf
        && !shareAbove(s.control, s.total, 0.2);
    QList<contentEncoding> result;
    if (isText) {
        if (s.eightBit == 0)
            result << Encoding7Bit;
        result << Encoding8Bit;
    } else if (s.eightBit > 0) {
        return { EncodingBase64 };
    }
    // Line ends are not counted as printable, so short lines lower the share. "hello\n" has 5 of
    // 6, which is not above the limit, and gives 7bit, 8bit, base64, quoted-printable.
    if (shareAbove(s.printable, s.total, 0.8333333333333334))
        result << EncodingQuotedPrintable << EncodingBase64;
    else
        result << EncodingBase64 << EncodingQuotedPrintable;
    return result;
}

QString nameForEncoding(Headers::contentEncoding enc)
{
    switch (enc) {
    case Headers::Encoding7Bit:
        return QStringLiteral("7bit");
    case Headers::Encoding8Bit:
        return QStringLiteral("8bit");
    case Headers::EncodingQuotedPrintable:
        return QStringLiteral("quoted-printable");
    case Headers::EncodingBase64:
        return QStringLiteral("base64");
    case Headers::EncodingUuencode:
        return QStringLiteral("uuencode");
    case Headers::EncodingBinary:
        return QStringLiteral("binary");
    }
    return QStringLiteral("unknown");
}

bool isUsAscii(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

namespace {

inline const char *findByte(const char *from, const char *end, char c)
{
    // Callers pass the position after a hit, which may be end itself; the test also keeps an empty
    // view's null pointer away from memchr.
    return from < end ? static_cast<const char *>(std::memchr(from, c, size_t(end - from)))
                      : nullptr;
}

} // namespace

bool hasCrLf(QByteArrayView s)
{
    const char *const end = s.data() + s.size();
    // Resumes one byte after each CR, so the second CR of "\r\r\n" is still tried.
    for (const char *cr = findByte(s.data(), end, '\r'); cr; cr = findByte(cr + 1, end, '\r')) {
        if (cr + 1 < end && cr[1] == '\n')
            return true;
    }
    return false;
}

bool everyLfAfterCrs(QByteArrayView s, int crs)
{
    const char *const begin = s.data();
    const char *const end = begin + s.size();
    const char *lf = findByte(begin, end, '\n');
    if (!lf)
        return false;
    // Most texts fail at their first line end.
    for (; lf; lf = findByte(lf + 1, end, '\n')) {
        // With fewer than crs bytes before the LF, the loop below would read ahead of the data.
        // Extra CRs do no harm: "\r\r\n" passes for crs 1.
        if (lf - begin < crs)
            return false;
        for (int i = 1; i <= crs; ++i) {
            if (lf[-i] != '\r')
                return false;
        }
    }
    return true;
}

// The runs between CR LF pairs are copied into room made once at the end of
// out, rather than appended one line at a time.
void appendCrLfToLf(QByteArray &out, QByteArrayView s)
{
    const qsizetype start = out.size();
    // The output is never longer than s, so this room suffices. The resize may move the block, so
    // s must not view out's own bytes, and the write pointer is taken only afterwards.
    out.resize(start + s.size());
    char *o = out.data() + start;
    const char *from = s.data();
    const char *const end = from + s.size();
    for (const char *cr = findByte(from, end, '\r'); cr; cr = findByte(cr + 1, end, '\r')) {
        if (cr + 1 < end && cr[1] == '\n') {
            std::memcpy(o, from, size_t(cr - from));
            o += cr - from;
            from = cr + 1; // the LF starts the next run
        }
    }
    if (end != from) {
        std::memcpy(o, from, size_t(end - from));
        o += end - from;
    }
    // Drops the room left over, one byte for each pair: "a\r\nb\rc" takes 6 bytes and ends as the
    // 5 of "a\nb\rc".
    out.truncate(o - out.constData());
}

void appendLfToCrLf(QByteArray &out, QByteArrayView s, bool keepCrLf)
{
    const char *from = s.data();
    const char *const end = from + s.size();
    for (const char *lf = findByte(from, end, '\n'); lf; lf = findByte(lf + 1, end, '\n')) {
        // Skipping leaves from where it is, so the kept CR LF is copied within the next run.
        // Without keepCrLf, "\r\n" becomes "\r\r\n".
        if (keepCrLf && lf > s.data() && lf[-1] == '\r')
            continue;
        out.append(from, lf - from);
        out.append("\r\n", 2);
        from = lf + 1;
    }
    out.append(from, end - from);
}

QByteArray sharedSlice(const QByteArray &s, qsizetype pos, qsizetype length)
{
    Q_ASSERT(pos >= 0 && length >= 0 && pos + length <= s.size());
    if (length == 0)
        return QByteArray();
    if (pos == 0 && length == s.size())
        return s;
    // Copying only takes a reference, so even a small slice keeps the whole block of s allocated
    // while it lives.
    QByteArray slice = s;
    QByteArray::DataPointer &dp = slice.data_ptr();
    if (!dp.d_ptr()) // raw data the caller keeps alive: the slice is raw too
        return QByteArray::fromRawData(s.constData() + pos, length);
    // The copy holds a reference on the same block; it only looks at a part
    // of it. Changing either array detaches it as usual.
    dp.ptr += pos;
    dp.size = length;
    return slice;
}

QByteArray CRLFtoLF(const QByteArray &s)
{
    if (!hasCrLf(s))
        return s;
    QByteArray out;
    out.reserve(s.size());
    appendCrLfToLf(out, s);
    return out;
}

QByteArray LFtoCRLF(const QByteArray &s)
{
    const char *lf = findByte(s.constData(), s.constData() + s.size(), '\n');
    // Only the first LF decides: "a\r\nb\n" comes back unchanged, while "a\nb\r\n" becomes
    // "a\r\nb\r\r\n".
    if (!lf || (lf > s.constData() && lf[-1] == '\r'))
        return s;
    // Every LF from here on gains a CR, also one that already has one.
    const qsizetype first = lf - s.constData();
    QByteArray out;
    out.reserve(s.size() + s.size() / 16 + 16);
    out.append(s.constData(), first);
    const char *from = lf;
    const char *const end = s.constData() + s.size();
    for (; lf; lf = findByte(lf + 1, end, '\n')) {
        out.append(from, lf - from);
        out.append('\r');
        // The LF itself opens the next run. "a\nb\n" is thus written as "a", CR, "\nb", CR, "\n".
        from = lf;
    }
    out.append(from, end - from);
    return out;
}

QByteArray makeUniqueId()
{
    static constexpr char alphabet[]
        = "0123456789abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static_assert(sizeof alphabet - 1 == 61, "the alphabet has no lower-case w");
    QRandomGenerator *rng = QRandomGenerator::global();
    const quint64 t = quint64(std::time(nullptr));
    // The divisor lies in 1 to 1000, so the division below never meets zero.
    const quint64 d = 1 + rng->bounded(1000u);
    const quint64 p = quint64(QCoreApplication::applicationPid());
    char chars[10];
    for (char &c : chars)
        c = alphabet[rng->bounded(61u)];
    // Process id 1200, time 1000000 and divisor 250 give 1200 + 4000 = 5200. The cast keeps the
    // low 32 bits, hence at most ten digits.
    const quint32 n = quint32(p + t / d);
    // The length is passed because chars has no terminating NUL.
    return QByteArray::number(n) + '.' + QByteArray(chars, sizeof chars);
}

QByteArray multiPartBoundary()
{
    // At most 8 + 10 + 1 + 10 = 29 characters, well within the 70 that MIME allows for a boundary.
    return "nextPart" + makeUniqueId();
}

} // namespace Quelm
