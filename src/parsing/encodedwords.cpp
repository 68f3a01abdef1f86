// RFC 2047 encoded words: reading one word where the scanner meets "=?", and
// writing a text with the stretch that needs it in one word.

#include "charclasses_p.h"
#include "encodedwords_p.h"
#include "logging_p.h"
#include "tarnel_p.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <cstring>

namespace Quelm {

namespace {

void warnPrematureEnd()
{
    QUELM_TOKENIZER_WARNING << "Premature end of EncodedWord";
}

bool isQSafe(uchar ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

void appendQEncoded(QByteArray &out, QByteArrayView in)
{
    for (const char c : in) {
        const uchar ch = uchar(c);
        if (isQSafe(ch)) {
            out.append(c);
        } else if (ch == ' ') {
            out.append('_');
        } else {
            out.append('=');
            out.append(Tarnel::hexDigits[ch >> 4]);
            out.append(Tarnel::hexDigits[ch & 15]);
        }
    }
}

} // namespace

namespace HeaderParsing {

bool parseEncodedWord(const char *&cursor, const char *end, QString &result)
{
    // The word is read by the codec layer's reader, as in unstructured text;
    // the cursor stands just after the "=" of its "=?".
    if (cursor == end || *cursor != '?')
        return false;
    const QByteArrayView rest(cursor + 1, end - cursor - 1);
    Tarnel::EncodedWord word;
    if (!Tarnel::readEncodedWordAfterOpening(rest, word)) {
        if (word.failure == Tarnel::EncodedWord::PrematureEnd)
            warnPrematureEnd();
        return false;
    }
    const Tarnel::Codec *codec = Tarnel::codecForWord(word);
    if (!codec) {
        QUELM_TOKENIZER_WARNING << "unknown Encoding: \"" << word.encoding.toByteArray().constData()
                                << "\"";
        return false;
    }
    if (word.text.contains('?'))
        QUELM_TOKENIZER_WARNING << "Stray '?' in q-encoded word, ignoring this.";
    cursor = rest.data() + word.end;

    // An unknown charset is read as Latin-1 rather than rejected.
    QStringDecoder textDecoder(word.charset.toByteArray().constData());
    if (!textDecoder.isValid())
        textDecoder = QStringDecoder(QStringConverter::Latin1);
    QByteArray bytes;
    if (!Tarnel::decodeAll(*codec, word.text, bytes)) {
        QUELM_TOKENIZER_WARNING << codec->name() << "codec lies about its maxDecodedSizeFor("
                                << word.text.size() << ")\nresult may be truncated";
    }
    result = textDecoder.decode(bytes);
    Tarnel::replaceLoneSurrogates(result);
    return true;
}

} // namespace HeaderParsing

namespace {

// RFC 2047 allows an encoded word of at most 75 characters.
constexpr qsizetype MaxEncodedWordLength = 75;

// The Q-encoded length of bytes.
qsizetype qEncodedLength(QByteArrayView bytes)
{
    qsizetype n = 0;
    for (const char c : bytes)
        n += isQSafe(uchar(c)) || c == ' ' ? 1 : 3;
    return n;
}

void appendWord(QByteArray &out, const QByteArray &charset, bool useQ, QByteArrayView bytes)
{
    out.append("=?");
    out.append(charset);
    if (useQ) {
        out.append("?Q?");
        appendQEncoded(out, bytes);
    } else {
        out.append("?B?");
        out.append(Tarnel::base64Encode(bytes, false));
    }
    out.append("?=");
}

} // namespace

namespace {

// The charset the words are written in: the one asked for when it can carry
// the whole text, UTF-8 otherwise.
QByteArray charsetForWords(QStringView text, const QByteArray &charset)
{
    QByteArray usedCharset;
    QStringEncoder encoder(charset.constData());
    if (encoder.isValid()) {
        const QByteArray probe = encoder.encode(text); // encodes only when converted
        // A character the charset cannot represent: the whole text goes as UTF-8.
        usedCharset = encoder.hasError() ? QByteArrayLiteral("utf-8") : charset;
    } else {
        // Only a charset every reader knows is worth writing; the system
        // encoding's name in Qt would label bytes nobody can decode.
        usedCharset = QByteArrayLiteral("UTF-8");
    }
    return usedCharset;
}

// The stretch of text [start, stop) that goes into encoded words; false when
// the text needs none.
bool findEncodedStretch(QStringView text, bool addressHeader, qsizetype &start, qsizetype &stop)
{
    // A line break (LF, or a CR that some readers take for one) written as
    // it is would end the field, or the head, wherever the text came from,
    // so it goes into the word as well. The charsets written are
    // ASCII-compatible: what needs no encoding is ASCII and stays as it is.
    const auto needsEncoding = [addressHeader](char16_t ch) {
        return ch >= 0x80 || ch == 0x1B || ch == '\n' || ch == '\r'
            || (addressHeader && HeaderParsing::addressSpecials.contains(ch));
    };
    // In a phrase, a run of blanks after encoded text, or a blank that ends
    // it, is kept only inside the word: outside, reading collapses the run
    // to one space and drops the end.
    const auto inBlankRun = [addressHeader, text](qsizetype i) {
        const auto blank = [text](qsizetype j) {
            return j >= 0 && j < text.size() && (text.at(j) == u' ' || text.at(j) == u'\t');
        };
        return addressHeader && blank(i) && (blank(i - 1) || blank(i + 1) || i + 1 == text.size());
    };
    // A word too long for any line (998 bytes) cannot be folded; as encoded
    // words it can.
    constexpr qsizetype MaxPlainWord = 900;
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u' ')
            wordStart = i + 1;
        if (needsEncoding(text.at(i).unicode()) || (first >= 0 && inBlankRun(i))
            || i - wordStart >= MaxPlainWord) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;

    // The words cover whole space-separated words, from the one holding the
    // first character that needs it to the one holding the last.
    start = text.first(first).lastIndexOf(u' ') + 1;
    // A blank that ends the text ends the words too; any other blank after
    // them stays outside, to part them from what follows.
    stop = last + 1 == text.size() ? last + 1 : text.indexOf(u' ', last);
    if (stop < 0)
        stop = text.size();
    return true;
}

// Writes a stretch as encoded words of at most 75 characters each, cut
// between characters and separated by a space that readers drop between
// encoded words. Each word holds at least one character, so even an overlong
// charset name makes progress.
struct WordWriter
{
    QByteArray &out;
    const QByteArray &charset;
    bool useQ;
    qsizetype start; // where the words begin in out
    qsizetype budget;

    qsizetype wordLength(qsizetype bytes, qsizetype qLength) const
    {
        return useQ ? qLength : (bytes + 2) / 3 * 4;
    }
    void separate()
    {
        if (out.size() > start)
            out.append(' ');
    }

    // Where every character is its own bytes in the encoded stretch (UTF-8,
    // or one byte per character): the whole is encoded once and cut.
    void writeCut(const QByteArray &whole, bool utf8)
    {
        const auto charLength = [&](qsizetype at) -> qsizetype {
            if (!utf8)
                return 1;
            qsizetype n = 1;
            while (at + n < whole.size() && (uchar(whole.at(at + n)) & 0xC0) == 0x80)
                ++n;
            return n;
        };
        qsizetype at = 0;
        while (at < whole.size()) {
            const qsizetype wordStart = at;
            qsizetype qLength = 0;
            while (at < whole.size()) {
                const qsizetype n = charLength(at);
                const qsizetype chQLength = useQ ? qEncodedLength(whole.sliced(at, n)) : 0;
                if (at > wordStart && wordLength(at - wordStart + n, qLength + chQLength) > budget)
                    break;
                qLength += chQLength;
                at += n;
            }
            separate();
            appendWord(out, charset, useQ, QByteArrayView(whole).sliced(wordStart, at - wordStart));
        }
    }

    // A charset with shift states or several bytes a character: each
    // character measured on its own, each word encoded as a whole so that it
    // gets its escapes once.
    template<typename ToBytes>
    void writeMeasured(QStringView stretch, QStringEncoder &pieceEncoder, ToBytes toBytes)
    {
        QVarLengthArray<char, 64> buffer;
        qsizetype i = 0;
        while (i < stretch.size()) {
            const qsizetype wordStart = i;
            qsizetype bytes = 0;
            qsizetype qLength = 0;
            while (i < stretch.size()) {
                const qsizetype n = stretch.at(i).isHighSurrogate() && i + 1 < stretch.size()
                        && stretch.at(i + 1).isLowSurrogate()
                    ? 2
                    : 1;
                // Into a buffer on the stack: no allocation a character.
                pieceEncoder.resetState();
                buffer.resize(pieceEncoder.requiredSpace(n));
                const QByteArrayView ch(
                    buffer.data(),
                    pieceEncoder.appendToBuffer(buffer.data(), stretch.sliced(i, n))
                        - buffer.data());
                const qsizetype chQLength = useQ ? qEncodedLength(ch) : 0;
                if (i > wordStart && wordLength(bytes + ch.size(), qLength + chQLength) > budget)
                    break;
                bytes += ch.size();
                qLength += chQLength;
                i += n;
            }
            separate();
            appendWord(out, charset, useQ, toBytes(stretch.sliced(wordStart, i - wordStart)));
        }
    }
};

} // namespace

QByteArray encodeRFC2047String(QStringView text, const QByteArray &charset, bool addressHeader)
{
    const QByteArray usedCharset = charsetForWords(text, charset);
    const bool utf8 = usedCharset.compare("utf-8", Qt::CaseInsensitive) == 0;
    qsizetype start = 0;
    qsizetype stop = 0;
    if (!findEncodedStretch(text, addressHeader, start, stop))
        return text.toLatin1();
    const QStringView stretch = text.sliced(start, stop - start);
    const bool useQ = usedCharset.contains("8859-");

    // One converter for the whole text, reset before each piece so that a
    // charset with shift states starts every piece afresh: making a
    // converter per character costs more than the rest of the encoding.
    QStringEncoder pieceEncoder;
    if (!utf8)
        pieceEncoder = QStringEncoder(usedCharset.constData());
    const auto toBytes = [&](QStringView s) {
        if (utf8)
            return s.toUtf8();
        pieceEncoder.resetState();
        return QByteArray(pieceEncoder.encode(s));
    };

    QByteArray out;
    out.reserve(text.size() + 4 * stretch.size() + 16);
    out.append(text.first(start).toLatin1());

    // The stretch is cut between characters; a surrogate pair is one.
    WordWriter words { out, usedCharset, useQ, start,
                       MaxEncodedWordLength - 7 - usedCharset.size() };
    const QByteArray whole = toBytes(stretch);
    if (utf8 || whole.size() == stretch.size())
        words.writeCut(whole, utf8);
    else
        words.writeMeasured(stretch, pieceEncoder, toBytes);
    out.append(text.sliced(stop).toLatin1());
    return out;
}

QByteArray encodeRFC2047Sentence(QStringView text, const QByteArray &charset)
{
    QByteArray out;
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype runEnd) {
        if (runEnd > runStart)
            out.append(encodeRFC2047String(text.sliced(runStart, runEnd - runStart), charset));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (HeaderParsing::addressSpecials.contains(ch)) {
            flushRun(i);
            out.append(char(ch));
            runStart = i + 1;
        }
    }
    flushRun(text.size());
    return out;
}

} // namespace Quelm
