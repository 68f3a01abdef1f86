/*
 * Checks how Mailbox and its AddrSpec write addresses and names as text and how they read them
 * back. Most checks come in pairs: Qt Test calls the slot ending in _data to fill a table, then
 * runs the slot of the same name once for each row. Two small helpers build the values from plain
 * parts, so the expected strings show the writing side alone. Later slots cover the reading side,
 * and the round trip joins both: what as7BitString writes, from7BitString must turn back into the
 * same parts.
 */
#include "mailbox.h"

#include <QTest>

using namespace Quelm;
using Types::AddrSpec;
using Types::Mailbox;

// Qt Test finds the slots through the meta-object, so a new check has to be declared here as a
// private slot. A table slot is matched by name alone: lists_data feeds lists.
class tst_Mailbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addrSpecAsString_data();
    void addrSpecAsString();
    void addrSpecPretty();
    void setNameDropsBidiOverrides();
    void hasAddress_data();
    void hasAddress();
    void as7BitString_data();
    void as7BitString();
    void prettyAddress_data();
    void prettyAddress();
    void setAddressFromBytes_data();
    void setAddressFromBytes();
    void setNameFrom7Bit();
    void fromStrings();
    void lists_data();
    void lists();
    void lineBreaksInNames();
    void wireFormRoundTrip_data();
    void wireFormRoundTrip();
};

// The parts are assigned as they stand, without parsing or quoting, so a quote or backslash in an
// argument is a character of the value itself.
static AddrSpec addrSpec(const QString &localPart, const QString &domain)
{
    AddrSpec a;
    a.localPart = localPart;
    a.domain = domain;
    return a;
}

void tst_Mailbox::addrSpecAsString_data()
{
    // Columns have to exist before the first row, and each row streams its values in this order. A
    // plain literal fills a QString column; a QByteArray column needs an explicit QByteArray.
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "john.doe"
                           << "host"
                           << "john.doe@host";
    QTest::newRow("space quotes") << "john doe"
                                  << "host"
                                  << "\"john doe\"@host";
    // The value a" b needs quotes for its space as well as its quote, and the inner quote then
    // gets a backslash: "a\" b"@host.
    QTest::newRow("quote escaped") << "a\" b"
                                   << "host"
                                   << "\"a\\\" b\"@host";
    QTest::newRow("backslash escaped") << "a\\b"
                                       << "host"
                                       << "\"a\\\\b\"@host";
    QTest::newRow("special quotes") << "a,b"
                                    << "host"
                                    << "\"a,b\"@host";
    // The letter beyond ASCII forces quotes but is itself written unchanged, not encoded.
    QTest::newRow("non-ascii quotes")
        << QStringLiteral("j\u00f6rg") << "host" << QStringLiteral("\"j\u00f6rg\"@host");
    // Dots at the start, at the end or in a row are no valid dot-atom, yet they alone do not bring
    // quotes.
    QTest::newRow("dots never quote") << ".a..b."
                                      << "host"
                                      << ".a..b.@host";
    // The @ depends on the domain, not on the local part: without a local part it stays, without a
    // domain it goes.
    QTest::newRow("empty local part") << ""
                                      << "host"
                                      << "@host";
    QTest::newRow("no domain") << "john"
                               << ""
                               << "john";
    QTest::newRow("both empty") << ""
                                << ""
                                << "";
    QTest::newRow("literal domain kept") << "a"
                                         << "1.2.3.4"
                                         << "a@1.2.3.4";
    // Digits and dots stay bare in the row above; the colons here are what brings the brackets.
    QTest::newRow("literal domain bracketed") << "a"
                                              << "IPv6:::1"
                                              << "a@[IPv6:::1]";
    // Inside the brackets, ], [ and the backslash each get a backslash while the space stays:
    // x]y\[ z becomes [x\]y\\\[ z].
    QTest::newRow("literal domain escaped") << "a"
                                            << "x]y\\[ z"
                                            << "a@[x\\]y\\\\\\[ z]";
    // CR and LF are replaced one for one, so CR LF gives two spaces. Those spaces then call for
    // quotes in the local part and for brackets in the domain.
    QTest::newRow("line breaks as spaces") << "a\r\nb"
                                           << "h\nx"
                                           << "\"a  b\"@[h x]";
}

void tst_Mailbox::addrSpecAsString()
{
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QString, expected);
    const AddrSpec a = addrSpec(localPart, domain);
    QCOMPARE(a.asString(), expected);
    // One filled part is enough to make the address non-empty, which the rows with only a local
    // part or only a domain confirm.
    QCOMPARE(a.isEmpty(), localPart.isEmpty() && domain.isEmpty());
}

// The pretty form decodes an internationalized domain for display, while asString keeps the ASCII
// spelling that goes on the wire.
void tst_Mailbox::addrSpecPretty()
{
    const AddrSpec ace = addrSpec(QStringLiteral("info"), QStringLiteral("xn--mnchen-3ya.de"));
    QCOMPARE(ace.asString(), QStringLiteral("info@xn--mnchen-3ya.de"));
    QCOMPARE(ace.asPrettyString(), QStringLiteral("info@m\u00fcnchen.de"));
    // Only the lower-case ACE prefix marks a domain for conversion.
    const AddrSpec upper = addrSpec(QStringLiteral("info"), QStringLiteral("XN--mnchen-3ya.de"));
    QCOMPARE(upper.asPrettyString(), upper.asString());
    // Decoding the domain does not switch off the quoting of the local part.
    QCOMPARE(addrSpec(QStringLiteral("a b"), QStringLiteral("xn--mnchen-3ya.de")).asPrettyString(),
             QStringLiteral("\"a b\"@m\u00fcnchen.de"));
}

void tst_Mailbox::setNameDropsBidiOverrides()
{
    Mailbox m;
    QVERIFY(!m.hasName());
    // Of the six direction marks in this name, the four that open an embedding or override
    // (U+202A, U+202B, U+202D, U+202E) are taken out, wherever they stand.
    m.setName(QStringLiteral("\u202Eevil\u202A\u202B\u202Dname\u202C\u200F"));
    // U+202C and U+200F are not among the removed characters.
    QCOMPARE(m.name(), QStringLiteral("evilname\u202C\u200F"));
    QVERIFY(m.hasName());
    // The name is filtered before it is stored, so one made up of removed characters alone counts
    // as no name.
    m.setName(QStringLiteral("\u202E"));
    QVERIFY(!m.hasName());
}

void tst_Mailbox::hasAddress_data()
{
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("full") << "a"
                          << "b" << QByteArray("a@b");
    // Half an address still counts as one: hasAddress is false just for the row where both parts
    // are empty.
    QTest::newRow("local only") << "a"
                                << "" << QByteArray("a");
    QTest::newRow("domain only") << ""
                                 << "b" << QByteArray("@b");
    QTest::newRow("none") << ""
                          << "" << QByteArray();
    // Written in UTF-8 (RFC 6532), so it reads back the same.
    QTest::newRow("beyond latin-1")
        << QStringLiteral("\u4e2d") << "b" << QByteArray("\"\xe4\xb8\xad\"@b");
}

void tst_Mailbox::hasAddress()
{
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QByteArray, address);
    Mailbox m;
    m.setAddress(addrSpec(localPart, domain));
    // The expected answer is derived from the address column, so an empty value there stands for
    // no address.
    QCOMPARE(m.hasAddress(), !address.isEmpty());
    QCOMPARE(m.address(), address);
    // The parts come back without the quotes that address adds: the quoted non-ASCII row must
    // return the bare character.
    QCOMPARE(m.addrSpec().localPart, localPart);
    QCOMPARE(m.addrSpec().domain, domain);
    // Copies are independent values.
    Mailbox copy = m;
    copy.setAddress(addrSpec(QStringLiteral("x"), QStringLiteral("y")));
    QCOMPARE(m.address(), address);
}

// The name goes through setName and its filter, so a table name holding an override character
// would not come back unchanged.
static Mailbox mailbox(const QString &name, const QString &localPart, const QString &domain)
{
    Mailbox m;
    m.setName(name);
    m.setAddress(addrSpec(localPart, domain));
    return m;
}

void tst_Mailbox::as7BitString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expected");

    // Without a name the address stands alone, with no angle brackets.
    QTest::newRow("address only") << ""
                                  << "john" << QByteArray("utf-8") << QByteArray("john@host");
    QTest::newRow("plain name") << "John Doe"
                                << "john" << QByteArray("utf-8")
                                << QByteArray("John Doe <john@host>");
    QTest::newRow("name with comma quoted")
        << "Doe, John"
        << "john" << QByteArray("utf-8") << QByteArray("\"Doe, John\" <john@host>");
    // The value is a "b" (c). Its quotes and parentheses are specials, so the whole name is quoted
    // and just the inner quotes are escaped.
    QTest::newRow("quote in name escaped")
        << "a \"b\" (c)"
        << "john" << QByteArray("utf-8") << QByteArray("\"a \\\"b\\\" (c)\" <john@host>");
    QTest::newRow("backslash is a special")
        << "a\\b"
        << "john" << QByteArray("utf-8") << QByteArray("\"a\\\\b\" <john@host>");
    QTest::newRow("non-ascii name") << QStringLiteral("M\u00fcller") << "m" << QByteArray("utf-8")
                                    << QByteArray("=?utf-8?B?TcO8bGxlcg==?= <m@host>");
    // Encoding works word by word: "Müller," is encoded with its comma, and the ASCII word Hans
    // stays readable. The comma is hidden in the encoded word, so no quotes are needed. The
    // charset keeps the spelling the caller gave, here in capitals.
    QTest::newRow("specials inside encoded word")
        << QStringLiteral("M\u00fcller, Hans") << "m" << QByteArray("UTF-8")
        << QByteArray("=?UTF-8?B?TcO8bGxlciw=?= Hans <m@host>");
    QTest::newRow("quoted local part")
        << ""
        << "a b" << QByteArray("utf-8") << QByteArray("\"a b\"@host");
}

void tst_Mailbox::as7BitString()
{
    QFETCH(QString, name);
    QFETCH(QString, localPart);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expected);
    QCOMPARE(mailbox(name, localPart, QStringLiteral("host")).as7BitString(charset), expected);
}

void tst_Mailbox::prettyAddress_data()
{
    QTest::addColumn<QString>("name");
    // The enum travels through the table as an int, which needs no metatype of its own, and is
    // cast back before the call.
    QTest::addColumn<int>("quoting");
    QTest::addColumn<QString>("expected");

    // Even AlwaysQuote adds nothing when there is no name to quote.
    QTest::newRow("no name") << "" << int(Mailbox::AlwaysQuote) << "j@h";
    QTest::newRow("no quoting") << "Doe, John" << int(Mailbox::NoQuoting) << "Doe, John <j@h>";
    QTest::newRow("quote if needed")
        << "Doe, John" << int(Mailbox::QuoteIfNeeded) << "\"Doe, John\" <j@h>";
    QTest::newRow("not needed") << "John Doe" << int(Mailbox::QuoteIfNeeded) << "John Doe <j@h>";
    QTest::newRow("always") << "John Doe" << int(Mailbox::AlwaysQuote) << "\"John Doe\" <j@h>";
    QTest::newRow("non-ascii is no special")
        << QStringLiteral("J\u00f6rg") << int(Mailbox::QuoteIfNeeded)
        << QStringLiteral("J\u00f6rg <j@h>");
}

void tst_Mailbox::prettyAddress()
{
    QFETCH(QString, name);
    QFETCH(int, quoting);
    QFETCH(QString, expected);
    const Mailbox m = mailbox(name, QStringLiteral("j"), QStringLiteral("h"));
    QCOMPARE(m.prettyAddress(Mailbox::Quoting(quoting)), expected);

    // A name without an address is shown alone.
    Mailbox nameOnly;
    nameOnly.setName(QStringLiteral("Team"));
    QCOMPARE(nameOnly.prettyAddress(), QStringLiteral("Team"));
    // The wire form keeps empty angle brackets after the name. Reading it back must then give a
    // name and no address, rather than take Team for an address.
    QCOMPARE(nameOnly.as7BitString("utf-8"), QByteArray("Team <>"));
    Mailbox reread;
    reread.from7BitString(nameOnly.as7BitString("utf-8"));
    QCOMPARE(reread.name(), QStringLiteral("Team"));
    QVERIFY(!reread.hasAddress());
}

void tst_Mailbox::setAddressFromBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("address"); // empty: rejected

    QTest::newRow("angle") << QByteArray("<a@b>") << QByteArray("a@b");
    QTest::newRow("bare") << QByteArray("a@b") << QByteArray("a@b");
    QTest::newRow("words after are ignored") << QByteArray("a@b more words") << QByteArray("a@b");
    // An old source route before the colon is dropped and the address after it is kept.
    QTest::newRow("route") << QByteArray("<@r:a@b>") << QByteArray("a@b");
    // A word without @ is refused here, although an AddrSpec may hold a local part alone and a
    // list keeps such a member.
    QTest::newRow("bare word") << QByteArray("word") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_Mailbox::setAddressFromBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, address);
    // The mailbox starts with an address, so a refused input can be seen to leave the old one in
    // place.
    Mailbox m = mailbox(QString(), QStringLiteral("old"), QStringLiteral("host"));
    if (address.isEmpty()) {
        // The expected warning has to be announced before the call and must match exactly, input
        // included. If it does not appear, the check fails.
        const QByteArray warning = "\"" + input
            + "\" is not an e-mail address (expected name@domain, optionally in angle brackets)";
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    }
    QCOMPARE(m.setAddress(input), !address.isEmpty());
    QCOMPARE(m.address(), address.isEmpty() ? QByteArray("old@host") : address);
}

void tst_Mailbox::setNameFrom7Bit()
{
    Mailbox m;
    // Two charsets meet in one name: the encoded word states its own, and the raw byte E9 is read
    // in the charset passed as second argument, giving é.
    m.setNameFrom7Bit("=?utf-8?q?J=C3=B6rg?= \xe9", "ISO-8859-1");
    QCOMPARE(m.name(), QStringLiteral("J\u00f6rg \u00e9"));
    m.setNameFrom7Bit("=?utf-8?b?4oCuZXZpbA==?=", "utf-8");
    QCOMPARE(m.name(), QStringLiteral("evil"));
}

void tst_Mailbox::fromStrings()
{
    // One object is read into three times, so the last check relies on the address left by the
    // read before it.
    Mailbox m;
    m.from7BitString("\"Doe, John\" <john@host>");
    QCOMPARE(m.name(), QStringLiteral("Doe, John"));
    QCOMPARE(m.address(), QByteArray("john@host"));

    m.fromUnicodeString(QStringLiteral("J\u00f6rg M\u00fcller <j@host>"));
    QCOMPARE(m.name(), QStringLiteral("J\u00f6rg M\u00fcller"));
    QCOMPARE(m.address(), QByteArray("j@host"));

    // A failed read stores nothing new.
    m.from7BitString("no address here");
    QCOMPARE(m.address(), QByteArray("j@host"));
}

void tst_Mailbox::lists_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("unicode"); // listToUnicodeString of what was read

    // A group is flattened: its members join the list in order, and the group name team is
    // dropped.
    QTest::newRow("group and mailbox")
        << QByteArray("team: a@b, B <c@d>;, e@f") << "a@b, B <c@d>, e@f";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("local address kept") << QByteArray("a@b, broken") << "a@b, broken";
    // The member with the unclosed bracket is lost, but reading picks up again after the next
    // comma, so c@d survives.
    QTest::newRow("unreadable member skipped") << QByteArray("a@b, <broken, c@d") << "a@b, c@d";
    // A comment after a bare address serves as its name. The list is written without quotes, so a
    // comma inside a name looks like the one between two members.
    QTest::newRow("comment name") << QByteArray("a@b (Name, with comma)")
                                  << "Name, with comma <a@b>";
}

void tst_Mailbox::lists()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, unicode);
    const QList<Mailbox> list = Mailbox::listFrom7BitString(input);
    QCOMPARE(Mailbox::listToUnicodeString(list), unicode);
    // The Unicode reader has to give the same result as the 7-bit one. The inputs are ASCII, so
    // fromLatin1 changes nothing.
    QCOMPARE(
        Mailbox::listToUnicodeString(Mailbox::listFromUnicodeString(QString::fromLatin1(input))),
        unicode);
}

void tst_Mailbox::wireFormRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");

    QTest::newRow("plain") << "John"
                           << "j"
                           << "h.example";
    QTest::newRow("specials") << "Doe, John (\"JD\") <x>"
                              << "j"
                              << "h";
    // The name ends in a backslash. Written without doubling, it would escape the closing quote
    // and the rest would be read as part of the name.
    QTest::newRow("backslashes") << "a\\b\\"
                                 << "c\\d\""
                                 << "h";
    QTest::newRow("non-ascii with specials")
        << QStringLiteral("\u00c9mile \"Z\" <z@z>, \u4e2d") << "e"
        << "h";
    // The local part holds an @ itself, so reading has to split at the one outside the quotes.
    QTest::newRow("quoted local part") << ""
                                       << "a b@c"
                                       << "h";
    QTest::newRow("literal domain") << "L"
                                    << "l"
                                    << "1.2.3.4";
    QTest::newRow("literal domain with specials") << "L"
                                                  << "l"
                                                  << "IPv6:1::2 [x]\\";
    // Runs of spaces between unquoted words may be folded when read, so this name and the next two
    // check that spaces are kept exactly.
    QTest::newRow("double space") << "Recipient  with  spaces"
                                  << "r"
                                  << "h";
    QTest::newRow("outer spaces") << " via RT "
                                  << "r"
                                  << "h";
    QTest::newRow("only a space") << " "
                                  << "r"
                                  << "h";
    QTest::newRow("tab and control") << "a\tb\x01c"
                                     << "r"
                                     << "h";
    // A name that merely looks like an encoded word must come back as typed, not decoded to x.
    QTest::newRow("looks like an encoded word") << "=?utf-8?q?x?= (y)"
                                                << "r"
                                                << "h";
    QTest::newRow("non-ascii, looks encoded") << QStringLiteral("\u00e9 =?utf-8?q?x?=") << "r"
                                              << "h";
}

void tst_Mailbox::lineBreaksInNames()
{
    // Written as spaces, never as raw line breaks that would end the field.
    const QByteArray ascii
        = mailbox(QStringLiteral("a\r\nBcc: x@y"), QStringLiteral("r"), QStringLiteral("h"))
              .as7BitString("utf-8");
    // CR and LF each become a space, hence two before Bcc. The colon and the @ are specials, so
    // the name is quoted.
    QCOMPARE(ascii, QByteArray("\"a  Bcc: x@y\" <r@h>"));
    const QByteArray nonAscii
        = mailbox(QStringLiteral("x\ny \u00e9"), QStringLiteral("r"), QStringLiteral("h"))
              .as7BitString("utf-8");
    // The line break turns into a word boundary: x and y stay plain and just the last word is
    // encoded.
    QCOMPARE(nonAscii, QByteArray("x y =?utf-8?B?w6k=?= <r@h>"));
}

void tst_Mailbox::wireFormRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    const Mailbox m = mailbox(name, localPart, domain);
    // Reading goes into a fresh object, so a failed read would show up as empty parts instead of
    // matching values left from before.
    Mailbox back;
    back.from7BitString(m.as7BitString("utf-8"));
    QCOMPARE(back.name(), name);
    QCOMPARE(back.addrSpec().localPart, localPart);
    QCOMPARE(back.addrSpec().domain, domain);
}

// No application object is created, as nothing here needs an event loop. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(tst_Mailbox)
#include "tst_mailbox.moc"
