/*
 * Checks how unstructured text headers decode wire bytes to Unicode and encode them again, and how
 * a Generic header treats a name given at run time. The round trip reads a value, compares the
 * text, optionally sets a charset and writes the header with and without its name. The charset
 * found while reading is state that later writes use, so the order of reading, setting and writing
 * matters. The Generic tests build the same name by constructor and by setType() and hold both
 * objects to the same results.
 */
#include "unstructured.h"

#include <QTest>

using namespace Quelm;
using namespace Quelm::Headers;

class tst_Unstructured : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void emptyHeader();
    void unicodeKeepsReadCharset();
    void genericNames_data();
    void genericNames();
    void genericValue();
};

void tst_Unstructured::roundTrip_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset"); // set before writing; empty for none
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QByteArray("Hello world") << QStringLiteral("Hello world")
                           << QByteArray() << QByteArray("Subject: Hello world");
    // No charset is set in this row, so the one named in the encoded word must be remembered for
    // writing.
    QTest::newRow("encoded word") << QByteArray("=?ISO-8859-1?Q?a=E9?= b")
                                  << QStringLiteral("a\u00e9 b") << QByteArray()
                                  << QByteArray("Subject: =?ISO-8859-1?Q?a=E9?= b");
    QTest::newRow("8-bit read as UTF-8")
        << QByteArray("Hello W\xc3\xb6rld foo") << QStringLiteral("Hello W\u00f6rld foo")
        << QByteArray() << QByteArray("Subject: Hello =?UTF-8?B?V8O2cmxk?= foo");
    // Bytes that are not UTF-8 are windows-1252 (of which Latin-1 is a part).
    QTest::newRow("8-bit not UTF-8")
        << QByteArray("Fr\xf6sche \x93quoted\x94")
        << QStringLiteral("Fr\u00f6sche \u201cquoted\u201d") << QByteArray()
        << QByteArray("Subject: =?windows-1252?B?RnL2c2NoZSCTcXVvdGVklA==?=");
    // The charset set here replaces the UTF-8 found while reading. Its name is written in
    // capitals, and the word goes out in Q encoding where UTF-8 used B.
    QTest::newRow("charset set for writing")
        << QByteArray("Hello W\xc3\xb6rld foo") << QStringLiteral("Hello W\u00f6rld foo")
        << QByteArray("iso-8859-1") << QByteArray("Subject: Hello =?ISO-8859-1?Q?W=F6rld?= foo");
    // A decoded line break written raw would end the field: it stays encoded.
    QTest::newRow("encoded line break")
        << QByteArray("=?utf-8?b?YQpi?= c") << QStringLiteral("a\nb c") << QByteArray()
        << QByteArray("Subject: =?utf-8?B?YQpi?= c");
}

void tst_Unstructured::roundTrip()
{
    QFETCH(QByteArray, wire);
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, written);

    Subject h;
    h.from7BitString(wire);
    QCOMPARE(h.asUnicodeString(), text);
    QVERIFY(!h.isEmpty());
    // An empty cell leaves the charset as from7BitString() found it.
    if (!charset.isEmpty())
        h.setRFC2047Charset(charset);
    QCOMPARE(h.as7BitString(true), written);
    // "Subject: " is 9 bytes long, so mid(9) gives the expected value without the name.
    QCOMPARE(h.as7BitString(false), written.mid(9));
}

void tst_Unstructured::emptyHeader()
{
    Subject h;
    QVERIFY(h.isEmpty());
    // With the name requested, an empty header still gives the name and separator; without it, the
    // result is empty.
    QCOMPARE(h.as7BitString(true), QByteArray("Subject: "));
    QVERIFY(h.as7BitString(false).isEmpty());

    h.fromUnicodeString(QStringLiteral("x"));
    QVERIFY(!h.isEmpty());
    h.fromUnicodeString(QString());
    QVERIFY(h.isEmpty());

    // A value is read first so that the empty read after it has something to erase.
    h.from7BitString("abc");
    h.from7BitString(QByteArrayView());
    QVERIFY(h.isEmpty());
    QCOMPARE(h.as7BitString(true), QByteArray("Subject: "));
}

// Text set as Unicode after reading a value goes out in the charset of the
// value that was read.
void tst_Unstructured::unicodeKeepsReadCharset()
{
    Organization h;
    h.from7BitString("=?ISO-8859-1?Q?Caf=E9?=");
    QCOMPARE(h.asUnicodeString(), QStringLiteral("Caf\u00e9"));
    // Both non-ASCII letters exist in ISO-8859-1, as FC and DF, so the remembered charset can
    // carry the new text.
    h.fromUnicodeString(QStringLiteral("Gr\u00fc\u00dfe"));
    QCOMPARE(h.asUnicodeString(), QStringLiteral("Gr\u00fc\u00dfe"));
    QCOMPARE(h.rfc2047Charset(), QByteArray("ISO-8859-1"));
    QCOMPARE(h.as7BitString(false), QByteArray("=?ISO-8859-1?Q?Gr=FC=DFe?="));
}

void tst_Unstructured::genericNames_data()
{
    QTest::addColumn<bool>("hasName");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("to NUL") << true << QByteArray("X-Foo") << -1 << QByteArray("X-Foo");
    QTest::newRow("cut by length") << true << QByteArray("X-Foo-Bar") << 5 << QByteArray("X-Foo");
    // The explicit size 5 keeps the NUL inside the array. The name must end at that NUL although
    // the length allows five bytes, which leaves "X-A".
    QTest::newRow("length past NUL") << true << QByteArray("X-A\0B", 5) << 5 << QByteArray("X-A");
    QTest::newRow("empty name") << true << QByteArray("") << -1 << QByteArray("");
    QTest::newRow("no name") << false << QByteArray() << -1 << QByteArray();
}

void tst_Unstructured::genericNames()
{
    // A separate flag is needed because constData() of a null QByteArray still points to an empty
    // string and can't stand for a missing name.
    QFETCH(bool, hasName);
    QFETCH(QByteArray, name);
    QFETCH(int, length);
    QFETCH(QByteArray, type);

    // The constructor and setType on a named object must agree.
    Generic constructed(hasName ? name.constData() : nullptr, length);
    // The earlier name must be gone after setType(), even when the new name is null.
    Generic renamed("X-Previous", -1);
    renamed.setType(hasName ? name.constData() : nullptr, length);

    for (const Generic *h : { &constructed, &renamed }) {
        // The pointer is checked by itself because a null and an empty QByteArray compare equal,
        // so the next check can't tell "no name" from "empty name".
        QCOMPARE(h->type() != nullptr, hasName);
        QCOMPARE(QByteArray(h->type()), type);
        QCOMPARE(h->typeIntro(), type + ": ");
        QVERIFY(h->is(type));
        QVERIFY(!h->is("X-Previous"));
        QVERIFY(h->isEmpty());
    }
}

void tst_Unstructured::genericValue()
{
    Generic h("X-Note", -1);
    h.from7BitString("see =?UTF-8?B?w6k=?= here");
    QVERIFY(!h.isEmpty());
    QCOMPARE(h.asUnicodeString(), QStringLiteral("see \u00e9 here"));
    QCOMPARE(h.as7BitString(true), QByteArray("X-Note: see =?UTF-8?B?w6k=?= here"));

    // Text without a name is still empty.
    Generic nameless;
    nameless.fromUnicodeString(QStringLiteral("text"));
    QVERIFY(nameless.isEmpty());
    // A missing name matches the empty string, and typeIntro() then consists of the separator
    // alone.
    QVERIFY(nameless.is(""));
    QVERIFY(!nameless.is("X-Note"));
    QCOMPARE(nameless.typeIntro(), QByteArray(": "));
}

QTEST_GUILESS_MAIN(tst_Unstructured)
#include "tst_unstructured.moc"
