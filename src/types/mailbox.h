#ifndef QUELM_MAILBOX_H
#define QUELM_MAILBOX_H

#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDebug>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>

namespace Quelm {
/** Value types of header fields: addresses and mailboxes. */
namespace Types {

/** An e-mail address: local part "@" domain. A plain value; reentrant. */
struct QUELM_EXPORT AddrSpec
{
    /** The address in wire syntax; the local part is quoted when needed. */
    QString asString() const;
    /** As asString(), with an ACE ("xn--") domain shown in Unicode. */
    QString asPrettyString() const;
    /** True when both the local part and the domain are empty. */
    bool isEmpty() const;

    QString localPart; ///< unquoted and unescaped
    QString domain; ///< a domain literal is kept without its brackets
};

class MailboxPrivate;

/**
 * A display name (may be empty) and an address.
 *
 * A value type, implicitly shared; reentrant: copies may be used in different
 * threads at once.
 */
class QUELM_EXPORT Mailbox
{
public:
    /** How prettyAddress() writes the display name. */
    enum Quoting {
        NoQuoting = 0, ///< the name unchanged
        QuoteIfNeeded = 1, ///< quoted when it contains a special
        AlwaysQuote = 2 ///< always quoted
    };

    /** A mailbox with neither name nor address. */
    Mailbox();
    /** A shallow copy of other. */
    Mailbox(const Mailbox &other);
    /** Takes other's data. */
    Mailbox(Mailbox &&other) noexcept;
    /** Makes this a shallow copy of other. */
    Mailbox &operator=(const Mailbox &other);
    /** Takes other's data. */
    Mailbox &operator=(Mailbox &&other) noexcept;
    /** Releases this copy. */
    ~Mailbox();

    /** The display name, decoded; empty when there is none. */
    QString name() const;
    /** Whether the display name is not empty. */
    bool hasName() const;
    /**
     * Stores name without the bidirectional embedding and override
     * characters U+202A, U+202B, U+202D and U+202E.
     */
    void setName(const QString &name);
    /** Decodes the encoded words of name; other bytes are read in defaultCharset. */
    void setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset);

    /** The address; empty when there is none. */
    AddrSpec addrSpec() const;
    /** True when the local part or the domain is not empty. */
    bool hasAddress() const;
    /** Stores addr as it is. */
    void setAddress(const AddrSpec &addr);
    /**
     * Reads addr as an angle address or else as a bare address; logs a
     * warning, keeps the old address and returns false when it is neither.
     */
    bool setAddress(const QByteArray &addr);
    /**
     * The address in wire syntax, in UTF-8 when it is not ASCII; empty when
     * there is none.
     */
    QByteArray address() const;

    /**
     * The wire form: the name (quoted, or encoded in encCharset when it is
     * not US-ASCII) followed by the address in angle brackets.
     */
    QByteArray as7BitString(const QByteArray &encCharset) const;
    /** The display form of the name and address. */
    QString prettyAddress(Quoting quoting = NoQuoting) const;

    /** As from7BitString() of s with its non-ASCII runs encoded as UTF-8 words. */
    void fromUnicodeString(QStringView s);
    /**
     * Reads s as one mailbox: a name and an angle address, or a bare address.
     * When s is not a mailbox, what was read before the fault may already be
     * stored.
     */
    void from7BitString(QByteArrayView s);

    /** prettyAddress() of each mailbox, joined with ", ". */
    static QString listToUnicodeString(const QList<Mailbox> &list);
    /** As listFrom7BitString() of s with its non-ASCII runs encoded as UTF-8 words. */
    static QList<Mailbox> listFromUnicodeString(QStringView s);
    /**
     * The mailboxes of an address list, group members in place of their
     * group; empty when the list cannot be read.
     */
    static QList<Mailbox> listFrom7BitString(QByteArrayView s);

private:
    QSharedDataPointer<MailboxPrivate> d;
};

/** One mailbox (empty displayName), or a named group of mailboxes. A plain value; reentrant. */
struct Address
{
    QString displayName; ///< the group's name; empty for a single mailbox
    QList<Mailbox> mailboxList; ///< the group's members, or the one mailbox
};

/** Writes the mailbox for debugging, as Mailbox("Name <local@domain>"). */
QUELM_EXPORT QDebug operator<<(QDebug debug, const Mailbox &mailbox);

} // namespace Types
} // namespace Quelm

Q_DECLARE_TYPEINFO(Quelm::Types::AddrSpec, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Quelm::Types::Mailbox, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Quelm::Types::Address, Q_RELOCATABLE_TYPE);

#endif // QUELM_MAILBOX_H
