#ifndef QUELM_UNSTRUCTURED_H
#define QUELM_UNSTRUCTURED_H

#include "headerbase.h"

namespace Quelm {
namespace Headers {

namespace Generics {

class UnstructuredPrivate;

/**
 * A header whose value is free text, held decoded; non-ASCII text is read
 * from and written as RFC 2047 encoded words.
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT Unstructured : public Base
{
public:
    /** An empty header. */
    Unstructured();
    /** Deletes the header. */
    ~Unstructured() override;

    void from7BitString(QByteArrayView s) override;
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Keeps s as the text; the RFC 2047 charset stays as it is. */
    bool fromUnicodeString(const QString &s) override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit Unstructured(UnstructuredPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(Unstructured)
    Q_DISABLE_COPY_MOVE(Unstructured)
};

} // namespace Generics

class GenericPrivate;

/** Any field whose name has no class of its own; it keeps the name it was given. Reentrant, as
 * Base. */
class QUELM_EXPORT Generic : public Generics::Unstructured
{
public:
    /** An empty header. */
    Generic();
    /** An empty header named by the first length bytes of name, as setType(). */
    Generic(const char *name, qsizetype length);
    /** Deletes the header. */
    ~Generic() override;

    /** True when no name is stored or the text is empty. */
    bool isEmpty() const override;
    /** The stored name, or null. */
    const char *type() const override;
    /**
     * Stores a copy of at most length bytes of name (up to its NUL when
     * length is negative or a NUL comes first); a null name stores none.
     */
    void setType(const char *name, qsizetype length = -1);

private:
    QUELM_DECLARE_PRIVATE(Generic)
    Q_DISABLE_COPY_MOVE(Generic)
};

/** Subject: the topic of the message. Reentrant, as Base. */
class QUELM_EXPORT Subject : public Generics::Unstructured
{
    QUELM_DECLARE_HEADER(Subject)
};

/** Organization: the organization the sender belongs to. Reentrant, as Base. */
class QUELM_EXPORT Organization : public Generics::Unstructured
{
    QUELM_DECLARE_HEADER(Organization)
};

/** Content-Description: a short description of a part. Reentrant, as Base. */
class QUELM_EXPORT ContentDescription : public Generics::Unstructured
{
    QUELM_DECLARE_HEADER(ContentDescription)
};

/** Content-Location: the URI a part was taken from. Reentrant, as Base. */
class QUELM_EXPORT ContentLocation : public Generics::Unstructured
{
    QUELM_DECLARE_HEADER(ContentLocation)
};

/** User-Agent: the program that wrote the message. Reentrant, as Base. */
class QUELM_EXPORT UserAgent : public Generics::Unstructured
{
    QUELM_DECLARE_HEADER(UserAgent)
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_UNSTRUCTURED_H
