#ifndef QUELM_HEADERBASE_H
#define QUELM_HEADERBASE_H

#include "contentencoding.h"
#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/**
 * Declares d_func() as Q_DECLARE_PRIVATE does, with Base::changing() counting every use of
 * the non-const one; for the header classes of the library.
 */
#define QUELM_DECLARE_PRIVATE(Class)                                                               \
    inline Class##Private *d_func() noexcept                                                       \
    {                                                                                              \
        return reinterpret_cast<Class##Private *>(changing(d_ptr));                                \
    }                                                                                              \
    inline const Class##Private *d_func() const noexcept                                           \
    {                                                                                              \
        return reinterpret_cast<const Class##Private *>(d_ptr);                                    \
    }                                                                                              \
    friend class Class##Private;

namespace Quelm {
/** The header field classes, one per field name the library knows, and their families. */
namespace Headers {

/** Dispositions, as the Content-Disposition header names them. */
enum contentDisposition {
    DispositionNone = 0, ///< no valid disposition
    DispositionInline = 1, ///< inline: shown as part of the message
    DispositionAttachment = 2 ///< attachment: kept apart, shown on request
};

class BasePrivate;

/**
 * One header field: the abstract base of every header class.
 *
 * A header is read from its unfolded field body with from7BitString() (or, in a class with
 * a syntax, Generics::Structured::parse()) and written with as7BitString(); the Unicode pair
 * reads and writes the value as a user sees it. A header that belongs to a Content is owned
 * by it; one made with new or createHeader() belongs to the caller until it is handed to
 * Content::setHeader() or Content::appendHeader().
 *
 * Reentrant: different header objects may be used in different threads at once. The const
 * functions change nothing, so several threads may read one object at once; a change must not
 * overlap any other use of that object.
 *
 * Every state lives in the private data, whose struct extends the private struct of the
 * base class.
 */
class QUELM_EXPORT Base
{
public:
    /** Deletes the header; a header still in a Content's list must be removed from it first. */
    virtual ~Base();

    /** Replaces the value with the one read from the unfolded field body. */
    virtual void from7BitString(QByteArrayView s) = 0;
    /** The value in wire form; with withHeaderType it begins with typeIntro(). */
    virtual QByteArray as7BitString(bool withHeaderType = true) const = 0;
    /**
     * Replaces the value with s, as a user would type it; non-ASCII text is encoded on
     * writing. Returns whether the value was taken: a class with a syntax rejects text that
     * does not follow it, keeping its previous value (and logs a warning naming the text).
     */
    virtual bool fromUnicodeString(const QString &s) = 0;
    /** The value as a user reads it: encoded words decoded, the syntax tidied. */
    virtual QString asUnicodeString() const = 0;
    /** Whether the header holds no value; an empty header is not written. */
    virtual bool isEmpty() const = 0;
    /** The header's name; "" for the abstract families. */
    virtual const char *type() const;

    /** The charset used to encode non-ASCII text: the stored one, or "UTF-8". */
    QByteArray rfc2047Charset() const;
    /** Sets the charset used to encode non-ASCII text; an empty one means "UTF-8". */
    void setRFC2047Charset(const QByteArray &charset);

    /** type() followed by ": ". */
    QByteArray typeIntro() const;
    /** Whether name equals type() as a whole, ignoring ASCII case. */
    bool is(QByteArrayView name) const;

protected:
    /** An empty header with private data of its own. */
    Base();
    /** A header on private data made by a subclass; takes ownership of dd. */
    explicit Base(BasePrivate *dd);

    /** The private data, owned; subclasses extend it. */
    BasePrivate *d_ptr;

    /**
     * Counts a change of the header and returns d: the library's classes reach their
     * private data through this for every change, so a header nobody changed is known
     * without writing it out.
     */
    static BasePrivate *changing(BasePrivate *d) noexcept;

private:
    QUELM_DECLARE_PRIVATE(Base)
    Q_DISABLE_COPY_MOVE(Base)
};

/** The abstract header families that the concrete header classes derive from. */
namespace Generics {

class StructuredPrivate;

/**
 * Base of every header whose value has a syntax of its own; subclasses implement parse().
 * Reentrant, as Base.
 */
class QUELM_EXPORT Structured : public Base
{
public:
    /** Deletes the header. */
    ~Structured() override;

    /** Runs parse() over s (isCRLF false); the result is not reported. */
    void from7BitString(QByteArrayView s) override;
    /**
     * Reads s (in Latin-1) with parse(); when it is not valid, the previous value is kept,
     * a warning names the text, and false is returned.
     */
    bool fromUnicodeString(const QString &s) override;
    /** as7BitString(false) read as Latin-1. */
    QString asUnicodeString() const override;

    /**
     * Reads the value between cursor and end, leaves cursor where reading
     * stopped, and returns whether the value was valid. isCRLF tells that
     * line breaks in the text are CR LF. What a failed parse keeps is said
     * by each class.
     */
    virtual bool parse(const char *&cursor, const char *end, bool isCRLF = false) = 0;

protected:
    /**
     * Reads s with parse() as the value a caller gives: when it is not valid, the previous
     * value is restored and a warning naming text (what the caller gave) is logged. Returns
     * whether the value was taken.
     */
    bool takeValue(QByteArrayView s, const QString &text);

protected:
    /** An empty header with private data of its own. */
    Structured();
    /** A header on private data made by a subclass; takes ownership of dd. */
    explicit Structured(StructuredPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(Structured)
};

} // namespace Generics

/**
 * A new, empty object of the class registered for name (ASCII case ignored,
 * no trimming), owned by the caller; null for names without a class.
 */
QUELM_EXPORT Base *createHeader(QByteArrayView name);

} // namespace Headers
} // namespace Quelm

/**
 * Declares the members every concrete header class has: a public default constructor (an
 * empty header), the destructor, type() and staticType(), the header's field name as a
 * static NUL-terminated string owned by the library. Copying and moving are disabled.
 */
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
