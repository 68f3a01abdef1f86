#include "classify.h"
#include "content.h"
#include "contenttreeutil.h"
#include "message.h"
#include "testutil.h"
#include "transferencoding.h"

#include <QSet>
#include <QTest>

using namespace Quelm;

class tst_Corpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void indexAndAttachments_data() { roundTrip_data(); }
    void indexAndAttachments();
};

void tst_Corpus::initTestCase()
{
    if (QuelmTest::corpusMessages().isEmpty())
        QSKIP("The corpus of real messages is not there");
}

void tst_Corpus::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    const QString dir = QuelmTest::corpusDir();
    for (const QString &path : QuelmTest::corpusMessages())
        QTest::newRow(qPrintable(path.mid(dir.size() + 1))) << path;
}

void tst_Corpus::roundTrip()
{
    QFETCH(QString, path);
    const QByteArray input = CRLFtoLF(QuelmTest::readFile(path));

    // Parsed, assembled and written, the message reads back as the same tree.
    Message first;
    first.setContent(input);
    first.parse();
    const QList<QByteArray> tree = QuelmTest::describeTree(&first);
    first.assemble();
    Message second;
    second.setContent(first.encodedContent());
    second.parse();
    QCOMPARE(QuelmTest::describeTree(&second), tree);

    // Frozen, it writes back what it read.
    if (input.contains("\n\n")) {
        Message frozen;
        frozen.setFrozen(true);
        frozen.setContent(input);
        frozen.parse();
        frozen.assemble();
        QVERIFY(frozen.encodedContent() == input);
    }
}

void tst_Corpus::indexAndAttachments()
{
    QFETCH(QString, path);
    Message m;
    m.setContent(CRLFtoLF(QuelmTest::readFile(path)));
    m.parse();

    // Every node, those inside enclosed messages too, is found by its index.
    const QList<Content *> nodes = QuelmTest::allNodes(&m);
    for (Content *c : nodes)
        QCOMPARE(m.content(c->index()), c);

    // The attachments are nodes of the tree, each listed once, and found
    // exactly when the message is said to have one.
    const QSet<Content *> inTree(nodes.cbegin(), nodes.cend());
    const QList<Content *> attachments = m.attachments();
    QCOMPARE(QSet<Content *>(attachments.cbegin(), attachments.cend()).size(), attachments.size());
    for (Content *c : attachments)
        QVERIFY(inTree.contains(c));
    QCOMPARE(hasAttachment(&m), !attachments.isEmpty() || isAttachment(&m));
}

QTEST_APPLESS_MAIN(tst_Corpus)

#include "tst_corpus.moc"
