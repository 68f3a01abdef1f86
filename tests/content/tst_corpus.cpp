#include "content.h"
#include "mimeheaders.h"
#include "testutil.h"
#include "transferencoding.h"

#include <QTest>

using namespace Quelm;

namespace {

// The tree as text: the MIME headers of every node, with the decoded body
// of each leaf.
QByteArray describe(const Content *c, int level = 0)
{
    QByteArray out(level * 2, ' ');
    for (const char *name :
         { "Content-Type", "Content-Transfer-Encoding", "Content-Disposition" }) {
        if (const Headers::Base *h = c->headerByType(name))
            if (!h->isEmpty()) // an empty header is not written
                out += h->as7BitString(true) + " | ";
    }
    const QList<Content *> children = c->contents();
    if (children.isEmpty())
        out += "body: " + c->decodedContent().toHex();
    out += '\n';
    for (const Content *child : children)
        out += describe(child, level + 1);
    return out;
}

} // namespace

class tst_Corpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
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
    Content first;
    first.setContent(input);
    first.parse();
    const QByteArray tree = describe(&first);
    first.assemble();
    Content second;
    second.setContent(first.encodedContent());
    second.parse();
    // Line by line, so a failure shows the node that differs.
    QCOMPARE(describe(&second).split('\n'), tree.split('\n'));

    // Frozen, it writes back what it read.
    if (input.contains("\n\n")) {
        Content frozen;
        frozen.setFrozen(true);
        frozen.setContent(input);
        frozen.parse();
        frozen.assemble();
        QVERIFY(frozen.encodedContent() == input);
    }
}

QTEST_APPLESS_MAIN(tst_Corpus)

#include "tst_corpus.moc"
