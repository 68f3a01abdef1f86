// Codec objects by name, and decoding of texts that carry RFC 2047 encoded words.

#include "tarnel_impl_p.h"
#include "tarnel_p.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Tarnel {

Decoder::~Decoder() = default;
Codec::~Codec() = default;

namespace {

class Base64Decoder final : public Decoder
{
public:
    bool decode(const char *&in, const char *inEnd, char *&out, const char *outEnd) override
    {
        return Impl::base64DecodeRun(state, in, inEnd, out, outEnd);
    }

private:
    Impl::Base64State state;
};

// Decodes escapes of an introducer followed by two hexadecimal digits; every
// other byte stands for itself, except that the RFC 2047 Q encoding reads "_"
// as a space.
template<char Introducer, bool UnderscoreIsSpace> class HexEscapeDecoder final : public Decoder
{
public:
    bool decode(const char *&in, const char *inEnd, char *&out, const char *outEnd) override
    {
        const char *p = in;
        char *o = out;
        while (p != inEnd && o != outEnd) {
            const char c = *p;
            if (c == Introducer && inEnd - p >= 3) {
                const int b = Impl::hexByte(p + 1);
                if (b >= 0) {
                    *o++ = char(b);
                    p += 3;
                    continue;
                }
            }
            *o++ = UnderscoreIsSpace && c == '_' ? ' ' : c;
            ++p;
        }
        in = p;
        out = o;
        return p == inEnd;
    }
};

class Base64Codec : public Codec
{
public:
    qsizetype maxEncodedSizeFor(qsizetype insize, NewlineType nl) const override
    {
        // Lines of 76 characters, each with its line break.
        const qsizetype chars = Impl::base64EncodedLength(insize);
        return chars + (chars + 75) / 76 * (nl == NewlineCRLF ? 2 : 1);
    }
    qsizetype maxDecodedSizeFor(qsizetype insize, NewlineType) const override
    {
        return Impl::base64DecodedBound(insize);
    }
    Decoder *makeDecoder(NewlineType) const override { return new Base64Decoder; }
    const char *name() const override { return "base64"; }
};

// base64 as RFC 2047 uses it: no line breaks.
class BCodec final : public Base64Codec
{
public:
    qsizetype maxEncodedSizeFor(qsizetype insize, NewlineType) const override
    {
        return Impl::base64EncodedLength(insize);
    }
    const char *name() const override { return "b"; }
};

template<char Introducer, bool UnderscoreIsSpace> class HexEscapeCodec final : public Codec
{
public:
    explicit constexpr HexEscapeCodec(const char *name) : codecName(name) { }
    qsizetype maxEncodedSizeFor(qsizetype insize, NewlineType) const override { return 3 * insize; }
    qsizetype maxDecodedSizeFor(qsizetype insize, NewlineType) const override { return insize; }
    Decoder *makeDecoder(NewlineType) const override
    {
        return new HexEscapeDecoder<Introducer, UnderscoreIsSpace>;
    }
    const char *name() const override { return codecName; }

private:
    const char *codecName;
};

using QCodec = HexEscapeCodec<'=', true>;
using Rfc2231Codec = HexEscapeCodec<'%', false>;

} // namespace

Codec *Codec::codecForName(QByteArrayView name)
{
    static Base64Codec base64;
    static BCodec b;
    static QCodec q("q");
    static Rfc2231Codec rfc2231("x-quelm-rfc2231");
    static Codec *const all[] = { &base64, &b, &q, &rfc2231 };
    for (Codec *codec : all) {
        if (name.compare(QByteArrayView(codec->name()), Qt::CaseInsensitive) == 0)
            return codec;
    }
    return nullptr;
}

namespace {

// The text of a decoder for charset, or an invalid one when Qt knows no such charset.
QStringDecoder decoderFor(const QByteArray &charset)
{
    if (charset.isEmpty())
        return QStringDecoder();
    return QStringDecoder(charset.constData());
}

inline bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first place in [p, end) where the two bytes of pair stand, or null:
// the needles here are two bytes, which memchr finds with less setup than
// memmem.
const char *findPair(const char *p, const char *end, QByteArrayView pair)
{
    Q_ASSERT(pair.size() == 2);
    while (end - p >= 2) {
        const char *hit = static_cast<const char *>(std::memchr(p, pair[0], size_t(end - p - 1)));
        if (!hit)
            return nullptr;
        if (hit[1] == pair[1])
            return hit;
        p = hit + 1;
    }
    return nullptr;
}

// The next occurrence of a needle at or after a position that only grows
// from call to call; remembers its last answer, so that many candidates
// before one far occurrence (or none) cost one scan in all.
class ForwardFinder
{
public:
    // needle: two bytes.
    ForwardFinder(QByteArrayView haystack, QByteArrayView needle) : s(haystack), n(needle) { }
    qsizetype find(qsizetype from)
    {
        if (hit != -2 && searchedFrom <= from && (hit == -1 || hit >= from))
            return hit;
        searchedFrom = from;
        // An empty view may have no data pointer, which memchr must not get.
        const char *found = !s.isEmpty() && s.size() - from >= 2
            ? findPair(s.data() + from, s.data() + s.size(), n)
            : nullptr;
        hit = found ? found - s.data() : -1;
        return hit;
    }

private:
    QByteArrayView s;
    QByteArrayView n;
    qsizetype hit = -2; // -2: not searched yet; -1: none after searchedFrom
    qsizetype searchedFrom = 0;
};

struct WordFinders
{
    explicit WordFinders(QByteArrayView s) : open(s, "=?") { }
    ForwardFinder open;
};

// The first needle (two bytes) in s[from, to), or -1.
qsizetype findIn(QByteArrayView s, qsizetype from, qsizetype to, QByteArrayView needle)
{
    if (to - from < needle.size())
        return -1;
    const char *hit = findPair(s.data() + from, s.data() + to, needle);
    return hit ? hit - s.data() : -1;
}

// The one reader of encoded words, for whole texts and for the scanner.
// start: the index just after the "=?" that opens the word.
bool readWord(QByteArrayView s, qsizetype start, WordFinders &finders, EncodedWord &word)
{
    word.failure = EncodedWord::NotAWord;
    qsizetype p = start;
    const qsizetype n = s.size();
    const auto field = [&](QByteArrayView &out) {
        const qsizetype from = p;
        while (p < n && s[p] != '?' && !isWhitespace(s[p]))
            ++p;
        if (p == n)
            word.failure = EncodedWord::PrematureEnd;
        if (p == n || s[p] != '?' || p == from)
            return false;
        out = s.sliced(from, p - from);
        ++p;
        return true;
    };
    if (!field(word.charset) || !field(word.encoding))
        return false;
    const qsizetype star = word.charset.indexOf('*');
    if (star == 0)
        return false;
    if (star > 0)
        word.charset = word.charset.first(star);
    // The text ends at the first "?=". A "=?" before it begins the next
    // word, so this one is not closed; the search stops there, which keeps a
    // run of unclosed words linear. (The "=?" of "=?=" may end a text.)
    const qsizetype open = finders.open.find(p);
    const qsizetype close = findIn(s, p, open >= 0 ? std::min(n, open + 3) : n, "?=");
    if (close < 0 || (open >= 0 && open + 1 < close)) {
        if (open < 0)
            word.failure = EncodedWord::PrematureEnd;
        return false;
    }
    const QByteArrayView text = s.sliced(p, close - p);
    if (text.contains('\n') || text.contains('\r'))
        return false;
    word.text = text;
    word.end = close + 2;
    word.failure = EncodedWord::None;
    return true;
}

// Collects the decoded pieces of a text: runs of encoded words in one charset
// are decoded together, so a character split across two words survives.
class Rfc2047Collector
{
public:
    Rfc2047Collector(const QByteArray &defaultCharset) : defaultName(defaultCharset) { }

    void addPlain(QByteArrayView bytes)
    {
        flushWords();
        if (bytes.isEmpty())
            return;
        QStringDecoder dec = decoderFor(defaultName);
        result += dec.isValid() ? dec.decode(bytes) : QString::fromLatin1(bytes);
    }

    void addWord(QByteArrayView charset, QByteArrayView bytes)
    {
        if (!pendingCharset.isEmpty() && charset.compare(pendingCharset, Qt::CaseInsensitive) != 0)
            flushWords();
        if (pendingCharset.isEmpty())
            pendingCharset = charset.toByteArray();
        // Each ISO-2022 word ends by switching back to ASCII; a switch that is
        // directly followed by the next word's own escape does nothing, and
        // decoders take the pair for an error.
        if (bytes.startsWith('\x1b')
            && (pendingBytes.endsWith("\x1b(B") || pendingBytes.endsWith("\x1b(J")))
            pendingBytes.chop(3);
        pendingBytes += bytes;
        hadWord = true;
    }

    QString finish(QByteArray *usedCharset)
    {
        flushWords();
        if (usedCharset)
            *usedCharset = hadWord ? lastCharset : defaultName;
        return result;
    }

private:
    void flushWords()
    {
        if (pendingCharset.isEmpty())
            return;
        QStringDecoder dec = decoderFor(pendingCharset);
        lastCharset = pendingCharset;
        if (!dec.isValid()) {
            // An unknown charset: read the bytes as if they were plain text.
            dec = decoderFor(defaultName);
            lastCharset = dec.isValid() ? defaultName : QByteArrayLiteral("ISO-8859-1");
        }
        result += dec.isValid() ? dec.decode(pendingBytes) : QString::fromLatin1(pendingBytes);
        pendingBytes.clear();
        pendingCharset.clear();
    }

    QByteArray defaultName;
    QByteArray pendingCharset;
    QByteArray pendingBytes;
    QByteArray lastCharset;
    QString result;
    bool hadWord = false;
};

} // namespace

bool readEncodedWord(QByteArrayView s, qsizetype pos, EncodedWord &word)
{
    word.failure = EncodedWord::NotAWord;
    if (pos < 0 || pos + 1 >= s.size() || s[pos] != '=' || s[pos + 1] != '?')
        return false;
    WordFinders finders(s);
    return readWord(s, pos + 2, finders, word);
}

bool readEncodedWordAfterOpening(QByteArrayView s, EncodedWord &word)
{
    WordFinders finders(s);
    return readWord(s, 0, finders, word);
}

const Codec *codecForWord(const EncodedWord &word)
{
    return word.encoding.size() == 1 ? Codec::codecForName(word.encoding) : nullptr;
}

static QByteArray decodeWordText(const Codec *codec, QByteArrayView text)
{
    QByteArray out;
    decodeAll(*codec, text, out);
    return out;
}

bool decodeAll(const Codec &codec, QByteArrayView text, QByteArray &out)
{
    out.resize(qMax<qsizetype>(0, codec.maxDecodedSizeFor(text.size(), Codec::NewlineLF)));
    const std::unique_ptr<Decoder> decoder(codec.makeDecoder(Codec::NewlineLF));
    const char *in = text.data();
    char *o = out.data();
    const bool complete = decoder->decode(in, in + text.size(), o, out.constData() + out.size());
    out.truncate(o - out.constData());
    return complete;
}

void replaceLoneSurrogates(QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar::ReplacementCharacter;
    }
}

QString decodeRFC2047String(QByteArrayView text, QByteArray *usedCharset,
                            const QByteArray &defaultCharset, CharsetOption option)
{
    Rfc2047Collector collector(defaultCharset);
    WordFinders finders(text);
    const QByteArrayView forcedCharset
        = defaultCharset.isEmpty() ? QByteArrayView("ISO-8859-1") : QByteArrayView(defaultCharset);
    qsizetype plainStart = 0;
    bool afterWord = false;
    qsizetype pos = 0;
    while ((pos = finders.open.find(pos)) >= 0) {
        EncodedWord word;
        const Codec *codec = nullptr;
        if (!readWord(text, pos + 2, finders, word) || !(codec = codecForWord(word))) {
            ++pos;
            continue;
        }
        const QByteArrayView gap = text.sliced(plainStart, pos - plainStart);
        const bool gapIsBlank = std::all_of(gap.begin(), gap.end(), isWhitespace);
        if (!(afterWord && gapIsBlank))
            collector.addPlain(gap);
        const QByteArrayView charset = option == ForceDefaultCharset ? forcedCharset : word.charset;
        collector.addWord(charset, decodeWordText(codec, word.text));
        afterWord = true;
        pos = plainStart = word.end;
    }
    collector.addPlain(text.sliced(plainStart));
    QString result = collector.finish(usedCharset);
    replaceLoneSurrogates(result);
    return result;
}

} // namespace Tarnel
