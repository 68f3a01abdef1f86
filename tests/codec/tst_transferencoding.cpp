/*
 * Checks the functions that offer transfer encodings for a piece of data, count its bytes by
 * class, test text for ASCII, convert line ends and make ids. Most tests come in pairs: the _data
 * method fills a table, and Qt Test runs the method of the same name once per row. QFETCH takes
 * the columns by name, so names and types must agree in both. The other tests build their input
 * themselves. The class holds no data, so no test depends on another.
 */
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <ctime>

using namespace Quelm;
using namespace Quelm::Headers;

using EncodingList = QList<contentEncoding>;

class tst_TransferEncoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodingsForData_data();
    void encodingsForData();
    void byteStatistics();
    void nameForEncoding_data();
    void nameForEncoding();
    void isUsAscii_data();
    void isUsAscii();
    void lineEnds_data();
    void lineEnds();
    void unchangedDataIsShared();
    void uniqueIds();
};

void tst_TransferEncoding::encodingsForData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<EncodingList>("encodings");
    // QCOMPARE compares lists in order, so these state a preference too: text7 and text7b64 hold
    // the same four encodings and differ in which of quoted-printable and base64 comes first.
    const EncodingList text7 { Encoding7Bit, Encoding8Bit, EncodingQuotedPrintable,
                               EncodingBase64 };
    const EncodingList text7b64 { Encoding7Bit, Encoding8Bit, EncodingBase64,
                                  EncodingQuotedPrintable };
    const EncodingList text8 { Encoding8Bit, EncodingQuotedPrintable, EncodingBase64 };
    const EncodingList data7qp { EncodingQuotedPrintable, EncodingBase64 };
    const EncodingList data7b64 { EncodingBase64, EncodingQuotedPrintable };
    const EncodingList opaque { EncodingBase64 };

    QTest::newRow("empty") << QByteArray() << text7b64;
    // 5 of 6 bytes are printable, which is exactly five sixths and not above it, so base64 stays
    // ahead. The next row has 11 of 12 and turns the order round.
    QTest::newRow("five sixths printable") << QByteArray("abcde\n") << text7b64;
    QTest::newRow("above five sixths") << QByteArray("abcdefghijk\n") << text7;
    // The length is given because the constructor would otherwise stop at the NUL.
    QTest::newRow("NUL in text") << QByteArray("hello\0world\n", 12) << opaque;
    QTest::newRow("8-bit text") << QByteArray("caf\xc3\xa9 au lait, caf\xc3\xa9 noir\n"
                                              + QByteArray(988, 'x') + '\n')
                                << text8;
    // One byte more than the 988 of the row before rules out 8bit, and for 8-bit data
    // quoted-printable goes with it. The 7-bit row of the same length keeps quoted-printable.
    QTest::newRow("8-bit with a 989-byte line")
        << QByteArray("caf\xc3\xa9\n" + QByteArray(989, 'x') + '\n') << opaque;
    // 6 of the 12 bytes are printable, under five sixths, so base64 comes before quoted-printable.
    QTest::newRow("8-bit CRLF text, few printable")
        << QByteArray("\xe9t\xe9 ab\r\ncd\r\n")
        << EncodingList { Encoding8Bit, EncodingBase64, EncodingQuotedPrintable };
    QTest::newRow("8-bit mixed line ends") << QByteArray("\xe9t\xe9 ab\r\ncd\n") << opaque;
    QTest::newRow("7-bit 989-byte line") << QByteArray(989, 'x') << data7qp;
    QTest::newRow("988 bytes and CR LF") << QByteArray(988, 'x') + "\r\n" << text7;
    // With no LF after it the CR counts as part of the line, which makes 989 bytes; before an LF,
    // as in the row above, it does not.
    QTest::newRow("988 bytes and a final CR") << QByteArray(988, 'x') + '\r' << data7qp;
    QTest::newRow("mixed line ends") << QByteArray("abcdefgh\r\nijklmnop\nqrst") << data7qp;
    QTest::newRow("lone CR") << QByteArray("abcdefgh\rijklmnop\n") << data7qp;
    QTest::newRow("CRLF text") << QByteArray("abcdefghijklmnop\r\nqrstuvwxyz\r\n") << text7;
    // The literal is split because a hex escape would swallow the "abcd" after it. 1 control byte
    // in 5 rules out 7bit, 1 in 6 does not.
    QTest::newRow("one control in five") << QByteArray("\x01"
                                                       "abcd")
                                         << data7b64;
    QTest::newRow("one control in six") << QByteArray("\x01"
                                                      "abcde")
                                        << text7b64;
    QTest::newRow("DEL is a control byte") << QByteArray("\x7f\x7f"
                                                         "abc")
                                           << data7b64;
    // 6 of 7 bytes are tabs, and 6/7 is above 5/6. Counted as control bytes they would put base64
    // first.
    QTest::newRow("tabs are printable") << QByteArray("\t\t\t\t\t\t\n") << text7;
}

void tst_TransferEncoding::encodingsForData()
{
    QFETCH(QByteArray, data);
    QFETCH(EncodingList, encodings);
    // Qualified, because inside the class the plain name means the test method.
    QCOMPARE(Quelm::encodingsForData(data), encodings);
}

void tst_TransferEncoding::byteStatistics()
{
    QByteArray all;
    // The counter is an int since a char could not reach 256.
    for (int c = 0; c < 256; ++c)
        all += char(c);
    const ByteStatistics s = ByteStatistics::fromData(all + "\r\n");
    QCOMPARE(s.nul, 1u);
    QCOMPARE(s.control, 29u); // 0x01-0x08, 0x0B, 0x0C, 0x0E-0x1F, 0x7F
    QCOMPARE(s.cr, 2u);
    QCOMPARE(s.lf, 2u);
    QCOMPARE(s.crlf, 1u);
    // 0x20 to 0x7E make 95, and the tab is the 96th. The classes add up to the total: 1 + 29 + 2 +
    // 2 + 96 + 128 = 258; crlf counts pairs already in cr and lf.
    QCOMPARE(s.printable, 96u);
    QCOMPARE(s.eightBit, 128u);
    QCOMPARE(s.total, 258u);
    // The line from 0x0B to the final CR LF: 0x0B..0xFF, without the CR LF.
    QCOMPARE(s.longestLine, 245u);

    const QByteArray lines
        = QByteArray(1000, 'a') + '\n' + QByteArray(999, 'b') + "\r\n" + QByteArray(998, 'c');
    QCOMPARE(ByteStatistics::fromData(lines).longestLine, 1000u);
    // A CR counts on a last line without LF, not before an LF.
    QCOMPARE(ByteStatistics::fromData("abc\r\n").longestLine, 3u);
    QCOMPARE(ByteStatistics::fromData("abc\r").longestLine, 4u);
    QCOMPARE(ByteStatistics::fromData("\r\n").longestLine, 0u);
}

void tst_TransferEncoding::nameForEncoding_data()
{
    // An int column, so that rows can hold 6 and -1, which have no name of their own.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << QStringLiteral("7bit");
    QTest::newRow("1") << 1 << QStringLiteral("8bit");
    QTest::newRow("2") << 2 << QStringLiteral("quoted-printable");
    QTest::newRow("3") << 3 << QStringLiteral("base64");
    QTest::newRow("4") << 4 << QStringLiteral("uuencode");
    QTest::newRow("5") << 5 << QStringLiteral("binary");
    QTest::newRow("6") << 6 << QStringLiteral("unknown");
    QTest::newRow("-1") << -1 << QStringLiteral("unknown");
}

void tst_TransferEncoding::nameForEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QString, name);
    QCOMPARE(Quelm::nameForEncoding(contentEncoding(encoding)), name);
}

void tst_TransferEncoding::isUsAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ascii");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("DEL") << QStringLiteral("abc\u007f") << true;
    QTest::newRow("e acute") << QStringLiteral("caf\u00e9") << false;
    QTest::newRow("0x80 at the start") << QStringLiteral("\u0080abc") << false;
    // The character is stored as 0xD83D 0xDE00. The low bytes, 0x3D and 0x00, look like ASCII, so
    // a test of low bytes would miss it.
    QTest::newRow("surrogates") << QStringLiteral("a\U0001F600") << false;
}

void tst_TransferEncoding::isUsAscii()
{
    QFETCH(QString, text);
    QFETCH(bool, ascii);
    QCOMPARE(Quelm::isUsAscii(text), ascii);
}

void tst_TransferEncoding::lineEnds_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("toLF");
    QTest::addColumn<QByteArray>("toCRLF");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("lone CR stays")
        << QByteArray("a\r\nb\rc\n") << QByteArray("a\nb\rc\n") << QByteArray("a\r\nb\rc\n");
    // The first LF has no CR, so the data is taken as LF text and a CR goes before the second LF
    // too, although one stands there already.
    QTest::newRow("first LF decides")
        << QByteArray("a\nb\r\n") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\r\n");
    // Here the first LF has a CR, so the data passes for CR LF text and the later bare LF stays.
    QTest::newRow("CRLF text kept")
        << QByteArray("a\r\nb\n") << QByteArray("a\nb\n") << QByteArray("a\r\nb\n");
    QTest::newRow("LF first") << QByteArray("\nx") << QByteArray("\nx") << QByteArray("\r\nx");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\n") << QByteArray("\r\r\n");
    QTest::newRow("only CRLF") << QByteArray("\r\n\r\n") << QByteArray("\n\n")
                               << QByteArray("\r\n\r\n");
    QTest::newRow("CR CR LF amid text")
        << QByteArray("a\r\nb\r\r\nc\r\n") << QByteArray("a\nb\r\nc\n")
        << QByteArray("a\r\nb\r\r\nc\r\n");
    QTest::newRow("CR at the end")
        << QByteArray("a\r\nb\r") << QByteArray("a\nb\r") << QByteArray("a\r\nb\r");
    QTest::newRow("LFs") << QByteArray("\n\na\n") << QByteArray("\n\na\n")
                         << QByteArray("\r\n\r\na\r\n");
}

void tst_TransferEncoding::lineEnds()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, toLF);
    QFETCH(QByteArray, toCRLF);
    QCOMPARE(CRLFtoLF(input), toLF);
    QCOMPARE(LFtoCRLF(input), toCRLF);
    // Appending keeps what stands before.
    QByteArray out("head\r");
    // In the row "LF first" the CR of "head\r" comes to stand before the input's LF. It must
    // survive: the conversion looks at the input, not at what out held before.
    appendCrLfToLf(out, input);
    QCOMPARE(out, "head\r" + toLF);
}

void tst_TransferEncoding::unchangedDataIsShared()
{
    const QByteArray lf("a\nb\n");
    const QByteArray crlf("a\r\nb\r\n");
    QCOMPARE(CRLFtoLF(lf).constData(), lf.constData());
    QCOMPARE(LFtoCRLF(crlf).constData(), crlf.constData());
    const QByteArray none("abc");
    QCOMPARE(LFtoCRLF(none).constData(), none.constData());
}

void tst_TransferEncoding::uniqueIds()
{
    static const QRegularExpression format(QStringLiteral("^([0-9]+)\\.([0-9a-vx-zA-Z]{10})$"));
    const quint64 pid = quint64(QCoreApplication::applicationPid());
    // Read before the first id is made, so that it bounds the time from below; the upper bound
    // reads the clock anew. With pid 4000 and time 1700000000 the number lies from 1704000 to
    // 1700004000.
    const quint64 before = quint64(std::time(nullptr));
    QSet<QByteArray> ids;
    QSet<char> seen;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray id = makeUniqueId();
        const QRegularExpressionMatch m = format.match(QString::fromLatin1(id));
        QVERIFY2(m.hasMatch(), id.constData());
        // The number is the process id plus the time divided by 1 to 1000.
        const quint64 n = m.captured(1).toULongLong();
        QVERIFY2(n >= pid + before / 1000 && n <= pid + quint64(std::time(nullptr)),
                 id.constData());
        ids.insert(id);
        for (QChar c : m.captured(2))
            seen.insert(char(c.unicode()));
    }
    // Drawn from a seeded generator: no repeats, and every character of the
    // alphabet shows up among 20000 draws.
    QCOMPARE(ids.size(), 2000);
    // 10 digits, 25 small letters without w and 26 capitals.
    QCOMPARE(seen.size(), 61);
    QVERIFY(!seen.contains('w'));

    const QByteArray a = multiPartBoundary();
    const QByteArray b = multiPartBoundary();
    QVERIFY(a != b);
    QVERIFY(a.startsWith("nextPart"));
    // "nextPart" has 8 characters; what follows must be an id in the form that makeUniqueId gives.
    QVERIFY(format.match(QString::fromLatin1(a.mid(8))).hasMatch());
}

QTEST_GUILESS_MAIN(tst_TransferEncoding)

#include "tst_transferencoding.moc"
