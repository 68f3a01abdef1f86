#ifndef QUELM_MIMEHEADERS_H
#define QUELM_MIMEHEADERS_H

#include "headerbase.h"
#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Quelm {
namespace Headers {
namespace Generics {

class TokenPrivate;

/** A header whose value is a single RFC 2045 token. Reentrant, as Base. */
class QUELM_EXPORT Token : public Structured
{
public:
    /** An empty header. */
    Token();
    /** Deletes the header. */
    ~Token() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    /** Takes the first token; anything after it is ignored (with a debug message). */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The token as read or set; empty when unset. */
    QByteArray token() const;
    /** Stores token unchecked. */
    void setToken(const QByteArray &token);

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit Token(TokenPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(Token)
    Q_DISABLE_COPY_MOVE(Token)
};

class ParametrizedPrivate;

/**
 * A header with a list of named parameters, names matched ignoring ASCII
 * case. US-ASCII values are written as quoted strings, others in the
 * RFC 2231 form in rfc2047Charset().
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT Parametrized : public Structured
{
public:
    /** An empty header. */
    Parametrized();
    /** Deletes the header. */
    ~Parametrized() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    /**
     * Replaces the parameters with those read from the text; none are kept
     * when the list is malformed.
     */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The value under name, or a null string when there is none. */
    QString parameter(QByteArrayView name) const;
    /** Whether a parameter named name exists, in any case. */
    bool hasParameter(QByteArrayView name) const;
    /**
     * Replaces a value under the same name in any case; that entry keeps
     * its name's form.
     */
    void setParameter(const QByteArray &name, const QString &value);

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit Parametrized(ParametrizedPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(Parametrized)
    Q_DISABLE_COPY_MOVE(Parametrized)
};

} // namespace Generics

class ContentTypePrivate;

/** Content-Type: the MIME type ("media/subtype") and its parameters. Reentrant, as Base. */
class QUELM_EXPORT ContentType : public Generics::Parametrized
{
    QUELM_DECLARE_HEADER(ContentType)
    QUELM_DECLARE_PRIVATE(ContentType)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** True when there is no MIME type; parameters do not count. */
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The MIME type as read or set ("text/plain"); empty when unset. */
    QByteArray mimeType() const;
    /**
     * Stores mimeType as given (not lower-cased) when it reads as "type/subtype", two tokens,
     * or is empty (which clears the type); otherwise logs a warning naming it, keeps the old
     * type and returns false.
     */
    bool setMimeType(const QByteArray &mimeType);
    /** The part before the first "/" (the whole type when there is none). */
    QByteArray mediaType() const;
    /** The part after the first "/"; null when there is none. */
    QByteArray subType() const;

    /** Whether the MIME type is mimeType, ignoring ASCII case. */
    bool isMimeType(const char *mimeType) const;
    /** Whether the media type is mediaType, ignoring ASCII case. */
    bool isMediatype(const char *mediaType) const;
    /** Whether the subtype is subType, ignoring ASCII case. */
    bool isSubtype(const char *subType) const;
    /** Whether the media type is text; an empty header counts as text/plain. */
    bool isText() const;
    /** Whether the type is text/plain; an empty header counts as text/plain. */
    bool isPlainText() const;
    /** Whether the type is text/html. */
    bool isHTMLText() const;
    /** Whether the media type is image. */
    bool isImage() const;
    /** Whether the media type is multipart. */
    bool isMultipart() const;
    /** Whether the type is message/partial, one piece of a message sent in several. */
    bool isPartial() const;

    /** The "charset" parameter; "UTF-8" when it is missing or empty. */
    QByteArray charset() const;
    /** Sets the "charset" parameter. */
    void setCharset(const QByteArray &charset);
    /** The "boundary" parameter of a multipart type; empty when missing. */
    QByteArray boundary() const;
    /**
     * Sets the "boundary" parameter when boundary is one that RFC 2046 allows (1 to 70 of
     * its characters, not ending in a space); otherwise logs a warning naming it, keeps the
     * old boundary and returns false.
     */
    bool setBoundary(const QByteArray &boundary);
    /** The "name" parameter, an old way to give a file name; null when missing. */
    QString name() const;
    /** Sets the "name" parameter. */
    void setName(const QString &name);
    /** The "id" parameter of message/partial; empty when missing. */
    QByteArray id() const;
    /** Sets the "id" parameter. */
    void setId(const QByteArray &id);

    /**
     * message/partial: the "number" parameter, this piece's position from 1;
     * -1 when missing or empty, 0 when not a number.
     */
    int partialNumber() const;
    /** The "total" parameter, the number of pieces; -1 when missing or empty, 0 when not a number.
     */
    int partialCount() const;
    /** Sets the "number" and "total" parameters. */
    void setPartialParams(int total, int number);
};

class ContentTransferEncodingPrivate;

/**
 * Content-Transfer-Encoding. A mechanism the library does not know is
 * kept as the token, with encoding() at 7bit.
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT ContentTransferEncoding : public Generics::Token
{
    QUELM_DECLARE_HEADER(ContentTransferEncoding)
    QUELM_DECLARE_PRIVATE(ContentTransferEncoding)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Always false: the header means 7bit when nothing was set. */
    bool isEmpty() const override;
    /** Only the first token is looked at. */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The encoding; Encoding7Bit when unset or unknown. */
    contentEncoding encoding() const;
    /** Also clears the token. */
    void setEncoding(contentEncoding encoding);
};

class ContentDispositionPrivate;

/** Content-Disposition: inline or attachment, with parameters. Reentrant, as Base. */
class QUELM_EXPORT ContentDisposition : public Generics::Parametrized
{
    QUELM_DECLARE_HEADER(ContentDisposition)
    QUELM_DECLARE_PRIVATE(ContentDisposition)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /**
     * True when the disposition is DispositionNone and there are no
     * parameters; parameters without a disposition are written as an
     * attachment's.
     */
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The disposition; DispositionNone when unset or not understood. */
    contentDisposition disposition() const;
    /** Stores disposition unchecked. */
    void setDisposition(contentDisposition disposition);
    /**
     * The "filename" parameter as the sender wrote it (decoded); null when
     * missing. It may hold a path or anything else: sanitise it before
     * using it as a file name.
     */
    QString filename() const;
    /** Sets the "filename" parameter. */
    void setFilename(const QString &filename);
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_MIMEHEADERS_H
