/*
 * Checks the defects that parsed messages report: the kind, the byte offset and, for some kinds, a
 * detail. Table rows pair raw input with the expected strings; defects() parses the input,
 * flattens the defects of the whole node tree with describeDefects() and compares. A separate case
 * drives multipart nesting past the depth the library reads.
 */
#include "content.h"
#include "contenttreeutil.h"
#include "message.h"

#include <QTest>

using namespace Quelm;

namespace {

// Every defect of the tree as "kind@offset" or "kind@offset:detail", in
// tree order.
QStringList describeDefects(Content *root)
{
    QStringList rv;
    // Nodes are visited in tree order, not by offset, so a defect of the root at the end of the
    // input, such as 79, comes before one of its first part at 47.
    for (Content *c : QuelmTest::allNodes(root)) {
        for (const ContentDefect &d : c->defects()) {
            QString s = QString::fromLatin1(ContentDefect::kindName(d.kind)) + u'@'
                + QString::number(d.offset);
            if (!d.detail.isEmpty())
                s += u':' + QString::fromLatin1(d.detail);
            rv << s;
        }
    }
    return rv;
}

} // namespace

class tst_ContentDefects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defects_data();
    void defects();
    void deepNesting();
};

void tst_ContentDefects::defects_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("clean") << QByteArray("From: a@b\nSubject: s\n\nbody\n") << QStringList();
    // The offset is that of the first line that is no header: "From: a@b\n" takes 10 bytes and
    // "Subject: s\n" 11, hence 21.
    QTest::newRow("missing blank line")
        << QByteArray("From: a@b\nSubject: s\nThis line starts the body\n")
        << QStringList { "missing-blank-line@21" };
    QTest::newRow("line without colon")
        << QByteArray("From andy@x.invalid\nSubject: s\n continued\nstray\n\nbody\n")
        << QStringList { "header-without-colon@0", "header-without-colon@42" };
    QTest::newRow("CR LF head") << QByteArray("Subject: s\r\nstray\r\n\r\nbody\r\n")
                                << QStringList { "header-without-colon@12" };
    QTest::newRow("bad encoded word and unreadable fields")
        << QByteArray("Subject: =?utf-8?x?abc?= ok\nDate: yesterday\nTo: a@b, <<\n\nbody\n")
        << QStringList { "bad-encoded-word@0:Subject", "unparsable-field@28:Date",
                         "unparsable-field@44:To" };
    // Offsets of parts count from the start of the message.
    QTest::newRow("part without head, boundary never closed")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\njust text\n--b\n"
                      "Subject: =?x\n\nlast")
        << QStringList { "boundary-never-closed@79:b", "missing-head@47",
                         "bad-encoded-word@61:Subject" };
    QTest::newRow("enclosed message")
        << QByteArray("Content-Type: message/rfc822\n\nDate: soon\n\nbody\n")
        << QStringList { "unparsable-field@30:Date" };
}

void tst_ContentDefects::defects()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);

    auto m = QuelmTest::parsed<Message>(input);
    // Taken before the defects are asked for, so that the second comparison can show whether
    // asking altered the tree.
    const QList<QByteArray> tree = QuelmTest::describeTree(m.get());
    QCOMPARE(describeDefects(m.get()), expected);
    // Asking changes nothing that was read.
    QCOMPARE(QuelmTest::describeTree(m.get()), tree);
}

void tst_ContentDefects::deepNesting()
{
    // Deeper than the library reads: the innermost body stays as bytes and
    // one defect says so.
    QByteArray input;
    // A round opens a multipart and at once its first part, which the next round makes a multipart
    // again: 80 levels, none of them closed.
    for (int i = 0; i < 80; ++i)
        input += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b"
            + QByteArray::number(i) + '\n';
    input += "\ntext\n";
    auto m = QuelmTest::parsed<Message>(input);
    const QStringList found = describeDefects(m.get());
    // Filtered by kind because the unclosed boundaries may add defects of their own; the limit
    // must be reported once, not per level.
    QCOMPARE(found.filter(QStringLiteral("nesting-limit-reached")).size(), 1);
}

QTEST_APPLESS_MAIN(tst_ContentDefects)

#include "tst_contentdefects.moc"
