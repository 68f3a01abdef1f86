/*
 * Checks the Control, Newsgroups, Followup-To and Lines headers by parsing raw bytes and comparing
 * both the decoded fields and the rewritten header with expected values. Each table of rows feeds
 * the test function of the same name, and a row holds the input beside the results it must give.
 * Control and Newsgroups rows go through a helper that hands back a new header object with the
 * parser's verdict, while Lines is parsed over a value set beforehand. After the parse, some tests
 * also use the setters on the same object, so they depend on a setter replacing what was read.
 */
#include "newsheaders.h"

#include <QTest>

#include <memory>

using namespace Quelm;
using namespace Quelm::Headers;

namespace {

// The header is returned even when parse() fails, so a caller can check what a rejected value
// leaves in the object.
template<typename T> std::unique_ptr<T> parsed(const QByteArray &value, bool *ok = nullptr)
{
    auto header = std::make_unique<T>();
    const char *cursor = value.constData();
    const bool result = header->parse(cursor, value.constData() + value.size());
    if (ok)
        *ok = result;
    return header;
}

} // namespace

class tst_NewsHeaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void control_data();
    void control();
    void newsgroups_data();
    void newsgroups();
    void newsgroupsUnicode();
    void lines_data();
    void lines();
};

void tst_NewsHeaders::control_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("cancel") << QByteArray("cancel <a@b>") << true << QByteArray("cancel")
                            << QByteArray("<a@b>") << true << QByteArray("Control: cancel <a@b>");
    // The type keeps its capitals when read and written, yet isCancel() must hold, so that check
    // ignores case. The leading blank is dropped and the tab is written as one space.
    QTest::newRow("capitals") << QByteArray(" CANCEL\t<a@b>") << true << QByteArray("CANCEL")
                              << QByteArray("<a@b>") << true << QByteArray("Control: CANCEL <a@b>");
    QTest::newRow("type alone") << QByteArray("checkgroups") << true << QByteArray("checkgroups")
                                << QByteArray() << false << QByteArray("Control: checkgroups");
    // Only the blank between type and parameter is removed; the double space inside and the
    // trailing space survive.
    QTest::newRow("parameter kept as is")
        << QByteArray("newgroup a.b (x)  moderated ") << true << QByteArray("newgroup")
        << QByteArray("a.b (x)  moderated ") << false
        << QByteArray("Control: newgroup a.b (x)  moderated ");
    // A value of blanks fails to parse, and then even the header name is not written.
    QTest::newRow("empty") << QByteArray(" ") << false << QByteArray() << QByteArray() << false
                           << QByteArray();
}

void tst_NewsHeaders::control()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, parameter);
    QFETCH(bool, cancel);
    QFETCH(QByteArray, written);

    bool result = false;
    auto header = parsed<Control>(input, &result);
    QCOMPARE(result, ok);
    QCOMPARE(header->controlType(), type);
    QCOMPARE(header->parameter(), parameter);
    QCOMPARE(header->isCancel(), cancel);
    QCOMPARE(header->as7BitString(true), written);

    // This runs after each row, the failed one included, so setCancel() must replace both type and
    // parameter.
    header->setCancel("<x@y>");
    QVERIFY(header->isCancel());
    QCOMPARE(header->as7BitString(false), QByteArray("cancel <x@y>"));
}

void tst_NewsHeaders::newsgroups_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("groups");

    QTest::newRow("comma and blank") << QByteArray("comp.lang.c++, de.comp.os")
                                     << QList<QByteArray> { "comp.lang.c++", "de.comp.os" };
    QTest::newRow("blank only") << QByteArray("a.b c.d") << QList<QByteArray> { "a.b", "c.d" };
    // Blanks next to a comma merge with it, but two commas keep the empty entry between them, so
    // this input counts as three groups.
    QTest::newRow("two commas") << QByteArray("a,,b") << QList<QByteArray> { "a", "", "b" };
    QTest::newRow("one") << QByteArray(" alt.test ") << QList<QByteArray> { "alt.test" };
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>();
    // VT and FF are separators, so the walk ends on them.
    QTest::newRow("vertical tab") << QByteArray("a\vb") << QList<QByteArray> { "a", "b" };
    QTest::newRow("form feeds only") << QByteArray("\f\v\f") << QList<QByteArray>();
    QTest::newRow("form feed before comma")
        << QByteArray("a\f,\fb") << QList<QByteArray> { "a", "b" };
}

void tst_NewsHeaders::newsgroups()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, groups);

    bool result = false;
    auto header = parsed<Newsgroups>(input, &result);
    // Empty input must parse too: a list without groups is valid here, unlike an empty Control
    // value.
    QVERIFY(result);
    QCOMPARE(header->groups(), groups);
    QCOMPARE(header->isCrossposted(), groups.size() > 1);
    // The input separators are not kept: "a.b c.d" is written as "Newsgroups: a.b,c.d".
    QCOMPARE(header->as7BitString(true),
             groups.isEmpty() ? QByteArray() : "Newsgroups: " + groups.join(','));

    FollowUpTo followUp;
    followUp.from7BitString(input);
    QCOMPARE(followUp.groups(), groups);
    QCOMPARE(followUp.type(), "Followup-To");
}

void tst_NewsHeaders::newsgroupsUnicode()
{
    Newsgroups header;
    header.fromUnicodeString(QStringLiteral("de.grüße, a.b"));
    QCOMPARE(header.groups(), (QList<QByteArray> { QStringLiteral("de.grüße").toUtf8(), "a.b" }));
    QCOMPARE(header.asUnicodeString(), QStringLiteral("de.grüße,a.b"));
    QCOMPARE(header.rfc2047Charset(), QByteArray("UTF-8"));

    header.setGroups({ "x.y" });
    QVERIFY(!header.isCrossposted());
    QCOMPARE(header.as7BitString(false), QByteArray("x.y"));
}

void tst_NewsHeaders::lines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("count");

    QTest::newRow("number") << QByteArray(" 42") << 42;
    // Reading stops at the first character that is no digit, so 42 is kept. Without a leading
    // digit the result is -1.
    QTest::newRow("trailing letter") << QByteArray("42x") << 42;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("letter") << QByteArray("x") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    // Would wrap to 1 if read modulo 2^32.
    QTest::newRow("overflow") << QByteArray("4294967297") << -1;
}

void tst_NewsHeaders::lines()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);

    Lines header;
    // The old value 7 shows whether a failed parse resets the count to -1 or leaves it standing.
    header.setNumberOfLines(7);
    const char *cursor = input.constData();
    QCOMPARE(header.parse(cursor, input.constData() + input.size()), count >= 0);
    QCOMPARE(header.numberOfLines(), count);
    // Zero is a real count: "0" is not empty and is written as "Lines: 0".
    QCOMPARE(header.isEmpty(), count < 0);
    const QByteArray number = count < 0 ? QByteArray() : QByteArray::number(count);
    QCOMPARE(header.as7BitString(false), number);
    QCOMPARE(header.as7BitString(true), count < 0 ? QByteArray() : "Lines: " + number);
    QCOMPARE(header.asUnicodeString(), QString::fromLatin1(number));
}

QTEST_APPLESS_MAIN(tst_NewsHeaders)
#include "tst_newsheaders.moc"
