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

// A comma-separated list of phrases, kept decoded.
class QUELM_EXPORT PhraseList : public Structured
{
public:
    ~PhraseList() override;

    // The phrases separated by ", ", each encoded as RFC 2047 words when needed.
    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    // Empty elements are skipped; the phrases read before a bad one are kept.
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    QStringList phrases() const;

protected:
    PhraseList();
    explicit PhraseList(PhraseListPrivate *dd);

private:
    Q_DECLARE_PRIVATE(PhraseList)
};

class DotAtomPrivate;

// A single dot-atom, such as a version number.
class QUELM_EXPORT DotAtom : public Structured
{
public:
    ~DotAtom() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    // Keeps the old value when there is no dot-atom; text after it is only
    // reported.
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

protected:
    DotAtom();
    explicit DotAtom(DotAtomPrivate *dd);

private:
    Q_DECLARE_PRIVATE(DotAtom)
};

class IdentPrivate;

// A list of message identifiers in angle brackets.
class QUELM_EXPORT Ident : public Structured
{
public:
    ~Ident() override;

    // Each identifier in angle brackets, separated by one SP.
    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    // Commas between identifiers are optional; the identifiers read before
    // a bad one are kept.
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    // Each identifier as local part "@" domain, without angle brackets.
    QList<QByteArray> identifiers() const;
    // Parses one identifier, with or without its angle brackets, and appends it.
    void appendIdentifier(const QByteArray &id);
    // Copies the identifiers and the RFC 2047 charset of other.
    void fromIdent(const Ident *other);

protected:
    Ident();
    explicit Ident(IdentPrivate *dd);

private:
    Q_DECLARE_PRIVATE(Ident)
};

class SingleIdentPrivate;

// Exactly one message identifier in angle brackets.
class QUELM_EXPORT SingleIdent : public Structured
{
public:
    ~SingleIdent() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    // Fails, leaving the header empty, when anything but CFWS follows the
    // identifier.
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    // The identifier without angle brackets; empty when there is none.
    QByteArray identifier() const;
    // Parses one identifier, with or without its angle brackets.
    void setIdentifier(const QByteArray &id);

protected:
    SingleIdent();
    explicit SingleIdent(SingleIdentPrivate *dd);

private:
    Q_DECLARE_PRIVATE(SingleIdent)
};

} // namespace Generics

class QUELM_EXPORT Keywords : public Generics::PhraseList
{
    QUELM_DECLARE_HEADER(Keywords)
};

class QUELM_EXPORT MIMEVersion : public Generics::DotAtom
{
    QUELM_DECLARE_HEADER(MIMEVersion)
};

class QUELM_EXPORT InReplyTo : public Generics::Ident
{
    QUELM_DECLARE_HEADER(InReplyTo)
};

class QUELM_EXPORT References : public Generics::Ident
{
    QUELM_DECLARE_HEADER(References)
};

class QUELM_EXPORT MessageID : public Generics::SingleIdent
{
    QUELM_DECLARE_HEADER(MessageID)

public:
    // Stores a new identifier: a unique string "@" fqdn. An fqdn that is not
    // a valid domain leaves the header empty.
    void generate(const QByteArray &fqdn);
};

class QUELM_EXPORT Supersedes : public Generics::SingleIdent
{
    QUELM_DECLARE_HEADER(Supersedes)
};

class ContentIDPrivate;

// Also accepts bracketed dot-atoms without a domain; of several, the last wins.
class QUELM_EXPORT ContentID : public Generics::SingleIdent
{
    QUELM_DECLARE_HEADER(ContentID)

public:
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

protected:
    explicit ContentID(ContentIDPrivate *dd);
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_IDENTHEADERS_H
