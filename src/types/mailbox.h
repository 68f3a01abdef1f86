#ifndef QUELM_MAILBOX_H
#define QUELM_MAILBOX_H

#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>

namespace Quelm {
namespace Types {

// An address specification: local part "@" domain.
struct QUELM_EXPORT AddrSpec
{
    // The address in wire syntax; the local part is quoted when needed.
    QString asString() const;
    // As asString(), with an ACE ("xn--") domain shown in Unicode.
    QString asPrettyString() const;
    // True when both the local part and the domain are empty.
    bool isEmpty() const;

    QString localPart; // unquoted and unescaped
    QString domain; // a domain literal is kept without its brackets
};

class MailboxPrivate;

// A display name (may be empty) and an address.
class QUELM_EXPORT Mailbox
{
public:
    // How prettyAddress() writes the display name.
    enum Quoting {
        NoQuoting = 0, // the name unchanged
        QuoteIfNeeded = 1, // quoted when it contains a special
        AlwaysQuote = 2 // always quoted
    };

    Mailbox();
    Mailbox(const Mailbox &other);
    Mailbox(Mailbox &&other) noexcept;
    Mailbox &operator=(const Mailbox &other);
    Mailbox &operator=(Mailbox &&other) noexcept;
    ~Mailbox();

    QString name() const;
    bool hasName() const;
    // Stores name without the bidirectional embedding and override
    // characters U+202A, U+202B, U+202D and U+202E.
    void setName(const QString &name);
    // Decodes the encoded words of name; other bytes are read in defaultCharset.
    void setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset);

    AddrSpec addrSpec() const;
    // True when the local part or the domain is not empty.
    bool hasAddress() const;
    void setAddress(const AddrSpec &addr);
    // Reads addr as an angle address or else as a bare address; logs a
    // warning and keeps the old address when it is neither.
    void setAddress(const QByteArray &addr);
    // The address in wire syntax as Latin-1 bytes; empty when there is none.
    QByteArray address() const;

    // The wire form: the name (quoted, or encoded in encCharset when it is
    // not US-ASCII) followed by the address in angle brackets.
    QByteArray as7BitString(const QByteArray &encCharset) const;
    // The display form of the name and address.
    QString prettyAddress(Quoting quoting = NoQuoting) const;

    void fromUnicodeString(QStringView s);
    void from7BitString(QByteArrayView s);

    // prettyAddress() of each mailbox, joined with ", ".
    static QString listToUnicodeString(const QList<Mailbox> &list);
    static QList<Mailbox> listFromUnicodeString(QStringView s);
    // The mailboxes of an address list, group members in place of their
    // group; empty when the list cannot be read.
    static QList<Mailbox> listFrom7BitString(QByteArrayView s);

private:
    QSharedDataPointer<MailboxPrivate> d;
};

// One mailbox (empty displayName), or a named group of mailboxes.
struct Address
{
    QString displayName;
    QList<Mailbox> mailboxList;
};

} // namespace Types
} // namespace Quelm

Q_DECLARE_TYPEINFO(Quelm::Types::AddrSpec, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Quelm::Types::Mailbox, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Quelm::Types::Address, Q_RELOCATABLE_TYPE);

#endif // QUELM_MAILBOX_H
