// Scanners for multipart bodies and for uuencoded and yEnc files in text.

#include "bodyparsers_p.h"

#include "headerblock_p.h"
#include "linescan_p.h"
#include "transferencoding_p.h"

#include <QMimeDatabase>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSet>

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Quelm {

namespace {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first needle in s at or after from, or -1.
qsizetype findBytes(QByteArrayView s, qsizetype from, QByteArrayView needle)
{
    // A view of a null array has no data to search.
    if (from < 0 || from >= s.size() || needle.isEmpty())
        return -1;
    const void *hit = memmem(s.constData() + from, size_t(s.size() - from), needle.data(),
                             size_t(needle.size()));
    return hit ? static_cast<const char *>(hit) - s.constData() : -1;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUELM_BODYPARSERS_AVX2 1
// findDashLine() 32 bytes at a time, as long as 34 are left: the LF found,
// or null with p moved past the bytes looked at.
__attribute__((target("avx2"))) const char *findDashLineAvx2(const char *&p, const char *end)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i dash = _mm256_set1_epi8('-');
    for (; end - p >= 34; p += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 2));
        const __m256i hits = _mm256_and_si256(
            _mm256_cmpeq_epi8(here, lf),
            _mm256_and_si256(_mm256_cmpeq_epi8(next, dash), _mm256_cmpeq_epi8(after, dash)));
        if (const quint32 mask = quint32(_mm256_movemask_epi8(hits)))
            return p + qCountTrailingZeroBits(mask);
    }
    return nullptr;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// "--" after the LF: the start of a delimiter line.
struct DashLine
{
    static constexpr int reach = 2;
    static bool follows(const char *lf, const char *end)
    {
        return end - lf >= 3 && lf[1] == '-' && lf[2] == '-';
    }
#if defined(__SSE2__)
    template<typename At> static __m128i lanes(At at)
    {
        const __m128i dash = _mm_set1_epi8('-');
        return _mm_and_si128(_mm_cmpeq_epi8(at(1), dash), _mm_cmpeq_epi8(at(2), dash));
    }
#endif
};

// The first LF in [p, end) with "--" after it, or null.
const char *findDashLine(const char *p, const char *end)
{
#ifdef QUELM_BODYPARSERS_AVX2
    if (haveAvx2()) {
        if (const char *hit = findDashLineAvx2(p, end))
            return hit;
    }
#endif
    return findLfFollowedBy<DashLine>(p, end);
}

// The index just after the LF at or after from, or -1 when there is none.
qsizetype afterLineEnd(const QByteArray &s, qsizetype from)
{
    const qsizetype lf = s.indexOf('\n', from);
    return lf < 0 ? -1 : lf + 1;
}

// The first "digits/digits" in text: the piece number and the piece count.
bool findPieceCount(QByteArrayView text, int &number, int &total)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i + 1 < n && text[i] == '/' && isDigit(text[i + 1])) {
            const qsizetype slash = i;
            qsizetype j = slash + 1;
            while (j < n && isDigit(text[j]))
                ++j;
            number = text.sliced(start, slash - start).toInt();
            total = text.sliced(slash + 1, j - slash - 1).toInt();
            return true;
        }
    }
    return false;
}

} // namespace

// --- multipart ---

MultipartSplitter::MultipartSplitter(const QByteArray &body, const QByteArray &boundary, bool crlf)
    : m_source(body), m_delimiter("--" + boundary), m_crlf(crlf)
{
}

// A delimiter line is "--boundary" at the start of the body or right after
// an LF, ending there or followed by a blank or by "--" (what follows on
// the line is not looked at: writers put text there). So a boundary that
// begins another one ("b" and "b_alt") does not cut at the other's lines.
qsizetype MultipartSplitter::nextDelimiter(qsizetype from) const
{
    const char *const data = m_source.constData();
    const qsizetype size = m_source.size();
    const qsizetype dlen = m_delimiter.size();
    const auto isDelimiterAt = [&](qsizetype pos) {
        if (pos + dlen > size
            || std::memcmp(data + pos, m_delimiter.constData(), size_t(dlen)) != 0)
            return false;
        const qsizetype i = pos + dlen;
        if (i == size || data[i] == '\n' || data[i] == ' ' || data[i] == '\t' || data[i] == '\r')
            return true;
        return i + 1 < size && data[i] == '-' && data[i + 1] == '-';
    };
    if (from == 0 && isDelimiterAt(0))
        return 0;
    // Every other delimiter line follows an LF: the LFs before "--" are
    // few, and found without looking at the boundary.
    const char *const end = data + size;
    for (const char *p = data + std::max<qsizetype>(from - 1, 0);;) {
        const char *lf = findDashLine(p, end);
        if (!lf)
            return -1;
        if (isDelimiterAt(lf + 1 - data))
            return lf + 1 - data;
        p = lf + 1;
    }
}

// The end of the bytes before the delimiter line at pos: the line end before
// it, LF or CR LF, belongs to the delimiter.
qsizetype MultipartSplitter::endBefore(qsizetype pos) const
{
    if (pos == 0)
        return 0;
    --pos;
    if (pos > 0 && m_source[pos - 1] == '\r' && m_crlf)
        --pos;
    return pos;
}

bool MultipartSplitter::parse()
{
    m_parts.clear();
    m_partOffsets.clear();
    m_closed = false;
    const qsizetype size = m_source.size();
    const qsizetype dlen = m_delimiter.size();
    const auto isClosing = [&](qsizetype pos) {
        return pos + dlen + 2 <= size && m_source[pos + dlen] == '-'
            && m_source[pos + dlen + 1] == '-';
    };

    qsizetype pos = nextDelimiter(0);
    if (pos < 0 || isClosing(pos))
        return false;
    m_lineEndBeforeFirst = pos > 0;
    if (pos >= 2)
        m_preamble = sharedSlice(m_source, 0, endBefore(pos));
    for (;;) {
        const qsizetype start = afterLineEnd(m_source, pos + dlen);
        if (start < 0)
            break;
        const qsizetype next = nextDelimiter(start);
        if (next < 0) {
            // No closing delimiter: the last part runs to the end.
            m_parts.append(sharedSlice(m_source, start, size - start));
            m_partOffsets.append(start);
            break;
        }
        const qsizetype partEnd = endBefore(next);
        m_parts.append(partEnd <= start ? QByteArray()
                                        : sharedSlice(m_source, start, partEnd - start));
        m_partOffsets.append(start);
        if (isClosing(next)) {
            m_closed = true;
            const qsizetype epilogueStart = afterLineEnd(m_source, next + dlen + 2);
            if (epilogueStart >= 0)
                m_epilogue = sharedSlice(m_source, epilogueStart, size - epilogueStart);
            break;
        }
        pos = next;
    }
    return !m_parts.isEmpty();
}

// --- text scanners ---

namespace {

// "b" or "=" after the LF: where a "begin" or "=ybegin" line may start.
struct BeginCandidate
{
    static constexpr int reach = 1;
    static bool follows(const char *lf, const char *end)
    {
        return end - lf >= 2 && (lf[1] == 'b' || lf[1] == '=');
    }
#if defined(__SSE2__)
    template<typename At> static __m128i lanes(At at)
    {
        const __m128i next = at(1);
        return _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('b')),
                            _mm_cmpeq_epi8(next, _mm_set1_epi8('=')));
    }
#endif
};

// The first LF in [p, end) whose next byte is "b" or "=", or null.
const char *findBeginCandidate(const char *p, const char *end)
{
    return findLfFollowedBy<BeginCandidate>(p, end);
}

} // namespace

int mayHoldEncodedFiles(QByteArrayView body)
{
    const char *const data = body.data();
    const qsizetype size = body.size();
    int kinds = 0;
    // One pass over the line starts: the scanners take a file only from a
    // begin line at a line start ("begin" and three digits, or "=ybegin"), or
    // a piece of a split file from text that opens with M-lines.
    int lines = 0;
    int mLines = 0;
    const auto beginKind = [](const char *line, qsizetype left) -> int {
        if (line[0] == 'b' && left >= 9 && std::memcmp(line, "begin ", 6) == 0 && isDigit(line[6])
            && isDigit(line[7]) && isDigit(line[8]))
            return MayHoldUuencode;
        if (line[0] == '=' && left >= 8 && std::memcmp(line, "=ybegin ", 8) == 0)
            return MayHoldYenc;
        return 0;
    };
    qsizetype start = 0;
    // Line by line while M-lines may still count: past ten other lines
    // they no longer do.
    for (; start < size && lines - mLines <= 10; ++lines) {
        const char *line = data + start;
        const qsizetype left = size - start;
        // The three kinds of line begin with different bytes: at most one test holds.
        if (line[0] == 'M' && ++mLines >= 15)
            kinds |= MayHoldUuencode;
        else
            kinds |= beginKind(line, left);
        if (kinds == (MayHoldUuencode | MayHoldYenc))
            return kinds;
        const void *lf = std::memchr(line, '\n', size_t(left));
        if (!lf)
            return kinds;
        start = static_cast<const char *>(lf) - data + 1;
    }
    // Then only the lines that begin as a begin line does.
    const char *const end = data + size;
    const char *lf = start < size ? data + start - 1 : nullptr; // the LF before the line
    while (lf && (lf = findBeginCandidate(lf, end))) {
        kinds |= beginKind(lf + 1, end - lf - 1);
        if (kinds == (MayHoldUuencode | MayHoldYenc))
            break;
        ++lf;
    }
    return kinds;
}

EncodedTextScanner::EncodedTextScanner(const QByteArray &source, bool crlf)
    : m_source(source), m_crlf(crlf)
{
}

EncodedTextScanner::~EncodedTextScanner() = default;

namespace {

// The database's answer for a file name by name alone, asked once per suffix.
// The answer for a name depends only on the glob patterns it matches. The
// patterns "*.literal" match by suffix: names with the same longest suffix
// among those literals get the same answer, and a name with none gets the
// default type. Any other pattern ("README*", "*~", "Makefile") may match a
// whole name; names it matches are asked for one by one.
class FileNameTypes
{
public:
    static FileNameTypes &instance()
    {
        static FileNameTypes types; // made once, thread-safe
        return types;
    }

    QByteArray typeFor(const QString &fileName)
    {
        // Matching looks at the last path component only.
        const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
        QString key;
        QHash<QString, QByteArray> *cache = &m_bySuffix;
        if (m_otherPatterns.match(name).hasMatch()) {
            key = name;
            cache = &m_byName;
        } else {
            // The longest suffix, starting at a dot, that a pattern names.
            qsizetype dots = 0;
            for (qsizetype i = name.size() - 1; i >= 0 && dots < m_maxSuffixDots; --i) {
                if (name.at(i) != QLatin1Char('.'))
                    continue;
                ++dots;
                // The star of a pattern takes one character at least.
                if (i > 0 && m_suffixes.contains(name.sliced(i).toLower()))
                    key = name.sliced(i);
            }
        }
        {
            QReadLocker locker(&m_lock);
            const auto it = cache->constFind(key);
            if (it != cache->cend())
                return *it;
        }
        // A suffix is asked for under a stem that no other pattern takes.
        QString asked = name;
        if (cache == &m_bySuffix) {
            asked = QLatin1String("x") + key;
            if (m_otherPatterns.match(asked).hasMatch())
                return typeOf(name);
        }
        QByteArray type = typeOf(asked);
        QWriteLocker locker(&m_lock);
        // Whole names are as many as a hostile sender makes: bounded.
        if (cache == &m_bySuffix || cache->size() < 4096)
            cache->insert(key, type);
        return type;
    }

private:
    QByteArray typeOf(const QString &name) const
    {
        return m_db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8();
    }

    FileNameTypes()
    {
        QStringList others;
        for (const QMimeType &type : m_db.allMimeTypes()) {
            for (const QString &pattern : type.globPatterns()) {
                const QStringView literal = QStringView(pattern).sliced(qMin(1, pattern.size()));
                if (pattern.startsWith(QLatin1String("*.")) && !literal.contains(QLatin1Char('*'))
                    && !literal.contains(QLatin1Char('?')) && !literal.contains(QLatin1Char('['))) {
                    m_suffixes.insert(literal.toString().toLower());
                    m_maxSuffixDots = qMax(m_maxSuffixDots, literal.count(QLatin1Char('.')));
                } else {
                    others << QRegularExpression::wildcardToRegularExpression(pattern);
                }
            }
        }
        // A superset of what the database matches (case ignored for all):
        // a name it takes is only asked for by itself.
        m_otherPatterns = QRegularExpression(others.isEmpty() ? QStringLiteral("(?!)")
                                                              : others.join(QLatin1Char('|')),
                                             QRegularExpression::CaseInsensitiveOption);
        m_otherPatterns.optimize();
    }

    const QMimeDatabase m_db;
    QSet<QString> m_suffixes; // ".txt", ".tar.gz", in lower case
    qsizetype m_maxSuffixDots = 1;
    QRegularExpression m_otherPatterns;
    QReadWriteLock m_lock;
    QHash<QString, QByteArray> m_bySuffix;
    QHash<QString, QByteArray> m_byName;
};

} // namespace

QByteArray mimeTypeForFileName(const QByteArray &fileName)
{
    return FileNameTypes::instance().typeFor(QString::fromUtf8(fileName));
}

void EncodedTextScanner::addBlock(const QByteArray &fileName, const QByteArray &block)
{
    m_fileNames.append(fileName);
    m_mimeTypes.append(mimeTypeForFileName(fileName));
    m_blocks.append(block);
}

void EncodedTextScanner::addText(qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    // Text of one piece stays a slice of the body; a second one makes a
    // copy of the two. Appended to, a slice would be copied with room for
    // all the body before it.
    const QByteArrayView piece(m_source.constData() + from, to - from);
    if (m_nonEncodedText.isEmpty()) {
        m_nonEncodedText = sharedSlice(m_source, from, to - from);
    } else if (!m_textCopied) {
        QByteArray text;
        text.reserve(m_nonEncodedText.size() + piece.size());
        text.append(QByteArrayView(m_nonEncodedText));
        text.append(piece);
        m_nonEncodedText = text;
        m_textCopied = true;
    } else {
        m_nonEncodedText.append(piece);
    }
}

// --- uuencode ---

UuencodeScanner::UuencodeScanner(const QByteArray &body, const QByteArray &head, bool crlf)
    : EncodedTextScanner(body, crlf), m_head(head)
{
}

QByteArray UuencodeScanner::fileText(qsizetype i) const
{
    const FileRange &r = m_fileRanges.at(i);
    return sharedSlice(m_source, r.begin, r.end - r.begin);
}

namespace {

// The next begin line at or after from: "begin " and three digits at a line
// start; -1 when there is none.
qsizetype findUuBeginLine(const QByteArray &s, qsizetype from)
{
    const qsizetype size = s.size();
    for (qsizetype hit = from; (hit = findBytes(s, hit, "begin ")) >= 0; hit += 6) {
        if (hit + 9 >= size)
            break;
        if (!(isDigit(s[hit + 6]) && isDigit(s[hit + 7]) && isDigit(s[hit + 8])))
            continue;
        return hit == 0 || s[hit - 1] == '\n' ? hit : -1;
    }
    return -1;
}

// Whether the lines of [blockStart, blockEnd) look uuencoded. Encoded lines
// start with "M" (45 bytes); a few shorter ones may stand at the end of a
// file, but not many. The first line counts too, so a small file with a
// single M-line is found; a block without begin and end lines needs 15.
bool looksUuencoded(const QByteArray &s, qsizetype blockStart, qsizetype blockEnd, bool complete)
{
    int lines = 1;
    int mLines = s[blockStart] == 'M' ? 1 : 0;
    for (qsizetype i = blockStart; i + 1 < blockEnd && lines - mLines <= 10; ++i) {
        i = s.indexOf('\n', i);
        if (i < 0 || i + 1 >= blockEnd)
            break;
        ++lines;
        if (s[i + 1] == 'M')
            ++mLines;
    }
    return mLines >= 1 && lines - mLines <= 10 && (complete || mLines >= 15);
}

} // namespace

bool UuencodeScanner::parse()
{
    const QByteArray &s = m_source;
    const qsizetype size = s.size();
    qsizetype currentPos = 0;
    bool firstPass = true;
    // Every pass starts after the previous block, so the body is read once.
    for (;; firstPass = false) {
        qsizetype beginPos = findUuBeginLine(s, currentPos);
        const bool seenBegin = beginPos >= 0;
        bool seenEnd = false;
        qsizetype blockStart;
        qsizetype blockEnd = size;
        if (seenBegin) {
            const qsizetype lf = s.indexOf('\n', beginPos);
            if (lf < 0)
                break;
            blockStart = lf + 1;
            const qsizetype endLine = findBytes(s, lf, "\nend");
            if (endLine >= 0) {
                blockEnd = endLine;
                seenEnd = true;
            }
        } else {
            beginPos = blockStart = currentPos;
        }
        // Text before the first begin line that would itself be taken for
        // a piece of a split file is taken so now: read alone, as the text
        // part of a written copy is, it would be.
        if (firstPass && seenBegin && beginPos > currentPos
            && looksUuencoded(s, currentPos, beginPos, false)) {
            addBlock(QByteArray(), sharedSlice(s, currentPos, beginPos - currentPos));
            m_fileRanges.append({ currentPos, beginPos });
            currentPos = beginPos;
            continue;
        }
        const bool complete = seenBegin && seenEnd;
        if (!complete && !firstPass)
            break;
        if (blockStart >= blockEnd)
            break;

        if (!looksUuencoded(s, blockStart, blockEnd, complete))
            break;

        // A piece without begin or end line must say in its Subject which it is.
        if (!complete) {
            const QByteArray subject = headerValue(m_head, "Subject");
            if (!subject.isNull() && !findPieceCount(subject, m_partNumber, m_partTotal))
                break;
        }

        // The text before the block. A block without end line runs to the
        // end of the body, and nothing after it is text: were the block kept
        // in the text as well, the text part would hold it again and be
        // converted once more when a written copy is read.
        if (beginPos > currentPos)
            addText(currentPos, beginPos);
        QByteArray fileName;
        if (seenBegin) {
            // The name runs to the line end: the LF, or the CR LF it stands for.
            qsizetype nameEnd = blockStart - 1;
            if (m_crlf && nameEnd > beginPos && s[nameEnd - 1] == '\r')
                --nameEnd;
            fileName = s.mid(beginPos + 10, std::max<qsizetype>(0, nameEnd - (beginPos + 10)));
        }
        const qsizetype blockLast = std::min(blockEnd + 1, size);
        addBlock(fileName, sharedSlice(s, blockStart, blockLast - blockStart));
        const qsizetype next = seenEnd ? afterLineEnd(s, std::min(blockEnd + 1, size)) : -1;
        m_fileRanges.append({ beginPos, next < 0 ? size : next });
        currentPos = next < 0 ? size : next;
        if (next < 0)
            break;
    }
    if (m_blocks.isEmpty())
        return false;
    addText(currentPos, size);
    return true;
}

// --- yEnc ---

YencScanner::YencScanner(const QByteArray &body, bool crlf) : EncodedTextScanner(body, crlf) { }

bool yencNumber(QByteArrayView lines, QByteArrayView key, int &value)
{
    // The first key with "=" after it.
    const char *const data = lines.data();
    const qsizetype size = lines.size();
    qsizetype hit = findBytes(lines, 0, key);
    while (hit >= 0 && !(hit + key.size() < size && data[hit + key.size()] == '='))
        hit = findBytes(lines, hit + 1, key);
    if (hit < 0)
        return false;
    qsizetype end = hit;
    while (end < size && data[end] != ' ' && data[end] != '\r' && data[end] != '\t'
           && data[end] != '\n')
        ++end;
    if (end == size)
        return false;
    const qsizetype start = lines.first(end).lastIndexOf('=') + 1;
    if (start >= end || !isDigit(data[start]))
        return false;
    value = lines.sliced(start, end - start).toInt();
    return true;
}

namespace {

// The file name of a yEnc header: from "name=" to the end of its line.
// False when there is none.
bool readYencFileName(QByteArrayView header, QByteArray &name)
{
    const qsizetype nameKey = header.indexOf("name=");
    if (nameKey < 0)
        return false;
    const qsizetype nameStart = nameKey + 5;
    qsizetype nameEnd = nameStart;
    while (nameEnd < header.size() && header[nameEnd] != '\r' && header[nameEnd] != '\n')
        ++nameEnd;
    if (nameEnd == header.size())
        return false;
    name = header.sliced(nameStart, nameEnd - nameStart).toByteArray();
    return true;
}

#ifdef QUELM_BODYPARSERS_AVX2
// decodeYencRun() 32 bytes at a time while 32 are left; returns where it
// stopped: at the first byte that is not plain, or before the last 32.
__attribute__((target("avx2"))) const uchar *decodeYencRunAvx2(const uchar *p, const uchar *end,
                                                               char *out)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i eq = _mm256_set1_epi8('=');
    const __m256i offset = _mm256_set1_epi8(42);
    for (; end - p >= 32; p += 32, out += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i special
            = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr)),
                              _mm256_cmpeq_epi8(v, eq));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_sub_epi8(v, offset));
        if (const quint32 mask = quint32(_mm256_movemask_epi8(special)))
            return p + qCountTrailingZeroBits(mask);
    }
    return p;
}
#endif

// Decodes the plain bytes (neither LF, CR nor "=") at the start of [in, end)
// into out, which has room for end - in bytes; returns how many there were.
qsizetype decodeYencRun(const uchar *in, const uchar *end, char *out)
{
    const uchar *p = in;
#ifdef QUELM_BODYPARSERS_AVX2
    if (haveAvx2()) {
        p = decodeYencRunAvx2(p, end, out);
        if (end - p >= 32)
            return p - in; // stopped at a byte that is not plain
    }
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time: all of them are written, those up to the
    // first byte that is not plain are kept.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i offset = _mm_set1_epi8(42);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, eq));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (p - in)), _mm_sub_epi8(v, offset));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0)
            return p - in + qCountTrailingZeroBits(quint32(mask));
        p += 16;
    }
#endif
    for (; p != end && *p != '\n' && *p != '\r' && *p != '='; ++p)
        out[p - in] = char(*p - 42);
    return p - in;
}

// Decodes the yEnc data of s from dataStart, expected bytes of it, into out,
// which has room for capacity bytes: with less room than expected, it is
// written over from its start again whenever it is full, so that a block can
// be checked without holding its file. With crlf, a CR LF ends a line as an
// LF does. Returns the position of the "=y" line that ends the data, or -1
// when the data is malformed, ends early or runs longer than expected.
qsizetype decodeYencData(const QByteArray &s, qsizetype dataStart, int lineLength, qint64 expected,
                         bool crlf, char *out, qsizetype capacity)
{
    const qsizetype size = s.size();
    qint64 count = 0;
    qsizetype at = 0; // in out
    qsizetype onLine = 0;
    bool atLineStart = true;
    qsizetype endLine = -1;
    const uchar *const data = reinterpret_cast<const uchar *>(s.constData());
    const auto isPlain = [](uchar c) { return c != '\n' && c != '=' && c != '\r'; };
    for (qsizetype i = dataStart; i < size;) {
        const char c = char(data[i]);
        if (at == capacity)
            at = 0;
        if (isPlain(data[i])) {
            // A run of plain bytes in one tight loop; at most as many as
            // the file still lacks, a further one ends the data as below.
            const qsizetype room = qsizetype(std::min<qint64>(expected - count, capacity - at));
            const qsizetype limit = std::min(size, i + room);
            const qsizetype j = i + decodeYencRun(data + i, data + limit, out + at);
            if (j == i)
                break;
            count += j - i;
            at += j - i;
            onLine += j - i;
            atLineStart = false;
            i = j;
        } else if (c == '\n' || (crlf && c == '\r' && i + 1 < size && s[i + 1] == '\n')) {
            onLine = 0;
            atLineStart = true;
            i += c == '\n' ? 1 : 2;
        } else if (c == '=') {
            if (i + 1 == size)
                break;
            if (atLineStart && s[i + 1] == 'y') {
                endLine = i;
                break;
            }
            if (count == expected)
                break;
            out[at++] = char(uchar(s[i + 1]) - 106);
            ++count;
            i += 2;
            ++onLine;
            atLineStart = false;
        } else { // CR
            if (onLine != lineLength && count != expected)
                break;
            ++i;
        }
    }
    return count == expected ? endLine : -1;
}

// What reading one yEnc block found.
struct YencBlock
{
    QByteArray fileName;
    qint64 size = 0; // of the file, or of the piece of a split file
    qsizetype afterEnd = 0; // after the line end of the "=yend" line
};

// Reads the block of s whose "=ybegin" line starts at beginPos, and decodes
// its data into out, or only checks it when out is null. A piece of a split
// file sets partNumber and partTotal. False when the block is not one to take.
bool readYencBlock(const QByteArray &s, qsizetype beginPos, bool crlf, YencBlock &block,
                   int &partNumber, int &partTotal, QByteArray *out)
{
    const qsizetype size = s.size();
    qsizetype dataStart = afterLineEnd(s, beginPos);
    if (dataStart < 0)
        return false;
    const bool hasPart = QByteArrayView(s).sliced(dataStart).startsWith("=ypart");
    if (hasPart) {
        dataStart = afterLineEnd(s, dataStart);
        if (dataStart < 0)
            return false;
    }
    const QByteArrayView header = QByteArrayView(s).sliced(beginPos, dataStart - beginPos);
    if (!readYencFileName(header, block.fileName))
        return false;

    int lineLength = 0;
    int declared = 0;
    if (!yencNumber(header, "line", lineLength) || !yencNumber(header, "size", declared))
        return false;
    qint64 expected = declared;
    if (hasPart) {
        int pieceBegin = 0;
        int pieceEnd = 0;
        if (!yencNumber(header, "part", partNumber) || !yencNumber(header, "begin", pieceBegin)
            || !yencNumber(header, "end", pieceEnd))
            return false;
        if (!yencNumber(header, "total", partTotal))
            partTotal = partNumber + 1;
        const qint64 pieceSize = qint64(pieceEnd) - pieceBegin + 1;
        if (declared == pieceSize)
            partTotal = 1;
        else
            expected = pieceSize;
    }
    // Every decoded byte takes at least one byte of the body: a block that
    // announces more than the rest of the body holds is not taken, and
    // nothing is allocated for it.
    if (expected < 0 || expected > size - dataStart)
        return false;

    // Checked in a small buffer when the file is not wanted.
    constexpr qsizetype checkBuffer = 16384;
    char scratch[checkBuffer];
    if (out)
        out->resize(qsizetype(expected));
    const qsizetype endLine = out
        ? decodeYencData(s, dataStart, lineLength, expected, crlf, out->data(), out->size())
        : decodeYencData(s, dataStart, lineLength, expected, crlf, scratch, checkBuffer);
    if (endLine < 0)
        return false;
    // The end line, read with its line end so that a size at its end is found.
    const qsizetype afterEnd = afterLineEnd(s, endLine);
    int endSize = 0;
    if (afterEnd < 0
        || !yencNumber(QByteArrayView(s).sliced(endLine, afterEnd - endLine), "size", endSize)
        || endSize != expected)
        return false;
    block.size = expected;
    block.afterEnd = afterEnd;
    return true;
}

} // namespace

bool YencScanner::parse()
{
    const QByteArray &s = m_source;
    qsizetype currentPos = 0;
    for (;;) {
        const qsizetype beginPos = findBytes(s, currentPos, "=ybegin ");
        if (beginPos < 0 || (beginPos > 0 && s[beginPos - 1] != '\n'))
            break;
        YencBlock block;
        if (!readYencBlock(s, beginPos, m_crlf, block, m_partNumber, m_partTotal, nullptr))
            break;
        addBlock(block.fileName, sharedSlice(s, beginPos, block.afterEnd - beginPos));
        m_fileSizes.append(block.size);
        if (beginPos >= 1)
            addText(currentPos, beginPos);
        currentPos = block.afterEnd;
    }
    if (m_blocks.isEmpty())
        return false;
    addText(currentPos, s.size());
    return true;
}

QList<QByteArray> YencScanner::blocks() const
{
    QList<QByteArray> files;
    files.reserve(m_blocks.size());
    for (const QByteArray &block : m_blocks)
        files.append(decode(block, m_crlf));
    return files;
}

QByteArray YencScanner::decode(const QByteArray &block, bool crlf)
{
    YencBlock read;
    int partNumber = -1;
    int partTotal = -1;
    QByteArray file;
    if (!readYencBlock(block, 0, crlf, read, partNumber, partTotal, &file))
        return {};
    return file;
}

qsizetype YencScanner::decodedSize(const QByteArray &block, bool crlf)
{
    YencBlock read;
    int partNumber = -1;
    int partTotal = -1;
    if (!readYencBlock(block, 0, crlf, read, partNumber, partTotal, nullptr))
        return 0;
    return qsizetype(read.size);
}

} // namespace Quelm
