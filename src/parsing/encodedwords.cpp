// RFC 2047 encoded words: reading one word where the scanner meets "=?", and
// writing a text with the stretch that needs it in one word.

#include "charclasses_p.h"
#include "encodedwords_p.h"
#include "logging_p.h"
#include "tarnel_p.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

QByteArray encodeRFC2047String(QStringView text, const QByteArray &charset, bool addressHeader)
{
    QByteArray usedCharset;
    QByteArray bytes;
    QStringEncoder encoder(charset.constData());
    if (encoder.isValid()) {
        bytes = encoder.encode(text);
        if (encoder.hasError()) {
            // A character the charset cannot represent: the whole word goes as UTF-8.
            usedCharset = QByteArrayLiteral("utf-8");
            bytes = text.toUtf8();
        } else {
            usedCharset = charset;
        }
    } else {
        // Only a charset every reader knows is worth writing; the system
        // encoding's name in Qt would label bytes nobody can decode.
        usedCharset = QByteArrayLiteral("UTF-8");
        bytes = text.toUtf8();
    }

    // A line break (LF, or a CR that some readers take for one) written as
    // it is would end the field, or the head, wherever the text came from,
    // so it goes into the word as well.
    const auto needsEncoding = [addressHeader](uchar ch) {
        return ch >= 0x80 || ch == 0x1B || ch == '\n' || ch == '\r'
            || (addressHeader && HeaderParsing::addressSpecials.contains(ch));
    };
    // In a phrase, a run of blanks after encoded text, or a blank that ends
    // it, is kept only inside the word: outside, reading collapses the run
    // to one space and drops the end.
    const auto inBlankRun = [addressHeader, &bytes](qsizetype i) {
        const auto blank = [&bytes](qsizetype j) {
            return j >= 0 && j < bytes.size() && (bytes.at(j) == ' ' || bytes.at(j) == '\t');
        };
        return addressHeader && blank(i) && (blank(i - 1) || blank(i + 1) || i + 1 == bytes.size());
    };
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (needsEncoding(uchar(bytes.at(i))) || (first >= 0 && inBlankRun(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return bytes;

    // The word covers whole space-separated words, from the one holding the
    // first byte that needs it to the one holding the last.
    const qsizetype start = bytes.lastIndexOf(' ', first) + 1;
    // A blank that ends the text ends the word too; any other blank after
    // it stays outside, to part the word from what follows.
    qsizetype stop = last + 1 == bytes.size() ? last + 1 : bytes.indexOf(' ', last);
    if (stop < 0)
        stop = bytes.size();
    const QByteArrayView stretch = QByteArrayView(bytes).sliced(start, stop - start);
    const bool useQ = usedCharset.contains("8859-");

    QByteArray out;
    out.reserve(bytes.size() + usedCharset.size() + 7 + 3 * stretch.size());
    out.append(QByteArrayView(bytes).first(start));
    out.append("=?");
    out.append(usedCharset);
    if (useQ) {
        out.append("?Q?");
        appendQEncoded(out, stretch);
    } else {
        out.append("?B?");
        out.append(Tarnel::base64Encode(stretch, false));
    }
    out.append("?=");
    out.append(QByteArrayView(bytes).sliced(stop));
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
