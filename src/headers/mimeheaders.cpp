/*
 * Reads, stores and writes the MIME headers that describe a body part: its type, its transfer
 * encoding and its disposition. Two generic bases do the shared work, one for a single token and
 * one for a parameter list; ContentType and ContentDisposition read their own leading word, then
 * hand the cursor to Parametrized::parse for what follows the semicolon. A parse clears the old
 * value first, moves the caller's cursor through the text and returns false on failure, sometimes
 * with part of the value kept. Base and derived methods work on one shared private object, so a
 * base call changes what the derived class sees.
 */
#include "mimeheaders.h"
#include "mimeheaders_p.h"

#include "charclasses_p.h"
#include "logging_p.h"
#include "parameters_p.h"
#include "scanner_p.h"

#include <algorithm>
#include <cstring>

namespace Quelm {
namespace Headers {

namespace {

// Whether a parameter value must be written in the RFC 2231 form: it is not
// US-ASCII, it holds a control character (other than HT) that would break
// the header line inside a quoted string, or it holds "=?", which a reader
// would take for the start of an encoded word.
bool needsExtendedValue(QStringView value)
{
    // Surrogate halves lie above 0x80 too, so looking at single UTF-16 units is enough. A tab
    // inside a value keeps the quoted string, while U+00E9 or a line feed selects the extended
    // form.
    const bool unsafe = std::any_of(value.begin(), value.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x80 || (u < 0x20 && u != '\t');
    });
    return unsafe || value.contains(QLatin1String("=?"));
}

bool equalsIgnoringCase(QByteArrayView a, const char *b)
{
    // A null b counts as the empty string. Sizes are compared first because the view need not end
    // in a zero byte and because a shared prefix must not match: "text" against "text/plain" is 4
    // against 10 and fails there.
    const qsizetype length = b ? qsizetype(std::strlen(b)) : 0;
    return a.size() == length && qstrnicmp(a.data(), a.size(), b, length) == 0;
}

// The token that opens a MIME header body, after white space and comments.
bool parseLeadingToken(const char *&cursor, const char *end, QByteArrayView &token, bool isCRLF)
{
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    // A body of nothing but white space or comments leaves the cursor at end and fails before a
    // token is read.
    return cursor != end && HeaderParsing::parseToken(cursor, end, token, false);
}

} // namespace

namespace Generics {

// --- Token ---

Token::Token() : Structured(new TokenPrivate) { }

Token::Token(TokenPrivate *dd) : Structured(dd) { }

Token::~Token() = default;

QByteArray Token::as7BitString(bool withHeaderType) const
{
    Q_D(const Token);
    if (isEmpty())
        return QByteArray();
    return withHeaderType ? typeIntro() + d->token : d->token;
}

bool Token::isEmpty() const
{
    Q_D(const Token);
    return d->token.isEmpty();
}

bool Token::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Token);
    // Cleared before reading, so a failed parse leaves an empty header and not the previous token.
    d->token.clear();
    QByteArrayView token;
    if (!parseLeadingToken(cursor, end, token, isCRLF))
        return false;
    // The view owns no bytes; the copy lets the token outlive the text being parsed.
    d->token = token.toByteArray();
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    // Trailing text costs a message, not the result: the cursor stays where that text begins and
    // the parse still succeeds.
    if (cursor != end) {
        QUELM_TOKENIZER_WARNING
            << "trailing garbage after token in header allowing only a single token!";
    }
    return true;
}

QByteArray Token::token() const
{
    Q_D(const Token);
    return d->token;
}

void Token::setToken(const QByteArray &token)
{
    Q_D(Token);
    d->token = token;
}

// --- Parametrized ---

Parametrized::Parametrized() : Structured(new ParametrizedPrivate) { }

// The subclass's private object is handed up unchanged, so the methods here fill and read the same
// parameter map that ContentType and ContentDisposition reach through their own d pointer.
Parametrized::Parametrized(ParametrizedPrivate *dd) : Structured(dd) { }

Parametrized::~Parametrized() = default;

QByteArray Parametrized::as7BitString(bool withHeaderType) const
{
    Q_D(const Parametrized);
    if (isEmpty())
        return QByteArray();

    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    const QByteArray charset = rfc2047Charset();
    // Worked out once from the complete list, since the loop below sees one name at a time.
    const auto whole = namesWrittenWhole(d->parameters);
    bool first = true;
    for (const auto &[name, value] : d->parameters) {
        // "=value" would make the whole list unreadable.
        if (name.isEmpty())
            continue;
        // A flag, not the loop position, decides on the separator: when the first entry is skipped
        // for its empty name, the next one must still start without "; ".
        if (!first)
            rv += "; ";
        first = false;
        appendParameter(rv, name, value, needsExtendedValue(value), charset,
                        whole.find(name) != whole.end());
    }
    return rv;
}

bool Parametrized::isEmpty() const
{
    Q_D(const Parametrized);
    return d->parameters.empty();
}

bool Parametrized::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Parametrized);
    d->parameters.clear();
    QByteArray charset;
    if (!HeaderParsing::parseParameterList(cursor, end, d->parameters, charset, isCRLF))
        return false;
    // The charset reported by the list reader becomes the header's own, and as7BitString later
    // passes it on when writing values. After a failed read the header keeps the charset it had.
    setRFC2047Charset(charset);
    return true;
}

QString Parametrized::parameter(QByteArrayView name) const
{
    Q_D(const Parametrized);
    const auto it = d->parameters.find(name);
    // A stored value can be empty as well, so use hasParameter to tell an empty parameter from a
    // missing one.
    return it != d->parameters.end() ? it->second : QString();
}

bool Parametrized::hasParameter(QByteArrayView name) const
{
    Q_D(const Parametrized);
    return d->parameters.find(name) != d->parameters.end();
}

void Parametrized::setParameter(const QByteArray &name, const QString &value)
{
    Q_D(Parametrized);
    d->parameters.insert_or_assign(name, value);
}

// Writes "; " and the parameters after a header's main value, when there
// are any.
static void appendParameters(QByteArray &rv, const Parametrized &header, bool hasParameters)
{
    if (hasParameters) {
        rv += "; ";
        // The qualified call bypasses virtual dispatch. A plain call would land in the derived
        // as7BitString, which calls this function again, without end. The isEmpty() inside the
        // base version is still the derived one, so callers must have found the header not empty
        // first.
        rv += header.Parametrized::as7BitString(false);
    }
}

} // namespace Generics

// --- ContentType ---

QUELM_DEFINE_HEADER(ContentType, Generics::Parametrized, ContentTypePrivate, "Content-Type")

QByteArray ContentType::as7BitString(bool withHeaderType) const
{
    Q_D(const ContentType);
    // Parameters alone are not written: without a MIME type the header counts as empty, even when
    // a failed parse kept a charset.
    if (isEmpty())
        return QByteArray();
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    rv += d->mimeType;
    Generics::appendParameters(rv, *this, !d->parameters.empty());
    return rv;
}

bool ContentType::isEmpty() const
{
    Q_D(const ContentType);
    return d->mimeType.isEmpty();
}

bool ContentType::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(ContentType);
    // Both are reset here because several exits below return without reaching Parametrized::parse,
    // which would otherwise clear the parameters.
    d->mimeType.clear();
    d->parameters.clear();

    QByteArrayView media;
    if (!parseLeadingToken(cursor, end, media, isCRLF))
        return false;
    // A type that cannot be read still has its parameters read after the
    // next ";": the node defaults to text/plain, but keeps the charset and
    // file name the sender gave.
    const auto keepParameters = [&] {
        // For "text; charset=utf-8" the cursor stands on ";" where "/" was expected: reading
        // resumes after the ";", charset is stored, the MIME type stays empty and the parse
        // returns false, however well the parameters were read.
        const char *semicolon = cursor == end
            ? nullptr
            : static_cast<const char *>(memchr(cursor, ';', end - cursor));
        if (semicolon) {
            cursor = semicolon + 1;
            Parametrized::parse(cursor, end, isCRLF);
        }
        return false;
    };
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    if (cursor == end || *cursor != '/')
        return keepParameters();
    ++cursor;
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;
    QByteArrayView sub;
    if (!HeaderParsing::parseToken(cursor, end, sub, false))
        return keepParameters();

    QByteArray mimeType;
    mimeType.reserve(media.size() + 1 + sub.size());
    mimeType += media;
    mimeType += '/';
    mimeType += sub;
    // Stored only once both halves were read, so a lone media type never shows; "Text/HTML"
    // becomes "text/html". From here on a false result, such as for a malformed parameter list,
    // leaves the type in place.
    d->mimeType = std::move(mimeType).toLower();

    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return true;
    if (*cursor != ';')
        return keepParameters();
    ++cursor;
    return Parametrized::parse(cursor, end, isCRLF);
}

QByteArray ContentType::mimeType() const
{
    Q_D(const ContentType);
    return d->mimeType;
}

bool ContentType::setMimeType(const QByteArray &mimeType)
{
    Q_D(ContentType);
    const qsizetype slash = mimeType.indexOf('/');
    const auto isToken = [](QByteArrayView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](char c) {
            return HeaderParsing::tokenChars.contains(uchar(c));
        });
    };
    // The slash test must come first, as first(slash) needs a slash that was found. Splitting at
    // the first slash makes "text/plain/x" fail, because "plain/x" is no token; "/plain" and
    // "text/" fail on their empty half.
    if (!mimeType.isEmpty()
        && (slash < 0 || !isToken(QByteArrayView(mimeType).first(slash))
            || !isToken(QByteArrayView(mimeType).sliced(slash + 1)))) {
        qCWarning(QUELM_LOG).nospace()
            << "\"" << mimeType.constData()
            << "\" is not a MIME type (expected type/subtype, such as text/plain)";
        return false;
    }
    d->mimeType = mimeType;
    return true;
}

QByteArray ContentType::mediaType() const
{
    Q_D(const ContentType);
    const qsizetype slash = d->mimeType.indexOf('/');
    return slash < 0 ? d->mimeType : d->mimeType.left(slash);
}

QByteArray ContentType::subType() const
{
    Q_D(const ContentType);
    const qsizetype slash = d->mimeType.indexOf('/');
    return slash < 0 ? QByteArray() : d->mimeType.mid(slash + 1);
}

bool ContentType::isMimeType(const char *mimeType) const
{
    Q_D(const ContentType);
    return equalsIgnoringCase(d->mimeType, mimeType);
}

bool ContentType::isMediatype(const char *mediaType) const
{
    Q_D(const ContentType);
    const qsizetype length = mediaType ? qsizetype(std::strlen(mediaType)) : 0;
    const QByteArrayView type(d->mimeType);
    // The size test keeps first(length) inside the type. The last test demands that the media type
    // ends there: for "text", length is 4 and "text/plain" has "/" at index 4, whereas "textual/x"
    // has "u" and does not match.
    return type.size() >= length && equalsIgnoringCase(type.first(length), mediaType)
        && (type.size() == length || type[length] == '/');
}

bool ContentType::isSubtype(const char *subType) const
{
    Q_D(const ContentType);
    const qsizetype slash = d->mimeType.indexOf('/');
    // Without a slash there is no subtype, so the answer is false even for an empty or null
    // subType.
    return slash >= 0 && equalsIgnoringCase(QByteArrayView(d->mimeType).sliced(slash + 1), subType);
}

bool ContentType::isText() const
{
    // An empty type is shorter than "text" and fails the first test, so the text/plain default
    // needs the second.
    return isMediatype("text") || isEmpty();
}

bool ContentType::isPlainText() const
{
    return isMimeType("text/plain") || isEmpty();
}

bool ContentType::isHTMLText() const
{
    return isMimeType("text/html");
}

bool ContentType::isImage() const
{
    return isMediatype("image");
}

bool ContentType::isMultipart() const
{
    return isMediatype("multipart");
}

bool ContentType::isPartial() const
{
    return isMimeType("message/partial");
}

QByteArray ContentType::charset() const
{
    const QString charset = parameter("charset");
    // The default applies whatever the media type is and is not stored: hasParameter("charset")
    // stays false when the parameter is missing.
    return charset.isEmpty() ? QByteArrayLiteral("UTF-8") : charset.toLatin1();
}

void ContentType::setCharset(const QByteArray &charset)
{
    // Latin-1 maps each byte to one character and back, so charset() returns the same bytes that
    // were given here.
    setParameter(QByteArrayLiteral("charset"), QString::fromLatin1(charset));
}

QByteArray ContentType::boundary() const
{
    return parameter("boundary").toLatin1();
}

bool ContentType::setBoundary(const QByteArray &boundary)
{
    static constexpr HeaderParsing::CharClass boundaryChars
        = HeaderParsing::charClassOf("0123456789abcdefghijklmnopqrstuvwxyz"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,-./:=? ");
    // The empty case needs its own test because all_of is true for an empty range. A space is
    // allowed inside a boundary, hence the separate test for one at the end.
    const bool valid = !boundary.isEmpty() && boundary.size() <= 70 && !boundary.endsWith(' ')
        && std::all_of(boundary.begin(), boundary.end(),
                       [](char c) { return boundaryChars.contains(uchar(c)); });
    if (!valid) {
        qCWarning(QUELM_LOG).nospace()
            << "\"" << boundary.constData()
            << "\" is not a multipart boundary (1 to 70 letters, digits or '()+_,-./:=? "
               "characters, not ending in a space)";
        return false;
    }
    setParameter(QByteArrayLiteral("boundary"), QString::fromLatin1(boundary));
    return true;
}

QString ContentType::name() const
{
    return parameter("name");
}

void ContentType::setName(const QString &name)
{
    setParameter(QByteArrayLiteral("name"), name);
}

QByteArray ContentType::id() const
{
    return parameter("id").toLatin1();
}

void ContentType::setId(const QByteArray &id)
{
    setParameter(QByteArrayLiteral("id"), QString::fromLatin1(id));
}

// A decimal parameter: -1 when missing or empty, 0 when not a number.
static int numberParameter(const Generics::Parametrized &header, QByteArrayView name)
{
    const QString value = header.parameter(name);
    if (value.isEmpty())
        return -1;
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    // A number too large for int also gives 0, and a negative one is returned as it stands: "3"
    // gives 3, "99999999999" gives 0, "-2" gives -2.
    return ok ? n : 0;
}

int ContentType::partialNumber() const
{
    return numberParameter(*this, "number");
}

int ContentType::partialCount() const
{
    return numberParameter(*this, "total");
}

void ContentType::setPartialParams(int total, int number)
{
    // The total comes first in the argument list: setPartialParams(5, 2) describes piece 2 of 5.
    // Neither number is checked against the other.
    setParameter(QByteArrayLiteral("number"), QString::number(number));
    setParameter(QByteArrayLiteral("total"), QString::number(total));
}

// --- ContentTransferEncoding ---

namespace {

// One row links an encoding to its spelling in the header. Reading ignores case and writing uses
// the spelling in the row, so "8BIT" is read as Encoding8Bit and written back as "8Bit".
struct EncodingName
{
    contentEncoding encoding;
    const char *name;
};

// Searched from the top, both when reading and when writing.
constexpr EncodingName encodingNames[] = {
    { Encoding7Bit, "7Bit" },
    { Encoding8Bit, "8Bit" },
    { EncodingQuotedPrintable, "quoted-printable" },
    { EncodingBase64, "base64" },
    { EncodingUuencode, "x-uuencode" },
    { EncodingBinary, "binary" },
};

} // namespace

QUELM_DEFINE_HEADER(ContentTransferEncoding, Generics::Token, ContentTransferEncodingPrivate,
                    "Content-Transfer-Encoding")

QByteArray ContentTransferEncoding::as7BitString(bool withHeaderType) const
{
    Q_D(const ContentTransferEncoding);
    QByteArray text = d->token;
    // A stored token wins over the encoding. After reading an unknown "x-foo", cte is
    // Encoding7Bit, yet the header must be written as "x-foo" again and not as "7Bit".
    if (text.isEmpty()) {
        const auto row = std::find_if(std::begin(encodingNames), std::end(encodingNames),
                                      [d](const EncodingName &e) { return e.encoding == d->cte; });
        if (row != std::end(encodingNames))
            text = QByteArray(row->name);
    }
    return withHeaderType ? typeIntro() + text : text;
}

bool ContentTransferEncoding::isEmpty() const
{
    return false;
}

bool ContentTransferEncoding::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(ContentTransferEncoding);
    // Reset first, so a body without a token leaves the header at 7bit.
    d->cte = Encoding7Bit;
    d->token.clear();
    QByteArrayView token;
    if (!parseLeadingToken(cursor, end, token, isCRLF))
        return false;
    const auto row = std::find_if(
        std::begin(encodingNames), std::end(encodingNames),
        [token](const EncodingName &e) { return equalsIgnoringCase(token, e.name); });
    // A known name sets just the encoding and leaves token() empty; an unknown one is kept as text
    // while the encoding stays at 7bit.
    if (row != std::end(encodingNames))
        d->cte = row->encoding;
    else
        d->token = token.toByteArray();
    return true;
}

contentEncoding ContentTransferEncoding::encoding() const
{
    Q_D(const ContentTransferEncoding);
    return d->cte;
}

void ContentTransferEncoding::setEncoding(contentEncoding encoding)
{
    Q_D(ContentTransferEncoding);
    d->cte = encoding;
    // as7BitString prefers the token, so one left from an earlier parse would hide the new
    // encoding.
    d->token.clear();
}

// --- ContentDisposition ---

QUELM_DEFINE_HEADER(ContentDisposition, Generics::Parametrized, ContentDispositionPrivate,
                    "Content-Disposition")

QByteArray ContentDisposition::as7BitString(bool withHeaderType) const
{
    Q_D(const ContentDisposition);
    if (isEmpty())
        return QByteArray();
    // A file name given without a disposition would otherwise be lost: a
    // part that names a file is an attachment unless said otherwise.
    const contentDisposition disposition
        = d->disposition == DispositionNone ? DispositionAttachment : d->disposition;
    // With only a file name set, the word is "attachment", while disposition() still returns
    // DispositionNone because the stored value is not touched.
    const char *word = disposition == DispositionInline ? "inline"
        : disposition == DispositionAttachment          ? "attachment"
                                                        : nullptr;
    // setDisposition stores its argument unchecked; a value without a word here writes nothing at
    // all, parameters included.
    if (!word)
        return QByteArray();
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    rv += word;
    Generics::appendParameters(rv, *this, !d->parameters.empty());
    return rv;
}

bool ContentDisposition::isEmpty() const
{
    Q_D(const ContentDisposition);
    return d->disposition == DispositionNone && d->parameters.empty();
}

bool ContentDisposition::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(ContentDisposition);
    d->parameters.clear();
    d->disposition = DispositionNone;

    QByteArrayView word;
    if (!parseLeadingToken(cursor, end, word, isCRLF))
        return false;
    if (equalsIgnoringCase(word, "inline"))
        d->disposition = DispositionInline;
    else if (equalsIgnoringCase(word, "attachment"))
        d->disposition = DispositionAttachment;
    else
        return false;

    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return true;
    // A false result from here on does not undo the disposition: "attachment x" fails but still
    // leaves DispositionAttachment stored.
    if (*cursor != ';')
        return false;
    ++cursor;
    return Parametrized::parse(cursor, end, isCRLF);
}

contentDisposition ContentDisposition::disposition() const
{
    Q_D(const ContentDisposition);
    return d->disposition;
}

void ContentDisposition::setDisposition(contentDisposition disposition)
{
    Q_D(ContentDisposition);
    // The parameters stay as they are, so setting DispositionNone on a header that has a file name
    // does not empty it.
    d->disposition = disposition;
}

QString ContentDisposition::filename() const
{
    return parameter("filename");
}

void ContentDisposition::setFilename(const QString &filename)
{
    setParameter(QByteArrayLiteral("filename"), filename);
}

} // namespace Headers
} // namespace Quelm
