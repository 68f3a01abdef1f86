/*
 * Exercises the address header classes from wire bytes to mailbox lists and back to wire bytes.
 * Most tests are driven by tables: a slot ending in _data fills rows, and the slot it is named
 * after runs once for each row, on a header it builds itself or gets from make() or
 * createHeader(). Expected values are mostly the written field, since two headers that write the
 * same bytes count as equal here. Tests that expect debug output hold a DebugMessages object for
 * their whole body, because the logging rules it sets are shared by the process.
 */
#include "addressheaders.h"

#include <QLoggingCategory>
#include <QTest>

#include <memory>

using namespace Quelm;
using namespace Quelm::Headers;

namespace {

// Compares the name exactly, case included, and gives null for a name it does not know. Callers
// use the result at once, so a type named in a data table needs a branch here.
std::unique_ptr<Base> make(const QByteArray &type)
{
    if (type == "From")
        return std::make_unique<From>();
    if (type == "Sender")
        return std::make_unique<Sender>();
    if (type == "To")
        return std::make_unique<To>();
    if (type == "Cc")
        return std::make_unique<Cc>();
    if (type == "Bcc")
        return std::make_unique<Bcc>();
    if (type == "Reply-To")
        return std::make_unique<ReplyTo>();
    if (type == "Mail-Copies-To")
        return std::make_unique<MailCopiesTo>();
    if (type == "Return-Path")
        return std::make_unique<ReturnPath>();
    return nullptr;
}

// Gives quotes only to names that need them: "Doe, John" keeps them because of the comma, while
// John Doe goes without. A mailbox without a name becomes the bare address.
QStringList render(const QList<Types::Mailbox> &list)
{
    QStringList rv;
    for (const Types::Mailbox &m : list)
        rv << m.prettyAddress(Types::Mailbox::QuoteIfNeeded);
    return rv;
}

// Turns on the library's debug messages while it lives, so tests can
// expect them.
struct DebugMessages
{
    // Must run before the parse whose message is expected, since a disabled category prints
    // nothing and QTest fails a test whose announced message does not arrive.
    DebugMessages() { QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true")); }
    // Empty rules take the override back. As a destructor this also happens when a failed QCOMPARE
    // leaves the test function early.
    ~DebugMessages() { QLoggingCategory::setFilterRules(QString()); }
};

} // namespace

class tst_AddressHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readWrite_data();
    void readWrite();
    void failedParseKeepsValue_data();
    void failedParseKeepsValue();
    void groupInFrom();
    void groupsInAddressList();
    void displayNames();
    void addAddress_data();
    void addAddress();
    void fromUnicodeString();
    void rejectedValueKeepsOld_data();
    void rejectedValueKeepsOld();
    void charset();
    void mailCopiesTo_data();
    void mailCopiesTo();
    void mailCopiesToSetters();
    void returnPath_data();
    void returnPath();
    void returnPathMessages();
};

// An empty written column stands for a header that is empty and writes nothing, not even its name.
// The other rows hold the whole field, from which readWrite() cuts the name.
void tst_AddressHeaders::readWrite_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written"); // as7BitString(true)
    QTest::addColumn<QStringList>("mailboxes");

    QTest::newRow("from two") << QByteArray("From") << QByteArray("a@b, c@d")
                              << QByteArray("From: a@b, c@d") << QStringList { "a@b", "c@d" };
    // The name before the angle bracket wins, so the comment is dropped.
    QTest::newRow("from named") << QByteArray("From") << QByteArray("\"Doe, John\" <j@x> (comment)")
                                << QByteArray("From: \"Doe, John\" <j@x>")
                                << QStringList { "\"Doe, John\" <j@x>" };
    // Without a name before the address, the comment after it becomes the display name, and it is
    // written back in front.
    QTest::newRow("from comment name")
        << QByteArray("From") << QByteArray("j@x (John Doe)") << QByteArray("From: John Doe <j@x>")
        << QStringList { "John Doe <j@x>" };
    QTest::newRow("from empty") << QByteArray("From") << QByteArray("") << QByteArray()
                                << QStringList();
    // The charset that was read is not kept: the ISO-8859-1 byte F6 comes back as the UTF-8 bytes
    // C3 B6 inside a base64 word.
    QTest::newRow("from encoded name")
        << QByteArray("From") << QByteArray("=?ISO-8859-1?Q?J=F6rg?= <j@x>")
        << QByteArray("From: =?UTF-8?B?SsO2cmc=?= <j@x>")
        << QStringList { QStringLiteral("J\u00f6rg <j@x>") };
    // The line break and tab of the folded input are gone after reading; entries are joined by a
    // comma and one space.
    QTest::newRow("to folded") << QByteArray("To") << QByteArray("A <a@b>,\n\tc@d")
                               << QByteArray("To: A <a@b>, c@d")
                               << QStringList { "A <a@b>", "c@d" };
    // The written form keeps the group's name and borders, while the mailbox list is flat: two
    // entries, a group and a single address, give three mailboxes.
    QTest::newRow("cc group") << QByteArray("Cc") << QByteArray("team: a@b, c@d;, e@f")
                              << QByteArray("Cc: team: a@b, c@d;, e@f")
                              << QStringList { "a@b", "c@d", "e@f" };
    QTest::newRow("bcc") << QByteArray("Bcc") << QByteArray("a@b") << QByteArray("Bcc: a@b")
                         << QStringList { "a@b" };
    QTest::newRow("reply-to") << QByteArray("Reply-To") << QByteArray("<a@b>")
                              << QByteArray("Reply-To: a@b") << QStringList { "a@b" };
    QTest::newRow("sender") << QByteArray("Sender") << QByteArray(" S <s@x> (c) ")
                            << QByteArray("Sender: S <s@x>") << QStringList { "S <s@x>" };
    QTest::newRow("sender empty") << QByteArray("Sender") << QByteArray() << QByteArray()
                                  << QStringList();
}

// Checks the written form with and without the field name, the emptiness and the mailboxes, then
// reads the output into a second header.
void tst_AddressHeaders::readWrite()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, mailboxes);

    std::unique_ptr<Base> h = make(type);
    h->from7BitString(input);
    QCOMPARE(h->as7BitString(true), written);
    // Skips the name, the colon and the space: 4 + 2 = 6 bytes for From. With an empty written
    // value the position lies past the end, and mid() gives an empty array.
    QCOMPARE(h->as7BitString(false), written.mid(type.size() + 2));
    QCOMPARE(h->isEmpty(), written.isEmpty());
    QList<Types::Mailbox> list;
    // The header families share no common accessor for mailboxes, so the dynamic type decides
    // which one is asked. A single mailbox is taken only from a header that is not empty;
    // otherwise an empty Sender would give a list of one blank entry where the row expects none.
    if (auto *ml = dynamic_cast<Generics::MailboxList *>(h.get()))
        list = ml->mailboxes();
    else if (auto *al = dynamic_cast<Generics::AddressList *>(h.get()))
        list = al->mailboxes();
    else if (auto *sm = dynamic_cast<Generics::SingleMailbox *>(h.get()); sm && !sm->isEmpty())
        list = { sm->mailbox() };
    QCOMPARE(render(list), mailboxes);

    // What is written reads back the same.
    std::unique_ptr<Base> back = make(type);
    // Takes the value without the field name, because from7BitString() reads values only.
    back->from7BitString(h->as7BitString(false));
    QCOMPARE(back->as7BitString(true), written);
}

// Rows with a null kept column expect the seeded old address to survive; the others expect the
// readable part of the bad input.
void tst_AddressHeaders::failedParseKeepsValue_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QByteArray>("kept"); // null: the value before stays

    // What can be read replaces the value; the parse still reports failure.
    QTest::newRow("from") << QByteArray("From") << QByteArray("a@b, not an address")
                          << QByteArray("a@b");
    // The broken first member is skipped. The group after it lacks its semicolon and is still read
    // up to the end of the input, then written with one.
    QTest::newRow("to bad member")
        << QByteArray("To") << QByteArray("<x, g: a@b") << QByteArray("g: a@b;");
    // Only the first mailbox fits into a Sender; it is taken and the rest makes the parse fail.
    QTest::newRow("sender two mailboxes")
        << QByteArray("Sender") << QByteArray("a@b, c@d") << QByteArray("a@b");
    QTest::newRow("sender garbage")
        << QByteArray("Sender") << QByteArray("a@b >") << QByteArray("a@b");
    QTest::newRow("sender nothing readable")
        << QByteArray("Sender") << QByteArray("<<") << QByteArray();
    QTest::newRow("return-path") << QByteArray("Return-Path") << QByteArray("x <") << QByteArray();
    // Blanks alone hold no path, so this fails and keeps the old value, unlike the null path "<>"
    // in returnPath_data(), which clears it.
    QTest::newRow("return-path blank")
        << QByteArray("Return-Path") << QByteArray("  ") << QByteArray();
}

// Calls parse() directly to see its result. The seed "<old@x>" is a form that each type in the
// table can read.
void tst_AddressHeaders::failedParseKeepsValue()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bad);
    QFETCH(QByteArray, kept);
    std::unique_ptr<Base> h = make(type);
    h->from7BitString("<old@x>");
    const QByteArray before = h->as7BitString(false);
    QVERIFY(!before.isEmpty());

    // The cast is unchecked and rests on each type in the table being derived from Structured.
    auto *structured = static_cast<Generics::Structured *>(h.get());
    const char *cursor = bad.constData();
    QVERIFY(!structured->parse(cursor, cursor + bad.size(), false));
    // Tells null from empty: QByteArray() in a row means that the old value stays.
    QCOMPARE(h->as7BitString(false), kept.isNull() ? before : kept);
}

// From has no place for groups: the members are kept as plain mailboxes, the group's name is lost,
// and a debug message says so.
void tst_AddressHeaders::groupInFrom()
{
    DebugMessages debug;
    // Announced before the parse, since the match is made when the message arrives. The text must
    // match in full, including the blanks around the group's name.
    QTest::ignoreMessage(QtDebugMsg,
                         "Tokenizer Warning: mailbox groups in header disallowing them! Name: \" "
                         "team \"");
    From from;
    from.from7BitString("team: a@b, c@d;");
    QCOMPARE(render(from.mailboxes()), (QStringList { "a@b", "c@d" }));
    QCOMPARE(from.as7BitString(true), QByteArray("From: a@b, c@d"));
}

// Covers groups in To, which keeps them as entries of their own, first read from bytes and then
// set through setAddressList().
void tst_AddressHeaders::groupsInAddressList()
{
    To to;
    to.from7BitString("undisclosed-recipients:;");
    // Emptiness goes by entries, not by mailboxes: a group without members makes the header not
    // empty although its mailbox list is.
    QVERIFY(!to.isEmpty());
    QVERIFY(to.mailboxes().isEmpty());
    // A group without members is written as one: as nothing, the field
    // would be empty and dropped when the message is written again.
    QCOMPARE(to.as7BitString(true), QByteArray("To: undisclosed-recipients:;"));

    // Entries are set whole; a group is written with its name, members and
    // the name quoted or encoded as a display name is.
    Types::Address group;
    group.displayName = QStringLiteral("team");
    Types::Mailbox a;
    a.setAddress(QByteArray("a@b"));
    Types::Mailbox c;
    c.setName(QStringLiteral("C"));
    c.setAddress(QByteArray("c@d"));
    group.mailboxList = { a, c };
    Types::Address single;
    single.mailboxList = { a };
    // Mailbox a is both a member of the group and an entry of its own. Duplicates are kept, so
    // addresses() below gives it twice.
    to.setAddressList({ group, single });
    QCOMPARE(to.as7BitString(false), QByteArray("team: a@b, C <c@d>;, a@b"));
    // The Unicode form lists the mailboxes only, without the group's name or its borders.
    QCOMPARE(to.asUnicodeString(), QStringLiteral("a@b, C <c@d>, a@b"));
    QCOMPARE(to.addresses(), (QList<QByteArray> { "a@b", "c@d", "a@b" }));
    group.displayName = QStringLiteral("Müller, Team");
    to.setAddressList({ group, single });
    // Only the word with the non-ASCII letter is encoded, and its comma goes in with it, so the
    // name needs no quotes.
    QCOMPARE(to.as7BitString(false),
             QByteArray("=?UTF-8?B?TcO8bGxlciw=?= Team: a@b, C <c@d>;, a@b"));
    To back;
    back.from7BitString(to.as7BitString(false));
    QCOMPARE(back.as7BitString(false), to.as7BitString(false));
    // Colon and semicolon are group syntax, so a name that holds them must be quoted or it would
    // end the group early when read back.
    group.displayName = QStringLiteral("team: x; y");
    to.setAddressList({ group });
    QCOMPARE(to.as7BitString(false), QByteArray("\"team: x; y\": a@b, C <c@d>;"));

    to.setAddressList({});
    QVERIFY(to.isEmpty());
    QCOMPARE(to.as7BitString(true), QByteArray());
}

// displayNames() gives one entry for each mailbox and displayString() joins them with a comma and
// a space.
void tst_AddressHeaders::displayNames()
{
    Cc cc;
    cc.from7BitString("lone@x");
    // A mailbox without a name is shown by its address.
    QCOMPARE(cc.displayString(), QStringLiteral("lone@x"));
    cc.from7BitString("g: One <1@x>;, \"Two, Jr.\" <2@x>, 3@x");
    QCOMPARE(cc.displayNames(), (QStringList { "One", "Two, Jr.", "3@x" }));
    // Names are joined without quotes, so the comma in "Two, Jr." looks like a separator. The
    // string is for display and cannot be split back into names.
    QCOMPARE(cc.displayString(), QStringLiteral("One, Two, Jr., 3@x"));

    From from;
    from.from7BitString("One <1@x>, 2@x");
    QCOMPARE(from.displayString(), QStringLiteral("One, 2@x"));
    QCOMPARE(from.addresses(), (QList<QByteArray> { "1@x", "2@x" }));
    QCOMPARE(from.asUnicodeString(), QStringLiteral("One <1@x>, 2@x"));

    Sender sender;
    sender.from7BitString("\"Doe, J\" <j@x>");
    // The Unicode form leaves out the quotes which the wire form of this name needs.
    QCOMPARE(sender.asUnicodeString(), QStringLiteral("Doe, J <j@x>"));
}

// Each accepted row must end up as the address a@b, since addAddress() compares with one fixed
// result.
void tst_AddressHeaders::addAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("ok");

    QTest::newRow("bare") << QByteArray("a@b") << true;
    QTest::newRow("angle") << QByteArray("<a@b>") << true;
    QTest::newRow("angle with words after") << QByteArray("<a@b> words") << true;
    QTest::newRow("invalid") << QByteArray("not an address") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// Runs the same input through From and To, which hold their mailboxes in different base classes
// but must accept and refuse alike.
void tst_AddressHeaders::addAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, ok);

    From from;
    To to;
    // One address is put in first, so that a refusal can be seen to leave the list as it was.
    from.addAddress(QByteArray("first@x"));
    to.addAddress(QByteArray("first@x"));
    if (!ok) {
        // The warning names the text that was refused.
        const QByteArray warning = "\"" + address
            + "\" is not an e-mail address (expected name@domain, optionally in angle brackets)";
        // Registered twice because each call to ignoreMessage() covers one message, and both
        // headers warn.
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    }
    // U+202E, which reverses the direction of the text after it, is removed from the name: the
    // expected mailbox is "X y <a@b>".
    QCOMPARE(from.addAddress(address, QStringLiteral("X \u202Ey")), ok);
    QCOMPARE(to.addAddress(address, QStringLiteral("X \u202Ey")), ok);
    const QStringList expected
        = ok ? QStringList { "first@x", "X y <a@b>" } : QStringList { "first@x" };
    QCOMPARE(render(from.mailboxes()), expected);
    QCOMPARE(render(to.mailboxes()), expected);
}

// Reads Unicode text, as opposed to wire bytes, and checks both the mailboxes and the encoded
// output.
void tst_AddressHeaders::fromUnicodeString()
{
    From from;
    from.fromUnicodeString(QStringLiteral("J\u00f6rg M\u00fcller <j@x>, \"Doe, J\" <d@x>"));
    QCOMPARE(render(from.mailboxes()),
             (QStringList { QStringLiteral("J\u00f6rg M\u00fcller <j@x>"), "\"Doe, J\" <d@x>" }));
    // Both words of the first name need encoding and share one encoded word, with the blank
    // between them inside it. The second name is plain ASCII and is only quoted.
    QCOMPARE(from.as7BitString(false),
             QByteArray("=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <j@x>, \"Doe, J\" <d@x>"));

    Sender sender;
    sender.fromUnicodeString(QStringLiteral("\u00c9 <e@x>"));
    QCOMPARE(sender.mailbox().name(), QStringLiteral("\u00c9"));

    ReplyTo replyTo;
    replyTo.fromUnicodeString(QStringLiteral("g: \u00e9@x;"));
    // A non-ASCII local part has no wire form; its encoded word is read as an atom.
    QCOMPARE(replyTo.addresses(), (QList<QByteArray> { "=?UTF-8?B?w6k=?=@x" }));
}

// A value that does not read is refused: false, the old value kept, and a
// warning that names the field and the text.
void tst_AddressHeaders::rejectedValueKeepsOld_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("bad");

    QTest::newRow("To") << QByteArray("To") << QStringLiteral("a@x, b@x")
                        << QStringLiteral("garbage <<<");
    QTest::newRow("From") << QByteArray("From") << QStringLiteral("J\u00f6rg <j@x>")
                          << QStringLiteral("<<<");
    // Refused as a whole here, whereas parse() on the same kind of input keeps the first mailbox,
    // as failedParseKeepsValue() shows.
    QTest::newRow("Sender") << QByteArray("Sender") << QStringLiteral("s@x")
                            << QStringLiteral("a@x, b@x");
    QTest::newRow("Date") << QByteArray("Date") << QStringLiteral("Tue, 1 Jul 2025 10:00:00 +0200")
                          << QStringLiteral("next tuesday");
    QTest::newRow("Message-ID") << QByteArray("Message-ID") << QStringLiteral("<a@b>")
                                << QStringLiteral("not an id");
    // One readable identifier does not save the value when something unreadable follows it.
    QTest::newRow("References") << QByteArray("References") << QStringLiteral("<a@b> <c@d>")
                                << QStringLiteral("<a@b> <<");
}

void tst_AddressHeaders::rejectedValueKeepsOld()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, good);
    QFETCH(QString, bad);

    // Uses the library's factory because the table also has Date, Message-ID and References, which
    // make() does not know.
    const std::unique_ptr<Base> header(createHeader(type));
    QVERIFY(header);
    QVERIFY(header->fromUnicodeString(good));
    const QByteArray before = header->as7BitString();
    QVERIFY(!before.isEmpty());
    // Both values go into a single arg() call, so a percent sign in the text would not be taken
    // for a placeholder.
    const QString warning = QStringLiteral("The %1 field cannot hold \"%2\": it does not follow "
                                           "the field's syntax")
                                .arg(QLatin1String(type), bad);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(!header->fromUnicodeString(bad));
    QCOMPARE(header->as7BitString(), before);
}

// The charset set on the header decides the encoding: in ISO-8859-1 the letter ü is the one byte
// FC, written as =FC in a Q word.
void tst_AddressHeaders::charset()
{
    To to;
    to.setRFC2047Charset("ISO-8859-1");
    to.fromUnicodeString(QStringLiteral("M\u00fcller <m@x>"));
    QCOMPARE(to.as7BitString(false), QByteArray("=?ISO-8859-1?Q?M=FCller?= <m@x>"));
}

// Keywords are matched in any case and written in one form each: never becomes nobody, always
// becomes poster.
void tst_AddressHeaders::mailCopiesTo_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("never");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("never") << QByteArray("never") << false << true << QByteArray("nobody");
    QTest::newRow("NOBODY") << QByteArray("NOBODY") << false << true << QByteArray("nobody");
    QTest::newRow("always") << QByteArray("always") << true << false << QByteArray("poster");
    QTest::newRow("Poster") << QByteArray("Poster") << true << false << QByteArray("poster");
    // An address also counts as a wish for copies, so always is true, but the address is written
    // and not the keyword.
    QTest::newRow("address") << QByteArray("A <a@b>") << true << false << QByteArray("A <a@b>");
    // Blanks around a keyword do not make it an address; any other word is
    // an address without domain.
    QTest::newRow("blank before keyword")
        << QByteArray(" never ") << false << true << QByteArray("nobody");
    QTest::newRow("longer word") << QByteArray("nevermore") << true << false
                                 << QByteArray("nevermore");
    QTest::newRow("empty") << QByteArray() << false << false << QByteArray();
}

void tst_AddressHeaders::mailCopiesTo()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, always);
    QFETCH(bool, never);
    QFETCH(QByteArray, written);

    MailCopiesTo h;
    h.setAlwaysCopy(); // earlier state is cleared by reading
    h.from7BitString(input);
    QCOMPARE(h.alwaysCopy(), always);
    QCOMPARE(h.neverCopy(), never);
    QCOMPARE(h.as7BitString(false), written);
    // Unlike the fields in readWrite(), this one writes its name even when it is empty, so the
    // empty row expects "Mail-Copies-To: ".
    QCOMPARE(h.as7BitString(true), "Mail-Copies-To: " + written);
    QCOMPARE(h.asUnicodeString(), QString::fromLatin1(written));
    QCOMPARE(h.isEmpty(), !always && !never);
}

// Moves one object through its states, so the order of the steps matters: each setter must undo
// what the step before it left.
void tst_AddressHeaders::mailCopiesToSetters()
{
    MailCopiesTo h;
    QVERIFY(h.isEmpty());
    QCOMPARE(h.as7BitString(true), QByteArray("Mail-Copies-To: "));

    h.from7BitString("a@b, c@d");
    QVERIFY(h.alwaysCopy());
    // Drops the two addresses as well, since a header that still had them would write them and not
    // nobody.
    h.setNeverCopy();
    QVERIFY(h.mailboxes().isEmpty());
    QVERIFY(!h.alwaysCopy());
    QVERIFY(h.neverCopy());
    QVERIFY(!h.isEmpty());
    QCOMPARE(h.as7BitString(false), QByteArray("nobody"));

    h.setAlwaysCopy();
    QVERIFY(h.alwaysCopy());
    QVERIFY(!h.neverCopy());
    // The addresses dropped before do not come back, so the keyword is written.
    QCOMPARE(h.as7BitString(false), QByteArray("poster"));
}

// Written paths have angle brackets whether or not the input had them.
void tst_AddressHeaders::returnPath_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("angle") << QByteArray("<a@b>") << QByteArray("Return-Path: <a@b>");
    QTest::newRow("bare") << QByteArray(" a@b ") << QByteArray("Return-Path: <a@b>");
    // A null path leaves the header empty, and nothing is written for it.
    QTest::newRow("null path") << QByteArray("<>") << QByteArray();
    QTest::newRow("null path with blank") << QByteArray("< >") << QByteArray();
    QTest::newRow("null path with comment") << QByteArray("(c) <(x)>") << QByteArray();
    // The name would nest angle brackets, so only the address is written.
    QTest::newRow("display name dropped")
        << QByteArray("Name <a@b>") << QByteArray("Return-Path: <a@b>");
    QTest::newRow("quoted local part")
        << QByteArray("<\"a b\"@c>") << QByteArray("Return-Path: <\"a b\"@c>");
    QTest::newRow("trailing garbage") << QByteArray("<a@b> x") << QByteArray("Return-Path: <a@b>");
}

void tst_AddressHeaders::returnPath()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);

    ReturnPath h;
    // An older path is read first, so the null path rows prove that reading clears it and does not
    // merely leave a new header empty.
    h.from7BitString("<old@x>");
    h.from7BitString(input);
    QCOMPARE(h.as7BitString(true), written);
    QCOMPARE(h.isEmpty(), written.isEmpty());

    // What is written reads back the same.
    ReturnPath back;
    back.from7BitString(h.as7BitString(false));
    QCOMPARE(back.as7BitString(true), written);
}

// Two inputs that are read with a complaint, each expected right before the parse that causes it.
void tst_AddressHeaders::returnPathMessages()
{
    DebugMessages debug;
    ReturnPath h;
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: display-name \" Name \" in Return-Path!");
    h.from7BitString("Name <a@b>");
    QTest::ignoreMessage(QtDebugMsg,
                         "Tokenizer Warning: trailing garbage after angle-addr in Return-Path!");
    h.from7BitString("<a@b> x");
    // The garbage after the bracket cost only a message; the address was kept.
    QCOMPARE(h.as7BitString(false), QByteArray("<a@b>"));
}

// Runs the tests on a QCoreApplication without a GUI. The moc file follows because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_AddressHeaders)
#include "tst_addressheaders.moc"
