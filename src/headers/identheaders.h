#ifndef QUELM_IDENTHEADERS_H
#define QUELM_IDENTHEADERS_H

#include "headerbase.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace Quelm {
namespace Headers {
namespace Generics {

class PhraseListPrivate;

/** A comma-separated list of phrases, kept decoded. Reentrant, as Base. */
class QUELM_EXPORT PhraseList : public Structured
{
public:
    /** Deletes the header. */
    ~PhraseList() override;

    /** The phrases separated by ", ", each encoded as RFC 2047 words when needed. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    /** Empty elements are skipped; the phrases read before a bad one are kept. */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The phrases, decoded, in the order read. */
    QStringList phrases() const;

protected:
    /** An empty header. */
    PhraseList();
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit PhraseList(PhraseListPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(PhraseList)
};

class DotAtomPrivate;

/** A single dot-atom, such as a version number. Reentrant, as Base. */
class QUELM_EXPORT DotAtom : public Structured
{
public:
    /** Deletes the header. */
    ~DotAtom() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    /**
     * Keeps the old value when there is no dot-atom; text after it is only
     * reported.
     */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

protected:
    /** An empty header. */
    DotAtom();
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit DotAtom(DotAtomPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(DotAtom)
};

class IdentPrivate;

/** A list of message identifiers in angle brackets. Reentrant, as Base. */
class QUELM_EXPORT Ident : public Structured
{
public:
    /** Deletes the header. */
    ~Ident() override;

    /** Each identifier in angle brackets, separated by one SP. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    /**
     * Commas between identifiers are optional; text between identifiers is
     * skipped (the result is then false) and the identifiers on both sides
     * of it are kept.
     */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** Each identifier as written, without angle brackets. */
    QList<QByteArray> identifiers() const;
    /**
     * Parses one identifier, with or without its angle brackets, and appends it; false (with
     * a warning naming id) and nothing appended when id is not one identifier.
     */
    bool appendIdentifier(const QByteArray &id);
    /** Copies the identifiers and the RFC 2047 charset of other. */
    void fromIdent(const Ident *other);

protected:
    /** An empty header. */
    Ident();
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit Ident(IdentPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(Ident)
};

class SingleIdentPrivate;

/** Exactly one message identifier in angle brackets. Reentrant, as Base. */
class QUELM_EXPORT SingleIdent : public Structured
{
public:
    /** Deletes the header. */
    ~SingleIdent() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    /**
     * Reads the identifier as written, also one without "@" or without angle
     * brackets; fails, keeping the first identifier, when more than CFWS
     * follows it.
     */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The identifier without angle brackets; empty when there is none. */
    QByteArray identifier() const;
    /**
     * Parses one identifier, with or without its angle brackets; false (with a warning naming
     * id, and the header left empty) when id is not one identifier.
     */
    bool setIdentifier(const QByteArray &id);

protected:
    /** An empty header. */
    SingleIdent();
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit SingleIdent(SingleIdentPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(SingleIdent)
};

} // namespace Generics

/** Keywords: phrases a reader may search by. Reentrant, as Base. */
class QUELM_EXPORT Keywords : public Generics::PhraseList
{
    QUELM_DECLARE_HEADER(Keywords)
};

/** MIME-Version: "1.0" in every MIME message. Reentrant, as Base. */
class QUELM_EXPORT MIMEVersion : public Generics::DotAtom
{
    QUELM_DECLARE_HEADER(MIMEVersion)
};

/** In-Reply-To: the identifiers of the messages this one answers. Reentrant, as Base. */
class QUELM_EXPORT InReplyTo : public Generics::Ident
{
    QUELM_DECLARE_HEADER(InReplyTo)
};

/** References: the identifiers of the thread this message belongs to, oldest first. */
class QUELM_EXPORT References : public Generics::Ident
{
    QUELM_DECLARE_HEADER(References)
};

class MessageIDPrivate;

/** Message-ID: the identifier of this message. Reentrant, as Base. */
class QUELM_EXPORT MessageID : public Generics::SingleIdent
{
    QUELM_DECLARE_HEADER(MessageID)

public:
    /**
     * Stores a new identifier: a unique string "@" fqdn. An fqdn that is not
     * a valid domain leaves the header empty.
     */
    void generate(const QByteArray &fqdn);

private:
    QUELM_DECLARE_PRIVATE(MessageID)
};

/** Supersedes: the identifier of the article this one replaces. Reentrant, as Base. */
class QUELM_EXPORT Supersedes : public Generics::SingleIdent
{
    QUELM_DECLARE_HEADER(Supersedes)
};

class ContentIDPrivate;

/**
 * Content-ID: the identifier of a part. Also accepts bracketed dot-atoms
 * without a domain; of several, the last wins.
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT ContentID : public Generics::SingleIdent
{
    QUELM_DECLARE_HEADER(ContentID)

public:
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit ContentID(ContentIDPrivate *dd);
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_IDENTHEADERS_H
