#ifndef QUELM_ADDRESSHEADERS_H
#define QUELM_ADDRESSHEADERS_H

#include "headerbase.h"
#include "mailbox.h"
#include "quelm_global.h"

#include <QList>
#include <QStringList>

namespace Quelm {
namespace Headers {
namespace Generics {

class MailboxListPrivate;

/**
 * A list of mailboxes. Groups are accepted when reading, but only their
 * members are kept.
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT MailboxList : public Structured
{
public:
    /** An empty header. */
    MailboxList();
    /** Deletes the header. */
    ~MailboxList() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    /**
     * Encodes the non-ASCII runs of s and reads the result as an address list; false, with
     * the old list kept, when s is not one.
     */
    bool fromUnicodeString(const QString &s) override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** Appends mailbox. */
    void addAddress(const Types::Mailbox &mailbox);
    /**
     * Appends a mailbox named name when address reads as an angle address
     * or a bare address and returns true; otherwise logs a warning naming
     * the address, appends nothing and returns false.
     */
    bool addAddress(const QByteArray &address, const QString &name = QString());
    /** The address of each mailbox in wire syntax. */
    QList<QByteArray> addresses() const;
    /** The display name of each mailbox, or its address when it has none. */
    QStringList displayNames() const;
    /** displayNames() joined with ", ". */
    QString displayString() const;
    /** The mailboxes in the order read or added. */
    QList<Types::Mailbox> mailboxes() const;
    /** Replaces the mailboxes. */
    void setMailboxes(const QList<Types::Mailbox> &mailboxes);

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit MailboxList(MailboxListPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(MailboxList)
    Q_DISABLE_COPY_MOVE(MailboxList)
};

class SingleMailboxPrivate;

/** Exactly one mailbox. Reentrant, as Base. */
class QUELM_EXPORT SingleMailbox : public Structured
{
public:
    /** An empty header. */
    SingleMailbox();
    /** Deletes the header. */
    ~SingleMailbox() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Reads s as one mailbox; false, with the old one kept, when it is not one. */
    bool fromUnicodeString(const QString &s) override;
    QString asUnicodeString() const override;
    /** True when the mailbox has neither a name nor an address. */
    bool isEmpty() const override;
    /** Fails, keeping the old mailbox, unless the text is one mailbox. */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The mailbox; an empty one when unset. */
    Types::Mailbox mailbox() const;
    /** Replaces the mailbox. */
    void setMailbox(const Types::Mailbox &mailbox);

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit SingleMailbox(SingleMailboxPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(SingleMailbox)
    Q_DISABLE_COPY_MOVE(SingleMailbox)
};

class AddressListPrivate;

/**
 * A list of addresses: single mailboxes and named groups. Groups are kept,
 * but written flattened into their members.
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT AddressList : public Structured
{
public:
    /** An empty header. */
    AddressList();
    /** Deletes the header. */
    ~AddressList() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Reads s as an address list; false, with the old list kept, when it is not one. */
    bool fromUnicodeString(const QString &s) override;
    QString asUnicodeString() const override;
    /** True when there are no entries; an empty group is an entry. */
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** Appends the mailbox as an entry of its own. */
    void addAddress(const Types::Mailbox &mailbox);
    /** As MailboxList::addAddress(), the mailbox becoming an entry of its own. */
    bool addAddress(const QByteArray &address, const QString &name = QString());
    /** The address of every mailbox of every entry. */
    QList<QByteArray> addresses() const;
    /** The display name of every mailbox of every entry, or its address when it has none. */
    QStringList displayNames() const;
    /** displayNames() joined with ", ". */
    QString displayString() const;
    /** All mailboxes of all entries, group members in place of their group. */
    QList<Types::Mailbox> mailboxes() const;
    /** Replaces the entries, groups included. */
    void setAddressList(const QList<Types::Address> &addresses);

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit AddressList(AddressListPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(AddressList)
    Q_DISABLE_COPY_MOVE(AddressList)
};

} // namespace Generics

/** From: the author or authors of the message. Reentrant, as Base. */
class QUELM_EXPORT From : public Generics::MailboxList
{
    QUELM_DECLARE_HEADER(From)
};

/** Sender: the one mailbox that sent the message. Reentrant, as Base. */
class QUELM_EXPORT Sender : public Generics::SingleMailbox
{
    QUELM_DECLARE_HEADER(Sender)
};

/** To: the primary recipients. Reentrant, as Base. */
class QUELM_EXPORT To : public Generics::AddressList
{
    QUELM_DECLARE_HEADER(To)
};

/** Cc: further recipients, seen by all. Reentrant, as Base. */
class QUELM_EXPORT Cc : public Generics::AddressList
{
    QUELM_DECLARE_HEADER(Cc)
};

/** Bcc: recipients hidden from the others. Reentrant, as Base. */
class QUELM_EXPORT Bcc : public Generics::AddressList
{
    QUELM_DECLARE_HEADER(Bcc)
};

/** Reply-To: where replies should go instead of the author. Reentrant, as Base. */
class QUELM_EXPORT ReplyTo : public Generics::AddressList
{
    QUELM_DECLARE_HEADER(ReplyTo)
};

class MailCopiesToPrivate;

/**
 * Where replies to a news article should be copied: addresses, or the
 * keywords "poster" ("always") and "nobody" ("never").
 *
 * Reentrant, as Base.
 */
class QUELM_EXPORT MailCopiesTo : public Generics::AddressList
{
    QUELM_DECLARE_HEADER(MailCopiesTo)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** True when there are addresses or the poster keyword was given. */
    bool alwaysCopy() const;
    /** Removes all addresses and asks for copies to the poster. */
    void setAlwaysCopy();
    /** True when the nobody keyword was given. */
    bool neverCopy() const;
    /** Removes all addresses and asks for no copies. */
    void setNeverCopy();

private:
    QUELM_DECLARE_PRIVATE(MailCopiesTo)
};

class ReturnPathPrivate;

/** The return path: one angle address, or the null path "<>". Reentrant, as Base. */
class QUELM_EXPORT ReturnPath : public Generics::Structured
{
    QUELM_DECLARE_HEADER(ReturnPath)

public:
    /**
     * The address in angle brackets; a display name read with it is not
     * written, since angle brackets cannot nest.
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

private:
    QUELM_DECLARE_PRIVATE(ReturnPath)
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_ADDRESSHEADERS_H
