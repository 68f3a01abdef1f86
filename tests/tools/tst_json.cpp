/*
 * Checks the JSON writer byte by byte: first the quoting of single strings, then the commas, keys
 * and nesting of a whole document. The strings are also read back with Qt's own parser, so an
 * escape must be valid JSON as well as match the table.
 */
#include "../../tools/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using QuelmTool::JsonWriter;

class tst_Json : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strings_data();
    void strings();
    void structure();
};

void tst_Json::strings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("plain") << QStringLiteral("Grüße") << QByteArray("\"Grüße\"");
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray(R"("a\"b\\c")");
    QTest::newRow("line ends and tab")
        << QStringLiteral("a\r\nb\tc") << QByteArray(R"("a\r\nb\tc")");
    QTest::newRow("escape and bell")
        << QStringLiteral("\x1b[2J\x07") << QByteArray(R"("\u001b[2J\u0007")");
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(R"("\u0000")");
    QTest::newRow("DEL and C1") << QStringLiteral("\x7f\u0085\u009b")
                                << QByteArray(R"("\u007f\u0085\u009b")");
    QTest::newRow("bidi override")
        << QStringLiteral("abc\u202efdp.exe") << QByteArray(R"("abc\u202efdp.exe")");
    QTest::newRow("line separator")
        << QStringLiteral("a\u2028b\u2029") << QByteArray(R"("a\u2028b\u2029")");
    // The surrogate pair in the QString must come out as one four-byte UTF-8 sequence, not as two
    // escapes.
    QTest::newRow("astral") << QStringLiteral("\U0001F600") << QByteArray("\"\xF0\x9F\x98\x80\"");
    QTest::newRow("empty") << QString() << QByteArray("\"\"");
}

void tst_Json::strings()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    QByteArray out;
    JsonWriter::appendString(out, text);
    QCOMPARE(out, json);
    // An independent reader gives the text back.
    QJsonParseError error {};
    // The brackets make the string an array, since QJsonDocument holds an array or an object at
    // its top level.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + out + ']', &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.array().at(0).toString(), text);
}

// The calls name only keys, values and nesting, so the commas in the result are the writer's work,
// including none after an opening bracket or a key.
void tst_Json::structure()
{
    JsonWriter w;
    w.beginObject();
    w.member("source", QStringLiteral("a.mbox")).member("offset", qint64(313));
    w.key("none").null();
    w.key("list").beginArray();
    w.beginObject().member("yes", true).endObject();
    w.beginObject().member("no", false).endObject();
    w.value(QStringLiteral("x"));
    w.beginArray().endArray();
    w.endArray();
    w.key("empty").beginObject().endObject();
    w.endObject();
    QCOMPARE(w.data(),
             QByteArray(R"({"source":"a.mbox","offset":313,"none":null,)"
                        R"("list":[{"yes":true},{"no":false},"x",[]],"empty":{}})"));
}

QTEST_GUILESS_MAIN(tst_Json)
#include "tst_json.moc"
