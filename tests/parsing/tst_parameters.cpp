/*
 * Runs the parser for lists such as "; name=value", and the writers for encoded and quoted values,
 * against tables of text. The parsed map is turned into lines, so names, values and order are
 * compared at once. Some tests fill the map and the charset beforehand to see what a call leaves
 * alone. The writer of the extended form, a charset followed by percent codes, is checked against
 * literal bytes and also by parsing its output again. The parser's debug messages are tested too,
 * so their logging category is switched on before the first test.
 */
#include "parameters_p.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace Quelm;

namespace {

// The map as "name=value" lines, in map order.
QStringList flatten(const ParameterMap &map)
{
    // The order is that of the map, not of the input: in one row below "*0=y" is read last but
    // listed before "a=b". Expected lists have to be written in map order.
    QStringList lines;
    for (const auto &[name, value] : map)
        lines << QString::fromLatin1(name) + QLatin1Char('=') + value;
    return lines;
}

bool parse(const QByteArray &text, ParameterMap &result, QByteArray &charset)
{
    const char *cursor = text.constData();
    return HeaderParsing::parseParameterList(cursor, text.constData() + text.size(), result,
                                             charset, false);
}

} // namespace

class tst_Parameters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parseList_data();
    void parseList();
    void failureKeepsResult();
    void existingEntriesStay();
    void emptyValueIsPresent();
    void hugeSectionNumber();
    void messages_data();
    void messages();
    void encodeExtended_data();
    void encodeExtended();
    void extendedRoundTrip_data();
    void extendedRoundTrip();
    void quoteSpecials_data();
    void quoteSpecials();
};

void tst_Parameters::initTestCase()
{
    // QTest::ignoreMessage() fails a test when the announced message does not arrive. With debug
    // output of this category off, the tests that wait for a warning would fail.
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
}

void tst_Parameters::parseList_data()
{
    // ok is the return value, and charset is what the call reports, empty when it leaves the
    // variable alone.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("token and quoted")
        << QByteArray("; charset=us-ascii; name=\"a b.txt\"") << true
        << QStringList { "charset=us-ascii", "name=a b.txt" } << QByteArray();
    QTest::newRow("names lower-cased, later wins")
        << QByteArray("; NAME=x; Name=y") << true << QStringList { "name=y" } << QByteArray();
    QTest::newRow("slash in token")
        << QByteArray("; x=a/b") << true << QStringList { "x=a/b" } << QByteArray();
    QTest::newRow("comments, blanks, empty parameters")
        << QByteArray(" ;; a = b (note) ;\t c=\"d;e\" ;;") << true << QStringList { "a=b", "c=d;e" }
        << QByteArray();
    QTest::newRow("missing semicolon tolerated")
        << QByteArray("; a=b c=d") << true << QStringList { "a=b", "c=d" } << QByteArray();
    QTest::newRow("empty quoted value")
        << QByteArray("; a=\"\"") << true << QStringList { "a=" } << QByteArray();

    QTest::newRow("extended value")
        << QByteArray("; title*=UTF-8''%C3%A9t%C3%A9") << true
        << QStringList { QStringLiteral("title=été") } << QByteArray("UTF-8");
    QTest::newRow("extended, other charset and language")
        << QByteArray("; title*=iso-8859-2'cs'%B9a") << true
        << QStringList { QStringLiteral("title=ša") } << QByteArray("iso-8859-2");
    // 0xC3 and 0xA9 are the two halves of one UTF-8 character. The sections have to be joined as
    // bytes before they are decoded, since each alone would be invalid.
    QTest::newRow("character split over two sections")
        << QByteArray("; title*0*=UTF-8''%C3; title*1*=%A9") << true
        << QStringList { QStringLiteral("title=é") } << QByteArray("UTF-8");
    QTest::newRow("plain sections") << QByteArray("; title*0=abc; title*1=\"d f\"") << true
                                    << QStringList { "title=abcd f" } << QByteArray();
    // The charset named in section 0 also holds for section 2. Section 1 has no final star, so its
    // text is taken as it stands.
    QTest::newRow("extended and plain sections")
        << QByteArray("; t*0*=UTF-8''%C3%A9%20; t*1=\"x y\"; t*2*=%21") << true
        << QStringList { QStringLiteral("t=é x y!") } << QByteArray("UTF-8");
    // Sorted as text, 10 and 11 would come before 2 and give "abklc" at the start. The input is
    // out of order too, as section 10 comes first.
    QTest::newRow("sections in numeric order")
        << QByteArray("; n*10=k; n*0=a; n*2=c; n*1=b; n*3=d; n*4=e; n*5=f; n*6=g; n*7=h;"
                      " n*8=i; n*9=j; n*11=l")
        << true << QStringList { "n=abcdefghijkl" } << QByteArray();
    QTest::newRow("longer name is not a section")
        << QByteArray("; title*0=abc; title*1=def; titlex=ghi") << true
        << QStringList { "title=abcdef", "titlex=ghi" } << QByteArray();
    // "1b" is no number and "01" has a leading zero, so neither marks a section. Those parameters
    // keep their whole name, star included.
    QTest::newRow("malformed section marker is its own name")
        << QByteArray("; a*0=x; a*1b=y; a*01=z") << true
        << QStringList { "a=x", "a*01=z", "a*1b=y" } << QByteArray();
    QTest::newRow("continued value replaces plain one")
        << QByteArray("; a=x; a*0=y; a*1=z") << true << QStringList { "a=yz" } << QByteArray();

    QTest::newRow("quoted extended value")
        << QByteArray("; title*=\"x\"") << true << QStringList { "title=x" } << QByteArray();
    QTest::newRow("encoded word in quoted value")
        << QByteArray("; name=\"=?UTF-8?Q?=C3=A9?=\"") << true
        << QStringList { QStringLiteral("name=é") } << QByteArray();
    // The value is read as ISO-8859-1, but this assumption is not reported, so the charset stays
    // empty.
    QTest::newRow("no charset") << QByteArray("; title*=latin1") << true
                                << QStringList { "title=latin1" } << QByteArray();
    QTest::newRow("no language") << QByteArray("; title*=UTF-8'%C3%A9") << true
                                 << QStringList { QStringLiteral("title=é") }
                                 << QByteArray("UTF-8");
    // 0xDC00 is the second half of a surrogate pair without a first half, so it becomes U+FFFD,
    // and the "x" after it survives.
    QTest::newRow("unpaired surrogates replaced")
        << QByteArray("; t*=utf-16be''%DC%00%00x; q=\"=?utf-7?q?+3is?=\"") << true
        << QStringList { QStringLiteral("q=\ufffd"), QStringLiteral("t=\ufffdx") }
        << QByteArray("utf-16be");
    // The percent codes stand for bytes of a charset that is not known, so "a%41" stays as
    // written. The charset is reported all the same.
    QTest::newRow("unknown charset keeps the text")
        << QByteArray("; title*=x-unknown''a%41") << true << QStringList { "title=a%41" }
        << QByteArray("x-unknown");

    // Nothing is left of "*" once its star is removed, so that parameter is dropped. "*0" would be
    // a section of a parameter without a name and is kept as a name of its own.
    QTest::newRow("markers without a name")
        << QByteArray("; *=x; a=b; *0=y") << true << QStringList { "*0=y", "a=b" } << QByteArray();
    QTest::newRow("doubled stars")
        << QByteArray("; a**=UTF-8''%C3%A9; b**=\"x\"; c*0**=y; c*1**=z") << true
        << QStringList { QStringLiteral("a=é"), "b=x", "c=yz" } << QByteArray("UTF-8");
    QTest::newRow("stars before a section number")
        << QByteArray("; **0=x; d**0=u; d**1=v") << true << QStringList { "**0=x", "d=uv" }
        << QByteArray();
    // "k*0*0" counts as section 0 of "k" and joins with "k*1". "01" is no valid section number, so
    // "m*01" remains a name, here with a single section.
    QTest::newRow("section marker before a section number")
        << QByteArray("; k*0*0=x; k*1=y; m*01*0=z") << true << QStringList { "k=xy", "m*01=z" }
        << QByteArray();
    QTest::newRow("lost value") << QByteArray("; a=; b=c") << true << QStringList { "b=c" }
                                << QByteArray();
    // The quote is not closed, so the value of "a" is lost, and reading goes on behind the next
    // semicolon.
    QTest::newRow("unterminated quoted value")
        << QByteArray("; a=\"x; b=c") << true << QStringList { "b=c" } << QByteArray();
    QTest::newRow("no attribute") << QByteArray("; =x") << false << QStringList() << QByteArray();
    // An unquoted value that is not one token runs to the next ";".
    QTest::newRow("words in a value")
        << QByteArray("; name=This is a test.txt ; size=3") << true
        << QStringList { "name=This is a test.txt", "size=3" } << QByteArray();
    // "=" may not stand in a token, so the value is taken whole instead of ending at the first
    // "=".
    QTest::newRow("unquoted boundary with =")
        << QByteArray("; boundary=----=_NextPart_000_0093") << true
        << QStringList { "boundary=----=_NextPart_000_0093" } << QByteArray();
    // The charset of this encoded word is reported, while the quoted one further up leaves the
    // charset empty.
    QTest::newRow("unquoted encoded word")
        << QByteArray("; name==?utf-8?B?w6l0w6kudHh0?=") << true
        << QStringList { QStringLiteral("name=\u00e9t\u00e9.txt") } << QByteArray("utf-8");
    QTest::newRow("unquoted 8-bit")
        << QByteArray("; name=Fr\xc3\xb6sche.txt") << true
        << QStringList { QStringLiteral("name=Fr\u00f6sche.txt") } << QByteArray();
    QTest::newRow("missing ; before a parameter")
        << QByteArray("; a=b c=d") << true << QStringList { "a=b", "c=d" } << QByteArray();
    QTest::newRow("comment after a token") << QByteArray("; charset=us-ascii (plain)") << true
                                           << QStringList { "charset=us-ascii" } << QByteArray();
    // A word after a value begins a new parameter only when "=" follows it, as in "a=b c=d". Here
    // none does, so the word stays in the value.
    QTest::newRow("word without =")
        << QByteArray("; a=b junk") << true << QStringList { "a=b junk" } << QByteArray();
    // A quoted extended value is decoded as its star says.
    QTest::newRow("quoted extended value")
        << QByteArray("; name*=\"iso-8859-1''Fr%F6sche.txt\"") << true
        << QStringList { QStringLiteral("name=Fr\u00f6sche.txt") } << QByteArray("iso-8859-1");
    QTest::newRow("quoted extended boundary")
        << QByteArray("; boundary*=\"us-ascii'en'a%20b\"") << true << QStringList { "boundary=a b" }
        << QByteArray("us-ascii");
    // A name without "=" at the end fails the whole list, and the valid "a=b" before it is not
    // handed out either.
    QTest::newRow("attribute at end")
        << QByteArray("; a=b; c") << false << QStringList() << QByteArray();
}

void tst_Parameters::parseList()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, charset);

    ParameterMap result;
    QByteArray usedCharset;
    QCOMPARE(parse(input, result, usedCharset), ok);
    QCOMPARE(flatten(result), expected);
    QCOMPARE(usedCharset, charset);
}

void tst_Parameters::failureKeepsResult()
{
    // The list is good up to "d", where it fails. Neither "a=new" nor "b=c" may reach the map, so
    // values can be stored only after the whole list has been read.
    ParameterMap result { { "a", QStringLiteral("old") } };
    QByteArray charset("keep");
    QVERIFY(!parse("; a=new; b=c; d", result, charset));
    QCOMPARE(flatten(result), QStringList { "a=old" });
    QCOMPARE(charset, QByteArray("keep"));
}

void tst_Parameters::existingEntriesStay()
{
    // A successful call merges into the map instead of replacing it, so "other", which the input
    // does not name, has to survive. "name" has to find "Name", which needs a comparison that
    // ignores case.
    ParameterMap result { { "Name", QStringLiteral("old") }, { "other", QStringLiteral("1") } };
    QByteArray charset("keep");
    QVERIFY(parse("; name=new", result, charset));
    // Replaced under the name's first form; no charset was named.
    QCOMPARE(flatten(result), (QStringList { "Name=new", "other=1" }));
    QCOMPARE(charset, QByteArray("keep"));
}

void tst_Parameters::emptyValueIsPresent()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("value is empty")));
    ParameterMap result;
    QByteArray charset;
    QVERIFY(parse("; title*=", result, charset));
    const auto it = result.find(QByteArrayView("title"));
    QVERIFY(it != result.end());
    QVERIFY(it->second.isEmpty());
    // Unlike "a=", which drops the parameter, "title*=" stores an entry. Its string has to be
    // empty but not null.
    QVERIFY(!it->second.isNull());
}

void tst_Parameters::hugeSectionNumber()
{
    // The section numbers only order the sections; none is used as a size.
    QByteArray input("; f*0=a; f*99999999999999999999999999=z; f*4294967296=y; f*2147483647=x");
    // These 2000 sections fall between 0 and 2147483647, so the joined value is "a", the dots,
    // then "x", "y" and "z". 4294967296 would wrap to 0 in 32 bits, and the longest number does
    // not fit in 64.
    for (int i = 0; i < 2000; ++i)
        input += "; f*" + QByteArray::number(1000 + i) + "=.";
    ParameterMap result;
    QByteArray charset;
    QVERIFY(parse(input, result, charset));
    QCOMPARE(result.size(), size_t(1));
    QCOMPARE(result.begin()->second,
             QStringLiteral("a") + QString(2000, QLatin1Char('.')) + QStringLiteral("xyz"));
}

void tst_Parameters::messages_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray("; title*=")
                           << QStringLiteral("attribute ends with \"*\", but value is "
                                             "empty!Chopping away \"*\".");
    QTest::newRow("quoted") << QByteArray("; title*=\"x\"")
                            << QStringLiteral("attribute ends with \"*\", but value is a "
                                              "quoted-string!Chopping away \"*\".");
    QTest::newRow("no charset")
        << QByteArray("; title*=latin1")
        << QStringLiteral("No charset in extended-initial-value.Assuming \"iso-8859-1\".");
    QTest::newRow("no language") << QByteArray("; title*=UTF-8'x")
                                 << QStringLiteral(
                                        "No language in extended-initial-value.Trying to recover.");
    QTest::newRow("unknown charset")
        << QByteArray("; title*=x-unknown''x") << QStringLiteral("unknown Charset: \"x-unknown\"");
}

void tst_Parameters::messages()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);

    // Given as a plain string, the message has to match in full, prefix included. The input is
    // only warned about: the parse below still has to succeed.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Tokenizer Warning: ") + message));
    ParameterMap result;
    QByteArray charset;
    QVERIFY(parse(input, result, charset));
}

void tst_Parameters::encodeExtended_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("utf-8") << QStringLiteral("é") << QByteArray("UTF-8")
                           << QByteArray("UTF-8''%C3%A9");
    QTest::newRow("latin-1 with space")
        << QStringLiteral("né a") << QByteArray("ISO-8859-1") << QByteArray("ISO-8859-1''n%E9%20a");
    // Parentheses, "%" and "." become percent codes, while "*" and "'" stay. The first two quotes
    // end the charset and the language, so a later one can stand in the value.
    QTest::newRow("specials") << QStringLiteral("é(a)*'%.txt") << QByteArray("UTF-8")
                              << QByteArray("UTF-8''%C3%A9%28a%29*'%25%2Etxt");
    QTest::newRow("us-ascii cannot carry it")
        << QStringLiteral("é") << QByteArray("us-ascii") << QByteArray("UTF-8''%C3%A9");
    // An empty value gives no bytes at all, not even the charset prefix.
    QTest::newRow("empty") << QString() << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("unknown charset writes UTF-8")
        << QStringLiteral("é") << QByteArray("X-UNKNOWN") << QByteArray("UTF-8''%C3%A9");
    // A colon is not allowed in a token, so this name cannot stand in front of the value, and
    // UTF-8 takes its place.
    QTest::newRow("charset name that is no token")
        << QStringLiteral("é") << QByteArray("ISO_8859-1:1987") << QByteArray("UTF-8''%C3%A9");
    // One character outside the charset changes the coding of the whole value: "é" becomes %C3%A9
    // and not the %E9 it has in ISO-8859-1.
    QTest::newRow("character outside the charset")
        << QStringLiteral("é日") << QByteArray("ISO-8859-1")
        << QByteArray("UTF-8''%C3%A9%E6%97%A5");
    // A line break must not reach the header line, and a backslash would
    // end the token when read back.
    QTest::newRow("controls and backslash")
        << QStringLiteral("é\r\nBcc: x\t\\\x7f") << QByteArray("UTF-8")
        << QByteArray("UTF-8''%C3%A9%0D%0ABcc%3A%20x%09%5C%7F");
    QTest::newRow("NUL") << (QStringLiteral("é") + QChar(0) + QStringLiteral("x"))
                         << QByteArray("UTF-8") << QByteArray("UTF-8''%C3%A9%00x");
}

void tst_Parameters::encodeExtended()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeRFC2231String(value, charset), expected);
}

void tst_Parameters::extendedRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("charset");

    // Each value here fits its charset. Otherwise the writer would change to UTF-8, and the
    // comparison of the charsets would fail.
    QTest::newRow("utf-8 specials")
        << QStringLiteral("Grüße \"a\\b\"; (c)=d/e?.[]<>@,:%'*") << QByteArray("UTF-8");
    QTest::newRow("controls") << QStringLiteral("é\r\n\tx") << QByteArray("UTF-8");
    QTest::newRow("cjk") << QStringLiteral("日本語.txt") << QByteArray("UTF-8");
    QTest::newRow("NUL") << (QStringLiteral("a") + QChar(0) + QStringLiteral("é"))
                         << QByteArray("UTF-8");
    QTest::newRow("latin-2") << QStringLiteral("Příliš žluťoučký") << QByteArray("ISO-8859-2");
}

void tst_Parameters::extendedRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, charset);

    // The second parameter shows where the value ended: a bare semicolon or quote in the encoded
    // text would cut the value short or swallow "next=1".
    const QByteArray wire = "; name*=" + encodeRFC2231String(value, charset) + "; next=1";
    ParameterMap result;
    QByteArray usedCharset;
    QVERIFY2(parse(wire, result, usedCharset), wire.constData());
    QCOMPARE(flatten(result), (QStringList { QStringLiteral("name=") + value, "next=1" }));
    QCOMPARE(usedCharset, charset);
}

void tst_Parameters::quoteSpecials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("expected");

    // force asks for quotes even when the text needs none. Without it only certain characters
    // bring them on: a dot does, a blank does not.
    QTest::newRow("forced plain") << QStringLiteral("a b") << true << QStringLiteral("\"a b\"");
    QTest::newRow("space is not special")
        << QStringLiteral("a b") << false << QStringLiteral("a b");
    QTest::newRow("dot") << QStringLiteral("J. Doe") << false << QStringLiteral("\"J. Doe\"");
    QTest::newRow("escapes") << QStringLiteral("a\"b\\c") << false
                             << QStringLiteral("\"a\\\"b\\\\c\"");
    // Forcing adds no second pair of quotes, and the quote inside is escaped as it is without
    // force.
    QTest::newRow("escape forced")
        << QStringLiteral("a\"b") << true << QStringLiteral("\"a\\\"b\"");
    QTest::newRow("empty forced") << QString() << true << QStringLiteral("\"\"");
    QTest::newRow("other punctuation")
        << QStringLiteral("a!#$%&'*+-/?^_`{|}~") << false << QStringLiteral("a!#$%&'*+-/?^_`{|}~");
}

void tst_Parameters::quoteSpecials()
{
    QFETCH(QString, text);
    QFETCH(bool, force);
    QFETCH(QString, expected);

    // The call changes its argument, so each overload gets a copy of its own. Quelm:: is needed
    // because this member function hides the free ones. The rows hold only ASCII, so the
    // conversion to Latin-1 loses nothing.
    QString unicode = text;
    Quelm::quoteSpecials(unicode, force);
    QCOMPARE(unicode, expected);

    QByteArray bytes = text.toLatin1();
    Quelm::quoteSpecials(bytes, force);
    QCOMPARE(bytes, expected.toLatin1());
}

// This main function makes no application object, so a test that needs an event loop would need
// another one.
QTEST_APPLESS_MAIN(tst_Parameters)

#include "tst_parameters.moc"
