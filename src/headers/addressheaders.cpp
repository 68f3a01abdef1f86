/*
 * Reads, holds and writes the header fields that carry mail addresses. Three generic classes do
 * most of the work: for a list of mailboxes, for a single mailbox, and for a list of entries that
 * may be named groups. The concrete headers are defined on top, and two of them add syntax of
 * their own. Wire text enters through parse(), which moves the cursor and fills the private data,
 * and leaves through as7BitString(); Unicode text is encoded before it goes to takeValue(). Group
 * names live only in the entries of AddressList, so whatever works on plain mailboxes sees just
 * the members.
 */
#include "addressheaders.h"
#include "addressheaders_p.h"
#include "mailbox_p.h"

#include "addressparsing_p.h"
#include "encodedwords_p.h"
#include "headerparsing.h"
#include "logging_p.h"

namespace Quelm {
namespace Headers {

namespace {

// A mailbox named name with the address read from address; false (with the
// warning) when address is neither an angle address nor a bare address.
bool makeMailbox(const QByteArray &address, const QString &name, Types::Mailbox &result)
{
    // Parsed into a local first: on failure result stays untouched, and the callers add nothing to
    // their lists.
    Types::AddrSpec addrSpec;
    if (!HeaderParsing::parseAngleOrBareAddress(address, addrSpec)) {
        qCWarning(QUELM_LOG).nospace()
            << "\"" << address.constData() << "\" is not an e-mail address (expected "
            << "name@domain, optionally in angle brackets)";
        return false;
    }
    result.setName(name);
    result.setAddress(addrSpec);
    return true;
}

// MailboxList and AddressList present the same interface over the mailboxes
// they hold (a list of its own, or the members of every entry); what they
// share is written once, below, over that list.

// The mailboxes separated by ", ", after the header's name when asked.
QByteArray writeMailboxes(const Base *header, bool withHeaderType,
                          const QList<Types::Mailbox> &mailboxes)
{
    // For an empty list this would return the bare intro, so MailboxList::as7BitString() handles
    // that case before it calls here.
    QByteArray rv = withHeaderType ? header->typeIntro() : QByteArray();
    const QByteArray charset = header->rfc2047Charset();
    for (const Types::Mailbox &mailbox : mailboxes) {
        rv += mailbox.as7BitString(charset);
        rv += ", ";
    }
    // Takes off the last separator. Without mailboxes there is none, and chop() would eat the end
    // of the intro instead.
    if (!mailboxes.isEmpty())
        rv.chop(2);
    return rv;
}

// One entry for each mailbox, in order, so index i here and in displayNamesOf() means the same
// mailbox.
QList<QByteArray> addressesOf(const QList<Types::Mailbox> &mailboxes)
{
    QList<QByteArray> rv;
    rv.reserve(mailboxes.size());
    for (const Types::Mailbox &mailbox : mailboxes)
        rv.append(mailbox.address());
    return rv;
}

// The display name of each mailbox, or its address when it has none.
QStringList displayNamesOf(const QList<Types::Mailbox> &mailboxes)
{
    QStringList rv;
    rv.reserve(mailboxes.size());
    for (const Types::Mailbox &mailbox : mailboxes)
        rv.append(mailbox.hasName() ? mailbox.name() : QString::fromUtf8(mailbox.address()));
    return rv;
}

// The members of all entries in order. Group names are lost, and a group without members leaves no
// trace.
QList<Types::Mailbox> flatten(const QList<Types::Address> &addresses)
{
    QList<Types::Mailbox> rv;
    for (const Types::Address &address : addresses)
        rv += address.mailboxList;
    return rv;
}

} // namespace

namespace Generics {

// --- MailboxList ---

MailboxList::MailboxList() : Structured(new MailboxListPrivate) { }

MailboxList::MailboxList(MailboxListPrivate *dd) : Structured(dd) { }

MailboxList::~MailboxList() = default;

QByteArray MailboxList::as7BitString(bool withHeaderType) const
{
    Q_D(const MailboxList);
    // An empty header gives nothing at all, not even its name.
    if (isEmpty())
        return QByteArray();
    return writeMailboxes(this, withHeaderType, d->mailboxList);
}

bool MailboxList::fromUnicodeString(const QString &s)
{
    // The first argument is the text with encoded words in the header's charset, the second the
    // text as it was given.
    return takeValue(encodeRFC2047Sentence(s, rfc2047Charset()), s);
}

QString MailboxList::asUnicodeString() const
{
    Q_D(const MailboxList);
    return Types::Mailbox::listToUnicodeString(d->mailboxList);
}

bool MailboxList::isEmpty() const
{
    Q_D(const MailboxList);
    return d->mailboxList.isEmpty();
}

bool MailboxList::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(MailboxList);
    // What can be read is kept; the result tells whether it was everything.
    QList<Types::Address> addresses;
    const bool complete = HeaderParsing::parseAddressList(cursor, end, addresses, isCRLF);
    // The old mailboxes go even when parsing stopped early, so a new value never mixes with an
    // earlier one.
    d->mailboxList.clear();
    for (const Types::Address &address : std::as_const(addresses)) {
        if (!address.displayName.isEmpty()) {
            QUELM_TOKENIZER_WARNING << "mailbox groups in header disallowing them! Name: \""
                                    << qUtf8Printable(address.displayName) << "\"";
        }
        d->mailboxList += address.mailboxList;
    }
    return complete;
}

void MailboxList::addAddress(const Types::Mailbox &mailbox)
{
    Q_D(MailboxList);
    d->mailboxList.append(mailbox);
}

// The address may be bare or in angle brackets. When it cannot be read, the list stays as it was
// and the result is false.
bool MailboxList::addAddress(const QByteArray &address, const QString &name)
{
    Types::Mailbox mailbox;
    if (!makeMailbox(address, name, mailbox))
        return false;
    addAddress(mailbox);
    return true;
}

QList<QByteArray> MailboxList::addresses() const
{
    Q_D(const MailboxList);
    return addressesOf(d->mailboxList);
}

QStringList MailboxList::displayNames() const
{
    Q_D(const MailboxList);
    return displayNamesOf(d->mailboxList);
}

QString MailboxList::displayString() const
{
    return displayNames().join(QLatin1String(", "));
}

// Returns a copy; to change the header, pass the edited list to setMailboxes().
QList<Types::Mailbox> MailboxList::mailboxes() const
{
    Q_D(const MailboxList);
    return d->mailboxList;
}

void MailboxList::setMailboxes(const QList<Types::Mailbox> &mailboxes)
{
    Q_D(MailboxList);
    d->mailboxList = mailboxes;
}

// --- SingleMailbox ---

SingleMailbox::SingleMailbox() : Structured(new SingleMailboxPrivate) { }

SingleMailbox::SingleMailbox(SingleMailboxPrivate *dd) : Structured(dd) { }

SingleMailbox::~SingleMailbox() = default;

QByteArray SingleMailbox::as7BitString(bool withHeaderType) const
{
    Q_D(const SingleMailbox);
    if (isEmpty())
        return QByteArray();
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    rv += d->mailbox.as7BitString(rfc2047Charset());
    return rv;
}

bool SingleMailbox::fromUnicodeString(const QString &s)
{
    return takeValue(encodeRFC2047Sentence(s, rfc2047Charset()), s);
}

QString SingleMailbox::asUnicodeString() const
{
    Q_D(const SingleMailbox);
    return d->mailbox.prettyAddress(Types::Mailbox::NoQuoting);
}

bool SingleMailbox::isEmpty() const
{
    Q_D(const SingleMailbox);
    // Either half is enough to count as content, so a name without an address is not empty.
    return !d->mailbox.hasName() && !d->mailbox.hasAddress();
}

// When no mailbox can be read, the stored one is left alone; MailboxList::parse() in contrast
// replaces its list in any case.
bool SingleMailbox::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(SingleMailbox);
    Types::Mailbox mailbox;
    if (!HeaderParsing::parseMailbox(cursor, end, mailbox, false))
        return false;
    // Text after the mailbox is not understood, but the mailbox is kept.
    d->mailbox = mailbox;
    // Blanks and comments may follow the mailbox. Anything else makes the result false, although
    // the mailbox has been stored by then.
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    return cursor == end;
}

Types::Mailbox SingleMailbox::mailbox() const
{
    Q_D(const SingleMailbox);
    return d->mailbox;
}

void SingleMailbox::setMailbox(const Types::Mailbox &mailbox)
{
    Q_D(SingleMailbox);
    d->mailbox = mailbox;
}

// --- AddressList ---

AddressList::AddressList() : Structured(new AddressListPrivate) { }

// For headers that extend the private data: MailCopiesTo keeps its two flags in the same object as
// the address list.
AddressList::AddressList(AddressListPrivate *dd) : Structured(dd) { }

AddressList::~AddressList() = default;

QByteArray AddressList::as7BitString(bool withHeaderType) const
{
    Q_D(const AddressList);
    // Tests the entries and not the mailboxes, since a header that holds only a group without
    // members still has to be written.
    if (d->addressList.isEmpty())
        return QByteArray();
    // A group is written as one, so that its name, and a group without
    // members ("undisclosed-recipients:;"), are not lost.
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    const QByteArray charset = rfc2047Charset();
    for (const Types::Address &address : d->addressList) {
        // A display name is what marks an entry as a group; a plain mailbox is an entry with an
        // empty one.
        const bool group = !address.displayName.isEmpty();
        if (group) {
            rv += Types::phraseAs7Bit(address.displayName, charset);
            rv += ':';
            if (!address.mailboxList.isEmpty())
                rv += ' ';
        }
        for (const Types::Mailbox &mailbox : address.mailboxList) {
            rv += mailbox.as7BitString(charset);
            rv += ", ";
        }
        // The separator after the last member has to go before the group is closed, or a comma
        // would stand in front of the semicolon.
        if (!address.mailboxList.isEmpty())
            rv.chop(2);
        // A group Team with mailboxes M1 and M2 has become "Team: M1, M2;, " after this line. Both
        // endings finish with the same two characters, so one chop after the loop fits either.
        rv += group ? ";, " : ", ";
    }
    rv.chop(2);
    return rv;
}

bool AddressList::fromUnicodeString(const QString &s)
{
    return takeValue(encodeRFC2047Sentence(s, rfc2047Charset()), s);
}

QString AddressList::asUnicodeString() const
{
    // Shows the mailboxes only: group names, which as7BitString() writes, do not appear here.
    return Types::Mailbox::listToUnicodeString(mailboxes());
}

bool AddressList::isEmpty() const
{
    Q_D(const AddressList);
    // A group without members makes this false even though mailboxes() returns an empty list.
    return d->addressList.isEmpty();
}

bool AddressList::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(AddressList);
    QList<Types::Address> addresses;
    const bool complete = HeaderParsing::parseAddressList(cursor, end, addresses, isCRLF);
    // Stored even when parsing was incomplete: what could be read replaces the old entries, and
    // the result tells the caller about the rest.
    d->addressList = addresses;
    return complete;
}

void AddressList::addAddress(const Types::Mailbox &mailbox)
{
    Q_D(AddressList);
    // The display name stays empty, so as7BitString() writes the entry as a plain mailbox and not
    // as a group.
    Types::Address address;
    address.mailboxList.append(mailbox);
    d->addressList.append(address);
}

bool AddressList::addAddress(const QByteArray &address, const QString &name)
{
    Types::Mailbox mailbox;
    if (!makeMailbox(address, name, mailbox))
        return false;
    addAddress(mailbox);
    return true;
}

QList<QByteArray> AddressList::addresses() const
{
    return addressesOf(mailboxes());
}

QStringList AddressList::displayNames() const
{
    return displayNamesOf(mailboxes());
}

QString AddressList::displayString() const
{
    return displayNames().join(QLatin1String(", "));
}

QList<Types::Mailbox> AddressList::mailboxes() const
{
    Q_D(const AddressList);
    return flatten(d->addressList);
}

// The way to set groups from code, as addAddress() makes plain entries only. It replaces the whole
// list.
void AddressList::setAddressList(const QList<Types::Address> &addresses)
{
    Q_D(AddressList);
    d->addressList = addresses;
}

} // namespace Generics

// The base decides what a field can hold: From a list without group names, Sender one mailbox, the
// others entries that may be groups.
QUELM_DEFINE_HEADER(From, Generics::MailboxList, Generics::MailboxListPrivate, "From")
QUELM_DEFINE_HEADER(Sender, Generics::SingleMailbox, Generics::SingleMailboxPrivate, "Sender")
QUELM_DEFINE_HEADER(To, Generics::AddressList, Generics::AddressListPrivate, "To")
QUELM_DEFINE_HEADER(Cc, Generics::AddressList, Generics::AddressListPrivate, "Cc")
QUELM_DEFINE_HEADER(Bcc, Generics::AddressList, Generics::AddressListPrivate, "Bcc")
QUELM_DEFINE_HEADER(ReplyTo, Generics::AddressList, Generics::AddressListPrivate, "Reply-To")

// --- MailCopiesTo ---

QUELM_DEFINE_HEADER(MailCopiesTo, Generics::AddressList, MailCopiesToPrivate, "Mail-Copies-To")

QByteArray MailCopiesTo::as7BitString(bool withHeaderType) const
{
    Q_D(const MailCopiesTo);
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    // Addresses win over the keywords. The base is asked for the value alone, because the intro is
    // already in rv.
    if (!d->addressList.isEmpty())
        rv += AddressList::as7BitString(false);
    else if (d->alwaysCopy)
        rv += "poster";
    else if (d->neverCopy)
        rv += "nobody";
    return rv;
}

QString MailCopiesTo::asUnicodeString() const
{
    Q_D(const MailCopiesTo);
    if (!d->addressList.isEmpty())
        return AddressList::asUnicodeString();
    if (d->alwaysCopy)
        return QStringLiteral("poster");
    if (d->neverCopy)
        return QStringLiteral("nobody");
    return QString();
}

bool MailCopiesTo::isEmpty() const
{
    Q_D(const MailCopiesTo);
    if (!d->addressList.isEmpty() || d->alwaysCopy)
        return false;
    // Reached only without addresses and without alwaysCopy, so the header is empty exactly when
    // neverCopy is unset too.
    return !d->neverCopy;
}

bool MailCopiesTo::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(MailCopiesTo);
    // All three are reset first: a keyword returns before the list is touched, and
    // AddressList::parse() knows nothing of the flags.
    d->addressList.clear();
    d->alwaysCopy = false;
    d->neverCopy = false;

    // The keywords stand alone, blanks around them aside.
    const QByteArrayView text = QByteArrayView(cursor, end - cursor).trimmed();
    const auto isKeyword = [&text](const char *keyword) {
        return text.compare(QByteArrayView(keyword), Qt::CaseInsensitive) == 0;
    };
    if (isKeyword("never") || isKeyword("nobody")) {
        d->neverCopy = true;
        // The whole field counts as read, including blanks after the keyword.
        cursor = end;
        return true;
    }
    if (isKeyword("always") || isKeyword("poster")) {
        d->alwaysCopy = true;
        cursor = end;
        return true;
    }
    return AddressList::parse(cursor, end, isCRLF);
}

bool MailCopiesTo::alwaysCopy() const
{
    Q_D(const MailCopiesTo);
    // Naming addresses also asks for a copy, so this is true for them although parse() leaves the
    // flag unset.
    return !d->addressList.isEmpty() || d->alwaysCopy;
}

void MailCopiesTo::setAlwaysCopy()
{
    Q_D(MailCopiesTo);
    // Addresses left in the list would take precedence and hide the keyword when the header is
    // written.
    d->addressList.clear();
    d->alwaysCopy = true;
    d->neverCopy = false;
}

bool MailCopiesTo::neverCopy() const
{
    Q_D(const MailCopiesTo);
    return d->neverCopy;
}

void MailCopiesTo::setNeverCopy()
{
    Q_D(MailCopiesTo);
    // With addresses left, alwaysCopy() would still be true and they would be written in place of
    // "nobody".
    d->addressList.clear();
    d->alwaysCopy = false;
    d->neverCopy = true;
}

// --- ReturnPath ---

QUELM_DEFINE_HEADER(ReturnPath, Generics::Structured, ReturnPathPrivate, "Return-Path")

QByteArray ReturnPath::as7BitString(bool withHeaderType) const
{
    Q_D(const ReturnPath);
    if (isEmpty())
        return QByteArray();
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    // Only the address goes between the brackets; a display name that parse() let through is not
    // written.
    rv += '<';
    rv += d->mailbox.address();
    rv += '>';
    return rv;
}

bool ReturnPath::isEmpty() const
{
    Q_D(const ReturnPath);
    return !d->mailbox.hasName() && !d->mailbox.hasAddress();
}

bool ReturnPath::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(ReturnPath);
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;

    // Taken after the leading blanks and comments, so the second attempt below starts right at the
    // first significant character.
    const char *start = cursor;
    Types::Mailbox mailbox;
    if (HeaderParsing::parseMailbox(cursor, end, mailbox, isCRLF)) {
        // A display name does not belong in this field, but it only causes a warning and the
        // mailbox is still accepted.
        if (mailbox.hasName()) {
            QUELM_TOKENIZER_WARNING << "display-name \"" << qUtf8Printable(mailbox.name())
                                    << "\" in Return-Path!";
        }
    } else {
        // The null path "<>", with blanks or comments inside allowed.
        cursor = start;
        // Can be read without another end check, since the cursor is back at start, which was
        // found to lie before end.
        if (*cursor != '<')
            return false;
        ++cursor;
        HeaderParsing::eatCFWS(cursor, end, isCRLF);
        if (cursor == end || *cursor != '>')
            return false;
        ++cursor;
        // Drops anything the failed attempt may have left, so the null path is stored as a mailbox
        // without name or address.
        mailbox = Types::Mailbox();
    }

    d->mailbox = mailbox;
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    // More lenient than SingleMailbox::parse(): text after the path is logged, but the result is
    // still true.
    if (cursor != end)
        QUELM_TOKENIZER_WARNING << "trailing garbage after angle-addr in Return-Path!";
    return true;
}

} // namespace Headers
} // namespace Quelm
