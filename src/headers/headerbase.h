#ifndef QUELM_HEADERBASE_H
#define QUELM_HEADERBASE_H

#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Quelm {
namespace Headers {

// Transfer encodings, as the Content-Transfer-Encoding header names them.
enum contentEncoding {
    Encoding7Bit = 0,
    Encoding8Bit = 1,
    EncodingQuotedPrintable = 2,
    EncodingBase64 = 3,
    EncodingUuencode = 4,
    EncodingBinary = 5
};

enum contentDisposition {
    DispositionNone = 0, // no valid disposition
    DispositionInline = 1,
    DispositionAttachment = 2
};

class BasePrivate;

// One header field. Every state lives in the private data, whose struct
// extends the private struct of the base class.
class QUELM_EXPORT Base
{
public:
    virtual ~Base();

    // Replaces the value with the one read from the unfolded field body.
    virtual void from7BitString(QByteArrayView s) = 0;
    // The value in wire form; with withHeaderType it begins with typeIntro().
    virtual QByteArray as7BitString(bool withHeaderType = true) const = 0;
    virtual void fromUnicodeString(const QString &s) = 0;
    virtual QString asUnicodeString() const = 0;
    virtual bool isEmpty() const = 0;
    // The header's name; "" for the abstract families.
    virtual const char *type() const;

    // The charset used to encode non-ASCII text: the stored one, or "UTF-8".
    QByteArray rfc2047Charset() const;
    void setRFC2047Charset(const QByteArray &charset);

    // type() followed by ": ".
    QByteArray typeIntro() const;
    // Whether name equals type() as a whole, ignoring ASCII case.
    bool is(QByteArrayView name) const;

protected:
    Base();
    explicit Base(BasePrivate *dd);

    BasePrivate *d_ptr;

private:
    Q_DECLARE_PRIVATE(Base)
    Q_DISABLE_COPY_MOVE(Base)
};

namespace Generics {

class StructuredPrivate;

// Base of every header whose value has a syntax of its own.
class QUELM_EXPORT Structured : public Base
{
public:
    ~Structured() override;

    // Runs parse() over s (isCRLF false); the result is not reported.
    void from7BitString(QByteArrayView s) override;
    // from7BitString() of s in Latin-1.
    void fromUnicodeString(const QString &s) override;
    // as7BitString(false) read as Latin-1.
    QString asUnicodeString() const override;

    // Reads the value between cursor and end, leaves cursor where reading
    // stopped, and returns whether the value was valid.
    virtual bool parse(const char *&cursor, const char *end, bool isCRLF = false) = 0;

protected:
    Structured();
    explicit Structured(StructuredPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Structured)
};

} // namespace Generics

// A new, empty object of the class registered for name (ASCII case ignored,
// no trimming), owned by the caller; null for names without a class.
QUELM_EXPORT Base *createHeader(QByteArrayView name);

} // namespace Headers
} // namespace Quelm

// Declares the members every concrete header class has.
#define QUELM_DECLARE_HEADER(Class)                                                                \
public:                                                                                            \
    Class();                                                                                       \
    ~Class() override;                                                                             \
    const char *type() const override;                                                             \
    static const char *staticType();                                                               \
                                                                                                   \
private:                                                                                           \
    Q_DISABLE_COPY_MOVE(Class)

#endif // QUELM_HEADERBASE_H
