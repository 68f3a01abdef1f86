#ifndef QUELM_TARNEL_P_H
#define QUELM_TARNEL_P_H

// Our own byte-level codec layer: base64, quoted-printable, uuencode, the
// RFC 2047 Q and B encodings, RFC 2231 percent-encoding, and decoding of whole
// texts that carry encoded words. Internal to the library.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Tarnel {

// The digits of the escapes that the encoders write: upper case, as RFC 2045
// asks and RFC 2047 and RFC 2231 allow.
inline constexpr char hexDigits[] = "0123456789ABCDEF";

enum CharsetOption {
    NoOption = 0,
    ForceDefaultCharset = 1 // read encoded words in the default charset too
};

// base64 (RFC 2045). With breakLines the text is cut into 76-column lines
// separated by LF, with no LF after the last line; out is replaced.
void base64Encode(QByteArrayView in, QByteArray &out, bool breakLines = true);
QByteArray base64Encode(QByteArrayView in, bool breakLines = true);
// Skips line breaks and every other byte outside the alphabet; a "=" ends the
// current group (so concatenated base64 texts decode one after the other).
QByteArray base64Decode(QByteArrayView in);

// quoted-printable (RFC 2045) with soft line breaks at 76 columns. LF and
// CR LF in the input are hard line breaks, written as LF (or CR LF with useCRLF).
QByteArray quotedPrintableEncode(QByteArrayView in, bool useCRLF = false);
// Removes soft line breaks and the white space that ends a line; an "=" that
// starts no valid escape is kept as it is.
// With crlfAsLf, a hard line break read as CR LF is given as LF, as
// decoding the text with its CR LF line ends made LF ones gives it.
QByteArray quotedPrintableDecode(QByteArrayView in, bool crlfAsLf = false);

// Decodes the first uuencoded file in the text: the lines after its "begin"
// line up to its "end" line or a line of length 0. Empty without a begin line.
QByteArray uudecode(QByteArrayView in);
void uudecode(QByteArrayView in, QByteArray &out); // out is replaced
// The number of bytes uudecode() gives for in, without decoding them.
qsizetype uudecodedSize(QByteArrayView in);
// A uuencoded file: "begin 644 " and the name, lines of 45 bytes, the
// "`" line and "end", with LF line ends.
QByteArray uuencode(QByteArrayView data, QByteArrayView fileName);

// Decodes the encoded words in text in their own charsets and every other
// byte in defaultCharset (Latin-1 when it is empty or unknown). White space
// between two encoded words is dropped. Writes the charset of the last encoded
// word (or defaultCharset when there is none) into *usedCharset, if given.
// Malformed encoded words are kept as text.
QString decodeRFC2047String(QByteArrayView text, QByteArray *usedCharset,
                            const QByteArray &defaultCharset = QByteArrayLiteral("UTF-8"),
                            CharsetOption option = NoOption);

class Codec;

// One encoded word "=?charset?encoding?text?=" (RFC 2047): no white space in
// charset or encoding, an RFC 2231 language after "*" in the charset
// dropped, the text up to the first "?=", without line breaks and without a
// "=?" that would begin another word.
struct EncodedWord
{
    enum Failure { None, NotAWord, PrematureEnd };
    QByteArrayView charset;
    QByteArrayView encoding;
    QByteArrayView text;
    qsizetype end = 0; // index just after "?="
    Failure failure = NotAWord; // why reading failed
};
// Reads the encoded word that begins at pos ("=?"); the one reader of encoded
// words, for whole texts here and for the header scanner.
bool readEncodedWord(QByteArrayView s, qsizetype pos, EncodedWord &word);
// The same for s beginning just after the "=?"; word.end counts from there.
bool readEncodedWordAfterOpening(QByteArrayView s, EncodedWord &word);
// The codec of a word's encoding, "B" or "Q" in either case; null for others.
const Codec *codecForWord(const EncodedWord &word);

// Replaces each unpaired UTF-16 surrogate in text by U+FFFD. Decoders for
// charsets such as UTF-7 and UTF-16 pass them through from bad input, and no
// charset can write them back.
void replaceLoneSurrogates(QString &text);

// Streams decoded bytes into a caller-provided buffer.
class Decoder
{
public:
    virtual ~Decoder();
    // Decodes from [in, inEnd) into [out, outEnd), advancing both cursors.
    // Returns false when the output space ran out before the input did; in
    // then points at the first byte not consumed, and a further call with
    // more space goes on from there. An escape that inEnd cuts off is kept as
    // literal bytes.
    virtual bool decode(const char *&in, const char *inEnd, char *&out, const char *outEnd) = 0;

protected:
    Decoder() = default;
};

class Codec
{
public:
    enum NewlineType { NewlineLF = 0, NewlineCRLF = 1 };

    virtual ~Codec();

    // The codec of that name, in any case: "base64", "B" and "Q" (RFC 2047
    // encoded words) and "x-quelm-rfc2231" (percent escapes); null for any
    // other. Owned by the codec layer; valid for the life of the process.
    static Codec *codecForName(QByteArrayView name);

    // Upper bound of the encoded length of insize bytes.
    virtual qsizetype maxEncodedSizeFor(qsizetype insize, NewlineType nl = NewlineLF) const = 0;
    // Upper bound of the decoded length of insize bytes of encoded text.
    virtual qsizetype maxDecodedSizeFor(qsizetype insize, NewlineType nl = NewlineLF) const = 0;
    // A new decoder, owned by the caller.
    virtual Decoder *makeDecoder(NewlineType nl = NewlineLF) const = 0;
    // The name, in lower case, for diagnostics.
    virtual const char *name() const = 0;

protected:
    Codec() = default;
};

// Decodes all of text with codec into out, which is sized by the codec's
// bound and cut to what was written. False when the codec needed more room
// than its bound; out then holds what fit.
bool decodeAll(const Codec &codec, QByteArrayView text, QByteArray &out);

} // namespace Tarnel

#endif // QUELM_TARNEL_P_H
