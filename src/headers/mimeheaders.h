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

// A header whose value is a single RFC 2045 token.
class QUELM_EXPORT Token : public Structured
{
public:
    Token();
    ~Token() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    // Takes the first token; anything after it is ignored (with a debug message).
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    QByteArray token() const;
    // Unchecked.
    void setToken(const QByteArray &token);

protected:
    explicit Token(TokenPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Token)
    Q_DISABLE_COPY_MOVE(Token)
};

class ParametrizedPrivate;

// A header with a list of named parameters, names matched ignoring ASCII
// case. US-ASCII values are written as quoted strings, others in the
// RFC 2231 form in rfc2047Charset().
class QUELM_EXPORT Parametrized : public Structured
{
public:
    Parametrized();
    ~Parametrized() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    // Replaces the parameters with those read from the text; none are kept
    // when the list is malformed.
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    // The value under name, or a null string when there is none.
    QString parameter(QByteArrayView name) const;
    bool hasParameter(QByteArrayView name) const;
    // Replaces a value under the same name in any case; that entry keeps
    // its name's form.
    void setParameter(const QByteArray &name, const QString &value);

protected:
    explicit Parametrized(ParametrizedPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Parametrized)
    Q_DISABLE_COPY_MOVE(Parametrized)
};

} // namespace Generics

class ContentTypePrivate;

// Content-Type: the MIME type ("media/subtype") and its parameters.
class QUELM_EXPORT ContentType : public Generics::Parametrized
{
    QUELM_DECLARE_HEADER(ContentType)
    Q_DECLARE_PRIVATE(ContentType)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    // True when there is no MIME type; parameters do not count.
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    QByteArray mimeType() const;
    // Stored as given: not lower-cased, not checked.
    void setMimeType(const QByteArray &mimeType);
    // The part before the first "/" (the whole type when there is none).
    QByteArray mediaType() const;
    // The part after the first "/"; null when there is none.
    QByteArray subType() const;

    // The comparisons ignore ASCII case.
    bool isMimeType(const char *mimeType) const;
    bool isMediatype(const char *mediaType) const;
    bool isSubtype(const char *subType) const;
    // An empty header counts as text/plain.
    bool isText() const;
    bool isPlainText() const;
    bool isHTMLText() const;
    bool isImage() const;
    bool isMultipart() const;
    bool isPartial() const;

    // The "charset" parameter; "UTF-8" when it is missing or empty.
    QByteArray charset() const;
    void setCharset(const QByteArray &charset);
    QByteArray boundary() const;
    void setBoundary(const QByteArray &boundary);
    QString name() const;
    void setName(const QString &name);
    QByteArray id() const;
    void setId(const QByteArray &id);

    // message/partial: the "number" and "total" parameters; -1 when missing
    // or empty, 0 when not a number.
    int partialNumber() const;
    int partialCount() const;
    void setPartialParams(int total, int number);
};

class ContentTransferEncodingPrivate;

// Content-Transfer-Encoding. A mechanism the library does not know is
// kept as the token, with encoding() at 7bit.
class QUELM_EXPORT ContentTransferEncoding : public Generics::Token
{
    QUELM_DECLARE_HEADER(ContentTransferEncoding)
    Q_DECLARE_PRIVATE(ContentTransferEncoding)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    // Always false: the header means 7bit when nothing was set.
    bool isEmpty() const override;
    // Only the first token is looked at.
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    contentEncoding encoding() const;
    // Also clears the token.
    void setEncoding(contentEncoding encoding);
};

class ContentDispositionPrivate;

// Content-Disposition: inline or attachment, with parameters.
class QUELM_EXPORT ContentDisposition : public Generics::Parametrized
{
    QUELM_DECLARE_HEADER(ContentDisposition)
    Q_DECLARE_PRIVATE(ContentDisposition)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    // True when the disposition is DispositionNone.
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    contentDisposition disposition() const;
    // Unchecked.
    void setDisposition(contentDisposition disposition);
    QString filename() const;
    void setFilename(const QString &filename);
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_MIMEHEADERS_H
