/*
 * Feeds raw header bytes to the address parsers of Quelm::HeaderParsing and checks the return
 * value, the parsed result and, where it matters, the place where the cursor stops. A test usually
 * wraps its bytes in an Input, passes that cursor to a parser, which moves it forward, and
 * compares the result as text from render() or asString(). The rows pin down the accepted grammar,
 * including malformed mail that must still yield its readable addresses. The tests after
 * crlfMode() turn to input size, nesting depth and random bytes, where running time and pointer
 * bounds count as much as the parsed text.
 */
#include "addressparsing.h"
#include "addressparsing_p.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

using namespace Quelm;
using namespace Quelm::HeaderParsing;

namespace {

QString render(const Types::Mailbox &m)
{
    return m.name() + u'<' + m.addrSpec().localPart + u'|' + m.addrSpec().domain + u'>';
}

// A compact, unambiguous text of a parsed list: "name<local|domain>" for a
// mailbox, "group:{...;...}" for a group, entries joined by " / ".
QString render(const QList<Types::Address> &list)
{
    QStringList entries;
    for (const Types::Address &a : list) {
        QStringList members;
        for (const Types::Mailbox &m : a.mailboxList)
            members << render(m);
        // An entry counts as a plain mailbox only with an empty displayName and exactly one
        // mailbox. A group with one member therefore still renders as a group, "g:{<a|b>}", and a
        // group without members as "g:{}".
        if (a.displayName.isEmpty() && a.mailboxList.size() == 1)
            entries << members.first();
        else
            entries << a.displayName + QLatin1String(":{") + members.join(u';') + u'}';
    }
    return entries.join(QLatin1String(" / "));
}

// Keeps the parsed bytes alive for as long as the two pointers into them are used. The parsers
// take the cursor by reference, so after a call it tells how far they read.
struct Input
{
    // The pointers are taken from the member, not from the argument, so a temporary QByteArray can
    // be passed in. constData() does not detach, so both pointers refer to the buffer that data
    // holds.
    explicit Input(const QByteArray &bytes)
        : data(bytes), cursor(data.constData()), end(data.constData() + data.size())
    {
    }
    // What is left after the cursor.
    QByteArray rest() const { return QByteArray(cursor, end - cursor); }

    // Must stay declared before cursor and end: members are initialized in declaration order, and
    // both pointers are computed from data. Changing data later could move the buffer and leave
    // them dangling.
    QByteArray data;
    const char *cursor;
    const char *end;
};

} // namespace

// Qt Test runs the private slots as tests and pairs them by name: a slot X_data() fills the table,
// then X() runs once for each row. The class has no fields, so tests pass nothing to each other
// through it.
class tst_AddressParsing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addrSpec_data();
    void addrSpec();
    void domain_data();
    void domain();
    void angleAddr_data();
    void angleAddr();
    void sourceRouteMessage();
    void mailbox_data();
    void mailbox();
    void mailboxStoresAddressBeforeTrailingComment();
    void group_data();
    void group();
    void addressList_data();
    void addressList();
    void angleOrBareAddress_data();
    void angleOrBareAddress();
    void crlfMode();

    void longInputsScaleLinearly_data();
    void longInputsScaleLinearly();
    void megabytePhrase();
    void deepComments();
    void randomBytes();
};

void tst_AddressParsing::addrSpec_data()
{
    // The values of a row must follow in the order and type of these columns. A plain string
    // literal is stored as a QString, so the byte columns need an explicit QByteArray(...).
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("plain") << QByteArray("john.doe@example.com") << true << "john.doe"
                           << "example.com" << QByteArray();
    QTest::newRow("quoted local part") << QByteArray("\"john doe\"@host") << true << "john doe"
                                       << "host" << QByteArray();
    QTest::newRow("escaped quote") << QByteArray("\"a\\\"b\"@host") << true << "a\"b"
                                   << "host" << QByteArray();
    // Words of a local part separated only by white space are joined without it, so "john smith"
    // gives "johnsmith".
    QTest::newRow("words join") << QByteArray("john smith@domain") << true << "johnsmith"
                                << "domain" << QByteArray();
    // Comments and spaces around the words, the dots and the '@' vanish, but those after the
    // domain stay unread: the cursor stops before " (z)". parseMailbox() can thus still turn a
    // comment there into a name.
    QTest::newRow("cfws everywhere")
        << QByteArray(" (c) a (x) . b @ (y) host (z) rest") << true << "a.b"
        << "host" << QByteArray(" (z) rest");
    QTest::newRow("mixed quoted and atoms") << QByteArray("a.\"b c\".d@h") << true << "a.b c.d"
                                            << "h" << QByteArray();
    QTest::newRow("empty local part") << QByteArray("@host") << true << ""
                                      << "host" << QByteArray();
    QTest::newRow("domain literal") << QByteArray("a@[1.2.3.4]>") << true << "a"
                                    << "1.2.3.4" << QByteArray(">");
    QTest::newRow("trailing dot") << QByteArray("a@b.c.") << true << "a"
                                  << "b.c." << QByteArray();
    // A domain may end in a single dot. In "b..c" the first dot is taken as that ending, giving
    // "b.", and the second stays in the rest, so the call still succeeds.
    QTest::newRow("only one trailing dot") << QByteArray("a@b..c") << true << "a"
                                           << "b." << QByteArray(".c");
    QTest::newRow("stops at space") << QByteArray("a@b c") << true << "a"
                                    << "b" << QByteArray(" c");

    // From here on the rows are mostly failures. Their last three values only fill the columns,
    // since addrSpec() does not compare them when ok is false.
    QTest::newRow("empty") << QByteArray() << false << ""
                           << "" << QByteArray();
    QTest::newRow("blank") << QByteArray("   ") << false << ""
                           << "" << QByteArray();
    QTest::newRow("no at") << QByteArray("john") << false << ""
                           << "" << QByteArray();
    QTest::newRow("special in local part") << QByteArray("jo<hn@x") << false << ""
                                           << "" << QByteArray();
    QTest::newRow("no domain") << QByteArray("a@") << false << ""
                               << "" << QByteArray();
    QTest::newRow("bad domain") << QByteArray("a@<b>") << false << ""
                                << "" << QByteArray();
    QTest::newRow("unclosed quote") << QByteArray("\"a@b") << false << ""
                                    << "" << QByteArray();
    // Addresses in UTF-8 (RFC 6532); other 8-bit bytes read as windows-1252.
    QTest::newRow("UTF-8 address") << QByteArray("j\xc3\xb6@m\xc3\xa4"
                                                 "chine.example")
                                   << true << QStringLiteral("j\u00f6")
                                   << QStringLiteral("m\u00e4chine.example") << QByteArray();
    // The byte E9 would start a three-byte UTF-8 sequence, but '@' cannot continue it. The atom is
    // therefore not valid UTF-8 and is read as a single-byte charset, which gives U+00E9.
    QTest::newRow("8-bit atom") << QByteArray("j\xe9@x") << true << QStringLiteral("j\u00e9") << "x"
                                << QByteArray();
}

void tst_AddressParsing::addrSpec()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QByteArray, rest);

    Input in(input);
    Types::AddrSpec result;
    // Both fields start with a marker, so that a parser that wrote a partial result before failing
    // would be caught. For "a@" the local part is readable, yet it must not reach the result.
    result.localPart = QStringLiteral("old");
    result.domain = QStringLiteral("old");
    QCOMPARE(parseAddrSpec(in.cursor, in.end, result, false), ok);
    if (ok) {
        QCOMPARE(result.localPart, localPart);
        QCOMPARE(result.domain, domain);
        QCOMPARE(in.rest(), rest);
    } else {
        // Written only on success.
        QCOMPARE(result.localPart, QStringLiteral("old"));
        QCOMPARE(result.domain, QStringLiteral("old"));
    }
}

void tst_AddressParsing::domain_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("domain");

    QTest::newRow("dot-atom") << QByteArray(" (c) a.b.c") << true << "a.b.c";
    QTest::newRow("literal") << QByteArray("[1.2.3.4]") << true << "1.2.3.4";
    // An inner '[' is ordinary text as long as a ']' follows; "[1.2[" below has none and fails.
    QTest::newRow("literal with inner open") << QByteArray("[a[b]") << true << "a[b";
    QTest::newRow("literal with escape") << QByteArray("[a\\]b]") << true << "a]b";
    // Success with an empty domain: only the return value tells this case from a failure, so an
    // empty string must not be taken to mean that nothing was parsed.
    QTest::newRow("empty literal") << QByteArray("[]") << true << "";
    QTest::newRow("unclosed literal") << QByteArray("[1.2.3.4") << false << "";
    QTest::newRow("ends on inner open") << QByteArray("[1.2[") << false << "";
    QTest::newRow("empty") << QByteArray("  ") << false << "";
    // Unlike a trailing dot, which the addrSpec rows accept, a leading dot makes the domain
    // unreadable.
    QTest::newRow("leading dot") << QByteArray(".a") << false << "";
}

void tst_AddressParsing::domain()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, domain);

    Input in(input);
    QString result;
    QCOMPARE(parseDomain(in.cursor, in.end, result, false), ok);
    if (ok)
        QCOMPARE(result, domain);
}

void tst_AddressParsing::angleAddr_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("rest");

    // The expected address is the text of asString(), which puts quotes back where the local part
    // needs them. That is why the row "quoted local part" expects them here, while the addrSpec
    // rows expect the bare local part.
    QTest::newRow("plain") << QByteArray("<a@b> x") << true << "a@b" << QByteArray(" x");
    QTest::newRow("cfws inside") << QByteArray(" ( c ) < (x) a@b (y) >") << true << "a@b"
                                 << QByteArray();
    QTest::newRow("source route") << QByteArray("<@r1.example, @r2:a@b>") << true << "a@b"
                                  << QByteArray();
    // Empty places between the commas of a source route are skipped, and nothing of the route
    // appears in the result.
    QTest::newRow("route with empty members")
        << QByteArray("<,,@r1,,@r2 : a@b>") << true << "a@b" << QByteArray();
    QTest::newRow("quoted local part")
        << QByteArray("<\"a b\"@c>") << true << "\"a b\"@c" << QByteArray();

    // Stricter than parseMailbox(): "<>" and the "<a>" of a later row fail here, though the
    // mailbox rows accept both forms after a name. That leniency must stay out of
    // parseAngleAddr().
    QTest::newRow("null path") << QByteArray("<>") << false << "" << QByteArray();
    QTest::newRow("no open") << QByteArray("a@b>") << false << "" << QByteArray();
    QTest::newRow("no close") << QByteArray("<a@b") << false << "" << QByteArray();
    QTest::newRow("garbage before close") << QByteArray("<a@b c>") << false << "" << QByteArray();
    QTest::newRow("bare word") << QByteArray("<a>") << false << "" << QByteArray();
    QTest::newRow("route without colon") << QByteArray("<@r a@b>") << false << "" << QByteArray();
    QTest::newRow("route to the end") << QByteArray("<@r:") << false << "" << QByteArray();
    QTest::newRow("only open") << QByteArray("<") << false << "" << QByteArray();
}

void tst_AddressParsing::angleAddr()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(QByteArray, rest);

    Input in(input);
    Types::AddrSpec result;
    result.localPart = QStringLiteral("old");
    QCOMPARE(parseAngleAddr(in.cursor, in.end, result, false), ok);
    if (ok) {
        QCOMPARE(result.asString(), address);
        QCOMPARE(in.rest(), rest);
    } else {
        QCOMPARE(result.localPart, QStringLiteral("old"));
    }
}

void tst_AddressParsing::sourceRouteMessage()
{
    // The message is printed only while debug output of this category is on. ignoreMessage() has
    // to come before the call; it also makes the test fail if the expected message never appears,
    // so it serves as the check itself.
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: obsolete source route found! ignoring.");
    Input in("<@route:a@b>");
    Types::AddrSpec result;
    QVERIFY(parseAngleAddr(in.cursor, in.end, result, false));
    // Filter rules hold for the whole process, so they are set back to empty before later tests
    // parse further input.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(result.asString(), QStringLiteral("a@b"));
}

void tst_AddressParsing::mailbox_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("mailbox");

    QTest::newRow("bare") << QByteArray("john@x") << true << "<john|x>";
    QTest::newRow("phrase and angle")
        << QByteArray("John Doe <john@x>") << true << "John Doe<john|x>";
    QTest::newRow("quoted name with comma")
        << QByteArray("\"Doe, John\" <john@x>") << true << "Doe, John<john|x>";
    QTest::newRow("name from comment")
        << QByteArray("john@x (John Doe)") << true << "John Doe<john|x>";
    QTest::newRow("quoted comment unquoted")
        << QByteArray("john@x (\"John Doe\")") << true << "John Doe<john|x>";
    // Only the outermost parentheses are removed from a comment used as a name; inner pairs are
    // part of the text.
    QTest::newRow("nested comment kept")
        << QByteArray("john@x (a (b) c)") << true << "a (b) c<john|x>";
    QTest::newRow("angle with comment")
        << QByteArray("<john@x> (Comment)") << true << "Comment<john|x>";
    // A phrase before the angle address has priority, and the comment is a fallback for a mailbox
    // without one. A comment between phrase and '<' is dropped too, as a later row shows.
    QTest::newRow("phrase wins over comment")
        << QByteArray("Phrase <john@x> (Comment)") << true << "Phrase<john|x>";
    QTest::newRow("encoded word name")
        << QByteArray("=?UTF-8?B?w6k=?= <a@b>") << true << QStringLiteral("\u00e9<a|b>");
    QTest::newRow("8-bit name as latin-1")
        << QByteArray("J\xf6rg <a@b>") << true << QStringLiteral("J\u00f6rg<a|b>");
    // The row name tells what the encoded word carries besides its text. The control character
    // must not survive decoding, since it could make a displayed name read differently from its
    // stored order.
    QTest::newRow("bidi override dropped")
        << QByteArray("=?UTF-8?B?4oCuZXZpbA==?= <a@b>") << true << "evil<a|b>";
    // A dot inside a phrase is kept and followed by one space, whether or not the input had one:
    // "Q.Public" becomes "Q. Public", while "S. Borenstein" further down gains no second space.
    QTest::newRow("dotted phrase")
        << QByteArray("John Q.Public <a@b>") << true << "John Q. Public<a|b>";
    QTest::newRow("comment between phrase and angle")
        << QByteArray("John (x) <a@b>") << true << "John<a|b>";
    // A comment that never closes fails the whole mailbox, even though the address before it is
    // complete.
    QTest::newRow("unclosed comment after bare") << QByteArray("john@x (John") << false << "";
    QTest::newRow("unclosed comment after angle") << QByteArray("<john@x> (John") << false << "";
    QTest::newRow("phrase alone") << QByteArray("John Doe") << false << "";
    QTest::newRow("phrase then open angle") << QByteArray("John <") << false << "";
    // Bounces name an empty address; local addresses have no domain.
    QTest::newRow("empty address with name")
        << QByteArray("MAILER DAEMON <>") << true << "MAILER DAEMON<|>";
    QTest::newRow("local part in angle")
        << QByteArray("Nathaniel Borenstein <nsb>") << true << "Nathaniel Borenstein<nsb|>";
    // A single word is accepted as a local address with an empty domain. Two words, such as "John
    // Doe" or "root admin", are refused, because nothing tells which of them would be the address.
    QTest::newRow("bare local part") << QByteArray("info-metamail") << true << "<info-metamail|>";
    QTest::newRow("bare local part, comment")
        << QByteArray("root (Admin)") << true << "Admin<root|>";
    QTest::newRow("initial in the name") << QByteArray("Nathaniel S. Borenstein <nsb@example.com>")
                                         << true << "Nathaniel S. Borenstein<nsb|example.com>";
    // The literal is split after \xa4 because a hex escape takes in as many hex digits as follow,
    // and the 'c' of "chine" is one.
    QTest::newRow("UTF-8 mailbox")
        << QByteArray("J\xc3\xb6hn <j\xc3\xb6@m\xc3\xa4"
                      "chine.example>")
        << true << QStringLiteral("J\u00f6hn<j\u00f6|m\u00e4chine.example>");
    QTest::newRow("UTF-8 name") << QByteArray("J\xc3\xb6rg <j@x.de>") << true
                                << QStringLiteral("J\u00f6rg<j|x.de>");
    // The colon stays in the local part and the ';' before '>' is dropped, so the text is read as
    // one mailbox and not as a group.
    QTest::newRow("group in brackets") << QByteArray("<Undisclosed-Recipient:@mailman.example;>")
                                       << true << "<Undisclosed-Recipient:|mailman.example>";
    // The quotes inside the first word are removed and its whole text, '@' included, becomes the
    // local part. The second quoted string then serves as the name.
    QTest::newRow("VMS address and name")
        << QByteArray("IN%\"OS2-L@HEARN.example\"  \"Multiple recipients\"") << true
        << "Multiple recipients<IN%OS2-L@HEARN.example|>";
    QTest::newRow("words after a local address") << QByteArray("root admin") << false << "";
    // Group syntax is not a mailbox: the colon must make parseMailbox() fail rather than return
    // "group" as a local address.
    QTest::newRow("bare words then colon") << QByteArray("group: a@b;") << false << "";
    QTest::newRow("local part then junk") << QByteArray("a b, c") << false << "";
    QTest::newRow("empty") << QByteArray(" ") << false << "";
}

void tst_AddressParsing::mailbox()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, mailbox);

    Input in(input);
    Types::Mailbox result;
    QCOMPARE(parseMailbox(in.cursor, in.end, result, false), ok);
    if (ok) {
        QCOMPARE(render(result), mailbox);
        QVERIFY(in.cursor <= in.end);
    }
}

// On failure parseMailbox() may leave a partly filled result, unlike parseAddrSpec(). The address
// is stored before the trailing comment is read, so a caller has to go by the return value and not
// by whether the mailbox has an address.
void tst_AddressParsing::mailboxStoresAddressBeforeTrailingComment()
{
    Input in("john@x (unclosed");
    Types::Mailbox result;
    QVERIFY(!parseMailbox(in.cursor, in.end, result, false));
    QCOMPARE(result.address(), QByteArray("john@x"));
}

void tst_AddressParsing::group_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("rest");

    // The ';' that ends the group is consumed, but what follows it is not, not even the space.
    QTest::newRow("two members") << QByteArray("team: a@b, C <c@d>; x") << true
                                 << "team:{<a|b>;C<c|d>}" << QByteArray(" x");
    QTest::newRow("empty group") << QByteArray("undisclosed-recipients:;") << true
                                 << "undisclosed-recipients:{}" << QByteArray();
    QTest::newRow("empty members skipped")
        << QByteArray("g: ,, a@b ,, ;") << true << "g:{<a|b>}" << QByteArray();
    // White space is enough to separate two members, as it is in an address list.
    QTest::newRow("missing comma")
        << QByteArray("g: a@b c@d;") << true << "g:{<a|b>;<c|d>}" << QByteArray();
    QTest::newRow("quoted name") << QByteArray("\"My Team\" (c) : a@b;") << true
                                 << "My Team:{<a|b>}" << QByteArray();
    QTest::newRow("bidi override dropped")
        << QByteArray("=?UTF-8?B?4oCtdGVhbQ==?=: a@b;") << true << "team:{<a|b>}" << QByteArray();

    // The end of input closes a group: its members are kept.
    QTest::newRow("no semicolon") << QByteArray("g: a@b") << true << "g:{<a|b>}" << QByteArray();
    QTest::newRow("no semicolon after comma")
        << QByteArray("g: a@b,") << true << "g:{<a|b>}" << QByteArray();
    QTest::newRow("name and colon only") << QByteArray("undisclosed-recipients:") << true
                                         << "undisclosed-recipients:{}" << QByteArray();
    QTest::newRow("no colon") << QByteArray("g a@b;") << false << "" << QByteArray();
    QTest::newRow("no name") << QByteArray(": a@b;") << false << "" << QByteArray();
    // One unreadable member fails the whole group here. Skipping bad members is the work of
    // parseAddressList(), whose rows below show it.
    QTest::newRow("bad member") << QByteArray("g: <a;") << false << "" << QByteArray();
}

void tst_AddressParsing::group()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, group);
    QFETCH(QByteArray, rest);

    Input in(input);
    Types::Address result;
    QCOMPARE(parseGroup(in.cursor, in.end, result, false), ok);
    if (ok) {
        // The braces make a list of one entry, which selects the list overload of render(). A
        // group with a single member still shows its name, because displayName is not empty.
        QCOMPARE(render({ result }), group);
        QCOMPARE(in.rest(), rest);
    }
}

void tst_AddressParsing::addressList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("list"); // also what is kept after a failure

    QTest::newRow("empty") << QByteArray() << true << "";
    QTest::newRow("blank") << QByteArray(" \t\n (comment) ") << true << "";
    QTest::newRow("one") << QByteArray("a@b") << true << "<a|b>";
    QTest::newRow("empty members") << QByteArray("a@b, , c@d") << true << "<a|b> / <c|d>";
    // Both ',' and ';' count as separators between entries, and runs of them add no empty entries.
    QTest::newRow("stray separators") << QByteArray(";, a@b ;,; c@d,;") << true << "<a|b> / <c|d>";
    QTest::newRow("white space only between") << QByteArray("a@b c@d") << true << "<a|b> / <c|d>";
    QTest::newRow("group then mailbox")
        << QByteArray("team: a@b;, c@d") << true << "team:{<a|b>} / <c|d>";
    QTest::newRow("named and quoted")
        << QByteArray("Joe <a@b>, \"x, y\" <c@d>") << true << "Joe<a|b> / x, y<c|d>";
    QTest::newRow("comment names") << QByteArray("a@b (A), c@d (C)") << true << "A<a|b> / C<c|d>";
    QTest::newRow("folded") << QByteArray("a@b,\n c@d") << true << "<a|b> / <c|d>";

    QTest::newRow("group without semicolon") << QByteArray("g: a@b") << true << "g:{<a|b>}";
    QTest::newRow("local address kept")
        << QByteArray("ietf-822@dimacs.rutgers.edu, info-metamail") << true
        << "<ietf-822|dimacs.rutgers.edu> / <info-metamail|>";
    // An empty address is kept only for the sake of its name. The second "<>" has none and
    // disappears without making the list fail.
    QTest::newRow("empty address alone dropped")
        << QByteArray("MAILER DAEMON <>, <>") << true << "MAILER DAEMON<|>";

    // A member that cannot be read costs only itself.
    QTest::newRow("garbage") << QByteArray("a@b, not an address") << false << "<a|b>";
    // False means that at least one member was lost, not that the list is useless: the members
    // before and after the bad one are both kept.
    QTest::newRow("garbage between")
        << QByteArray("a@b, not an address, c@d") << false << "<a|b> / <c|d>";
    QTest::newRow("garbage first") << QByteArray("<<<, c@d (C)") << false << "C<c|d>";
    // A comma inside a closed quoted string does not end the bad member. Skipping goes on to the
    // comma after "w", so "z" is not taken for an entry of its own.
    QTest::newRow("quoted comma in garbage") << QByteArray("x \"y, z\" w, c@d") << false << "<c|d>";
    // The quote never closes, so it cannot protect the commas behind it. The bad member ends at
    // the next comma: "c@d" is lost with it, but "e@f" is read. The next row shows the same for an
    // unclosed comment.
    QTest::newRow("unclosed quote")
        << QByteArray("a@b, \"x <c@d>, e@f") << false << "<a|b> / <e|f>";
    QTest::newRow("unclosed comment")
        << QByteArray("a@b, (x <c@d>, e@f") << false << "<a|b> / <e|f>";
    QTest::newRow("stray close") << QByteArray("a@b >") << false << "<a|b>";
    // After a failure each member is read within its own commas. Group "g" is thus cut off after
    // "c@d", and "e@f;" becomes a separate mailbox; read from the start without garbage, both
    // would belong to the group.
    QTest::newRow("members after garbage read alone")
        << QByteArray("<x, g: c@d, e@f;") << false << "g:{<c|d>} / <e|f>";
}

void tst_AddressParsing::addressList()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, list);

    Input in(input);
    QList<Types::Address> result;
    QCOMPARE(parseAddressList(in.cursor, in.end, result, false), ok);
    // Compared on failure as well, because the kept entries are part of the contract.
    QCOMPARE(render(result), list);
    if (ok)
        QVERIFY(in.cursor == in.end);

    // parseAddress reads the first entry alone.
    if (ok && !result.isEmpty()) {
        Input first(input);
        Types::Address address;
        // Shows whether parseAddress() resets the name. If it did not, a first entry "a@b" would
        // render as "stale:{<a|b>}" instead of "<a|b>".
        address.displayName = QStringLiteral("stale");
        // Steps over leading separators, so that parseAddress() starts at the entry itself. For
        // ";, a@b" the loop stops at the space, which the parser may skip on its own.
        while (first.cursor != first.end && (*first.cursor == ';' || *first.cursor == ','))
            ++first.cursor;
        QVERIFY(parseAddress(first.cursor, first.end, address, false));
        QCOMPARE(render({ address }), render({ result.first() }));
    }
}

void tst_AddressParsing::angleOrBareAddress_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");

    // Takes the complete bytes and no cursor, so a caller cannot see where reading stopped; words
    // after the address are simply ignored. A name before the address makes it fail, though.
    QTest::newRow("angle") << QByteArray("<a@b> trailing words") << true << "a@b";
    QTest::newRow("bare with words after") << QByteArray("a@b more words") << true << "a@b";
    QTest::newRow("bare word") << QByteArray("word") << false << "";
    QTest::newRow("phrase and angle") << QByteArray("Name <a@b>") << false << "";
}

void tst_AddressParsing::angleOrBareAddress()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    Types::AddrSpec result;
    QCOMPARE(parseAngleOrBareAddress(input, result), ok);
    // Checked on failure too: the fresh result must still give an empty string.
    QCOMPARE(result.asString(), address);
}

void tst_AddressParsing::crlfMode()
{
    // A bare LF inside a quoted name unfolds only with LF line ends.
    const QByteArray input("\"a\n b\" <x@y>");
    Input lf(input);
    Types::Mailbox m;
    QVERIFY(parseMailbox(lf.cursor, lf.end, m, false));
    QCOMPARE(m.name(), QStringLiteral("a b"));
    Input crlf(input);
    // Reuses m on purpose or not, the second call must replace the first name. With CR LF line
    // ends a lone LF is plain text, so the line break stays in the name.
    QVERIFY(parseMailbox(crlf.cursor, crlf.end, m, true));
    QCOMPARE(m.name(), QStringLiteral("a\n b"));
}

// Each unit containing an '@' adds exactly one readable mailbox, which the count in the test
// relies on. The last column is the expected return value for the large input.
void tst_AddressParsing::longInputsScaleLinearly_data()
{
    QTest::addColumn<QByteArray>("unit"); // repeated to build the input
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<bool>("complete");

    QTest::newRow("mailboxes") << QByteArray("Some One <some.one@example.com>, ") << QByteArray()
                               << QByteArray() << true;
    QTest::newRow("bare with comments")
        << QByteArray("a@b.c (A B), ") << QByteArray() << QByteArray() << true;
    QTest::newRow("no separators") << QByteArray("a@b.c ") << QByteArray() << QByteArray() << true;
    // Puts the repeated members into one single entry, so growth of a mailbox list is measured as
    // well as growth of the address list.
    QTest::newRow("group members")
        << QByteArray("x@y, ") << QByteArray("big group: ") << QByteArray(";") << true;
    QTest::newRow("separators only") << QByteArray(", ; ") << QByteArray() << QByteArray() << true;
    // Members that cannot be read between readable ones: each is skipped
    // within its own bounds, also when a quote or comment never closes.
    QTest::newRow("unreadable members")
        << QByteArray("a@b, <x, ") << QByteArray() << QByteArray() << false;
    QTest::newRow("unclosed comments")
        << QByteArray("a@b, (x, ") << QByteArray() << QByteArray() << false;
    QTest::newRow("unclosed literals")
        << QByteArray("a@b, [x, ") << QByteArray() << QByteArray() << false;
    // The quote opens at the very start and nothing closes it. Looking for its end again at each
    // member would read the remaining input every time, which is quadratic work.
    QTest::newRow("unclosed quote first")
        << QByteArray("a@b, ") << QByteArray("\"x, ") << QByteArray() << false;
}

// Compares the times for 12500 and 100000 units. The limit of 32 lies between the two growth
// rates: if the small input takes 10 ms, linear work needs about 80 ms and passes under 320 ms,
// while quadratic work needs about 640 ms and fails.
void tst_AddressParsing::longInputsScaleLinearly()
{
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, suffix);
    QFETCH(bool, complete);

    const int large = 100000;
    const auto build = [&](int n) { return prefix + unit.repeated(n) + suffix; };
    const QByteArray small = build(large / 8);
    const QByteArray big = build(large);

    QList<Types::Address> result;
    bool ok = false;
    const auto timeOnce = [&](const QByteArray &input) {
        // Cleared before the timer starts, so freeing the entries of the previous call is not
        // measured.
        result.clear();
        QElapsedTimer timer;
        timer.start();
        const char *cursor = input.constData();
        ok = parseAddressList(cursor, cursor + input.size(), result, false);
        return timer.nsecsElapsed();
    };
    // The best of five rounds each, interleaved, so that a busy machine
    // slows both sizes alike.
    qint64 smallTime = std::numeric_limits<qint64>::max();
    qint64 bigTime = smallTime;
    for (int round = 0; round < 5; ++round) {
        // The small input goes first in each round, which leaves ok and result holding the outcome
        // of the big one. The checks after the loop depend on that order.
        smallTime = std::min(smallTime, timeOnce(small));
        bigTime = std::min(bigTime, timeOnce(big));
    }
    QCOMPARE(ok, complete);
    // Sums the members of each entry rather than counting entries, so that the one big group and
    // the plain lists are held to the same number.
    qsizetype mailboxes = 0;
    for (const Types::Address &a : std::as_const(result))
        mailboxes += a.mailboxList.size();
    QCOMPARE(mailboxes, qsizetype(unit.contains('@') ? large : 0));
    // Linear work takes about eight times as long for eight times the input,
    // quadratic work sixty-four times.
    QVERIFY2(
        bigTime < 32 * smallTime,
        qPrintable(QStringLiteral("%1 ns for 1/8, %2 ns for all").arg(smallTime).arg(bigTime)));
}

void tst_AddressParsing::megabytePhrase()
{
    const int words = 1 << 19; // "w " is two bytes: a megabyte of phrase
    const QByteArray atoms = QByteArray("w ").repeated(words) + "<a@b>";
    Input in(atoms);
    Types::Mailbox m;
    QVERIFY(parseMailbox(in.cursor, in.end, m, false));
    // There are 524288 letters with one space between neighbours, and the space before '<' is
    // dropped: 2 * 524288 - 1 = 1048575 characters.
    QCOMPARE(m.name().size(), 2 * words - 1);
    QCOMPARE(m.address(), QByteArray("a@b"));

    const QByteArray quoted = '"' + QByteArray("x").repeated(1 << 20) + "\" <a@b>";
    Input q(quoted);
    QVERIFY(parseMailbox(q.cursor, q.end, m, false));
    QCOMPARE(m.name().size(), 1 << 20);

    // Without an address the same phrase is rejected by every alternative.
    const QByteArray noAddress = QByteArray("w ").repeated(words);
    // It takes more than one word for this to fail, since a lone "w" would be accepted as a local
    // address.
    Input n(noAddress);
    QList<Types::Address> list;
    QVERIFY(!parseAddressList(n.cursor, n.end, list, false));
    QVERIFY(list.isEmpty());
}

void tst_AddressParsing::deepComments()
{
    // Deep enough that a parser using one stack frame per nesting level would risk running out of
    // stack.
    const int depth = 100000;
    const QByteArray nested = QByteArray(depth, '(') + 'x' + QByteArray(depth, ')');

    // As a name after a bare address: inner parentheses are kept.
    Input named("a@b " + nested);
    Types::Mailbox m;
    QVERIFY(parseMailbox(named.cursor, named.end, m, false));
    // The outer pair is removed, which leaves 99999 '(' plus 'x' plus 99999 ')', or 199999
    // characters.
    QCOMPARE(m.name().size(), 2 * (depth - 1) + 1);
    QVERIFY(m.name().startsWith(u'(') && m.name().endsWith(u')'));

    // As white space between addresses and inside the pieces.
    const QByteArray list = "a@b, " + nested + " c" + nested + "@" + nested + "d, " + nested;
    Input between(list);
    QList<Types::Address> result;
    // The comment after the last comma adds no entry and does not make the list fail, and the one
    // between "c" and '@' does not become a name.
    QVERIFY(parseAddressList(between.cursor, between.end, result, false));
    QCOMPARE(render(result), QStringLiteral("<a|b> / <c|d>"));

    // Unclosed: the list fails, and nothing is read past the first address.
    const QByteArray open = "a@b, c@d " + QByteArray(depth, '(') + 'x';
    Input unclosed(open);
    // Emptied so that the check below sees only the entries of this call. "c@d" must be missing
    // from them: parseMailbox() stores the address before it meets the unclosed comment, but the
    // failed member is not added.
    result.clear();
    QVERIFY(!parseAddressList(unclosed.cursor, unclosed.end, result, false));
    QCOMPARE(render(result), QStringLiteral("<a|b>"));
}

void tst_AddressParsing::randomBytes()
{
    // Bytes weighted towards the ones the grammar cares about.
    static const char alphabet[] = "ab.@<>()[]\"\\,;: \t\r\n=?\x80\xff";
    // The fixed seed gives the same inputs on each run, so a failing one can be reproduced.
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        // The length runs from 0 to 63, so empty input occurs too. The buffer starts uninitialized
        // and is filled completely by the loop below.
        QByteArray input(int(rng.bounded(64)), Qt::Uninitialized);
        for (char &c : input) {
            // One byte in four may have any value, NUL included; the others come from the
            // alphabet. The "- 1" keeps the terminating NUL of the literal out of that choice.
            c = rng.bounded(4) == 0 ? char(rng.bounded(256))
                                    : alphabet[rng.bounded(int(sizeof(alphabet) - 1))];
        }
        // Taken only after the bytes are written, because the writing loop may detach the array
        // and move its buffer.
        const char *begin = input.constData();
        const char *end = begin + input.size();
        // Starts each parser at the beginning of the same input and checks only that its cursor
        // stays within the bytes. Whether the parse succeeds does not matter here. On failure the
        // input is printed percent-encoded, so unprintable bytes can be read.
        const auto check = [&](auto parser) {
            const char *cursor = begin;
            parser(cursor);
            QVERIFY2(cursor >= begin && cursor <= end, input.toPercentEncoding().constData());
        };

        // These results are shared by the rounds, so the parsers also meet objects that still hold
        // values from earlier calls.
        Types::AddrSpec addrSpec;
        Types::Mailbox mailbox;
        Types::Address address;
        QList<Types::Address> list;
        QString text;
        check([&](const char *&c) { parseAddrSpec(c, end, addrSpec, false); });
        // Some of the calls pass true for CR LF line ends and the others false, so both modes meet
        // stray CR and LF bytes.
        check([&](const char *&c) { parseDomain(c, end, text, true); });
        check([&](const char *&c) { parseObsRoute(c, end, false); });
        check([&](const char *&c) { parseAngleAddr(c, end, addrSpec, true); });
        check([&](const char *&c) { parseMailbox(c, end, mailbox, false); });
        check([&](const char *&c) { parseGroup(c, end, address, false); });
        check([&](const char *&c) { parseAddress(c, end, address, true); });
        check([&](const char *&c) {
            // A successful list either consumed everything or stopped
            // on nothing but the end.
            if (parseAddressList(c, end, list, false))
                QVERIFY(c == end);
        });
    }
}

// Supplies a main() without a GUI application, so no display is needed. The moc file is included
// after it because the Q_OBJECT class lives in this source file, and the generated code needs its
// definition first.
QTEST_GUILESS_MAIN(tst_AddressParsing)
#include "tst_addressparsing.moc"
