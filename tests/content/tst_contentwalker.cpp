/*
 * Checks a pull-style walk of a content tree: next() hands out nodes parent first until it returns
 * null, while index(), depth() and skipChildren() refer to the node handed out last. One parsed
 * sample serves both the ordering and the const checks; the ordering rows turn each step into an
 * "index@depth" string, so a wrong order, depth or skip shows up as a list difference. Hand-built
 * nodes cover the null, single-node and very deep cases.
 */
#include "contenttreeutil.h"
#include "contentwalker.h"
#include "message.h"

#include <QTest>
#include <QThread>

#include <type_traits>

using namespace Quelm;

namespace {

// A mixed message: a text part, an alternative of two, and a forwarded
// message whose body is a mixed multipart of two parts.
const QByteArray nested = "Content-Type: multipart/mixed; boundary=\"a\"\n"
                          "\n"
                          "--a\n"
                          "\n"
                          "one\n"
                          "--a\n"
                          "Content-Type: multipart/alternative; boundary=\"b\"\n"
                          "\n"
                          "--b\n"
                          "\n"
                          "two.one\n"
                          "--b\n"
                          "\n"
                          "two.two\n"
                          "--b--\n"
                          "--a\n"
                          "Content-Type: message/rfc822\n"
                          "\n"
                          "Subject: inner\n"
                          "Content-Type: multipart/mixed; boundary=\"c\"\n"
                          "\n"
                          "--c\n"
                          "\n"
                          "three.one.one\n"
                          "--c\n"
                          "\n"
                          "three.one.two\n"
                          "--c--\n"
                          "--a--\n";

// The index and depth of every node the walk returns, skipping below the
// node at skipAt unless it is null ("" is the top).
QStringList walked(Content *root, const QString &skipAt = QString())
{
    QStringList seen;
    ContentWalker walker(root);
    while (Content *c = walker.next()) {
        const QString index = walker.index().toString();
        // The top's index prints as an empty string, so its entry is "@0"; the second part of the
        // alternative gives "2.2@2".
        seen.append(index + QLatin1Char('@') + QString::number(walker.depth()));
        // The index names the node it was given with.
        if (root->content(walker.index()) != c)
            seen.append(QStringLiteral("wrong index"));
        // A null QString compares equal to "", so without the isNull() test a run meant to skip
        // nothing would stop below the top.
        if (!skipAt.isNull() && index == skipAt)
            walker.skipChildren();
    }
    return seen;
}

} // namespace

class tst_ContentWalker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void documentOrder_data();
    void documentOrder();
    void emptyWalk();
    void constWalk();
    void deepChainOnSmallStack();
};

void tst_ContentWalker::documentOrder_data()
{
    QTest::addColumn<QString>("skipAt");
    QTest::addColumn<QStringList>("expected");

    const QStringList all { QStringLiteral("@0"),     QStringLiteral("1@1"),
                            QStringLiteral("2@1"),    QStringLiteral("2.1@2"),
                            QStringLiteral("2.2@2"),  QStringLiteral("3@1"),
                            QStringLiteral("3.1@2"),  QStringLiteral("3.1.1@3"),
                            QStringLiteral("3.1.2@3") };
    QTest::newRow("whole tree") << QString() << all;
    // Only 2.1 and 2.2, at(3) and at(4), go missing; the walk resumes with the sibling 3.
    QTest::newRow("skip a multipart")
        << QStringLiteral("2") << QStringList { all.at(0), all.at(1), all.at(2), all.at(5),
                                                all.at(6), all.at(7), all.at(8) };
    // Below an enclosed message's node lies the message, then its parts.
    QTest::newRow("skip the enclosed message")
        << QStringLiteral("3.1") << QStringList { all.at(0), all.at(1), all.at(2), all.at(3),
                                                  all.at(4), all.at(5), all.at(6) };
    QTest::newRow("skip a leaf") << QStringLiteral("1") << all;
    // QStringLiteral("") is empty but not null, which tells this row apart from the "whole tree"
    // one.
    QTest::newRow("skip the top") << QStringLiteral("") << QStringList { all.at(0) };
}

void tst_ContentWalker::documentOrder()
{
    QFETCH(QString, skipAt);
    QFETCH(QStringList, expected);

    const auto message = QuelmTest::parsed<Message>(nested);
    QCOMPARE(walked(message.get(), skipAt), expected);
}

void tst_ContentWalker::emptyWalk()
{
    // The cast supplies the node type, which a bare nullptr does not carry.
    ContentWalker walker(static_cast<Content *>(nullptr));
    QCOMPARE(walker.next(), nullptr);
    // A finished walk stays finished when asked again.
    QCOMPARE(walker.next(), nullptr);

    // A lone node is returned once, at depth 0.
    Content lone;
    ContentWalker single(&lone);
    QCOMPARE(single.next(), &lone);
    QCOMPARE(single.depth(), 0);
    QVERIFY(!single.index().isValid());
    QCOMPARE(single.next(), nullptr);
}

void tst_ContentWalker::constWalk()
{
    const auto message = QuelmTest::parsed<Message>(nested);
    const Message *constMessage = message.get();
    ContentWalker walker(constMessage);
    // The operand of decltype is not evaluated, so this does not advance the walk.
    static_assert(std::is_same_v<decltype(walker.next()), const Content *>);
    QList<const Content *> nodes;
    while (const Content *c = walker.next())
        nodes.append(c);
    const QList<Content *> mutableNodes = QuelmTest::allNodes(message.get());
    // The two list types differ in constness, hence the copy; the comparison covers both order and
    // node identity.
    QCOMPARE(nodes, QList<const Content *>(mutableNodes.cbegin(), mutableNodes.cend()));
}

// A chain far deeper than the parser builds, walked on a small stack.
void tst_ContentWalker::deepChainOnSmallStack()
{
    constexpr int depth = 20000;
    // Built and destroyed on the calling thread, so that only the walk has to fit the small stack.
    Content root;
    Content *node = &root;
    for (int i = 0; i < depth; ++i) {
        auto *child = new Content;
        node->appendContent(child);
        node = child;
    }
    const Content *bottom = node;

    int count = 0;
    // Stays -1 if the walk never reaches the bottom node.
    int bottomDepth = -1;
    QThread *thread = QThread::create([&] {
        ContentWalker walker(&root);
        while (const Content *c = walker.next()) {
            ++count;
            if (c == bottom)
                bottomDepth = walker.depth();
        }
    });
    // Must precede start() to take effect. 131072 bytes over 20000 levels leave about 6 bytes a
    // level, too few for a call frame each, so a recursive walk would overflow.
    thread->setStackSize(128 * 1024);
    thread->start();
    // The lambda writes to locals by reference; they may be read, and the thread deleted, only
    // once it has ended.
    QVERIFY(thread->wait());
    delete thread;
    // The root comes on top of the 20000 appended nodes; being at depth 0, it puts the bottom at
    // exactly 20000.
    QCOMPARE(count, depth + 1);
    QCOMPARE(bottomDepth, depth);
}

QTEST_GUILESS_MAIN(tst_ContentWalker)
#include "tst_contentwalker.moc"
