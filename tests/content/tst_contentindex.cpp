/*
 * Checks the dotted index that names a node by its position at each level, such as 2.1 for the
 * first child of the second child. The first tests treat the index as a plain value: its text
 * form, editing at both ends, copying and comparing. The later ones build Content trees and go
 * both ways, from index to node with content() and from node to index with index() and
 * indexForContent().
 */
#include "content.h"
#include "contentindex.h"

#include <QTest>

using namespace Quelm;

class tst_ContentIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void pushPopUp();
    void copyOnWrite();
    void equalityAndHash();
    void tree_data();
    void tree();
    void nodeOutsideItsParent();
    void deepTree();
};

void tst_ContentIndex::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("written");

    QTest::newRow("two levels") << "2.1" << true << "2.1";
    QTest::newRow("one") << "7" << true << "7";
    // Zero is accepted as text although children are counted from 1; the tree rows show that no
    // node answers to it.
    QTest::newRow("zero") << "0" << true << "0";
    // Parts have the range of unsigned 32-bit numbers: 4294967295 is accepted, and one more makes
    // the whole index invalid, not just that part.
    QTest::newRow("largest") << "4294967295.1" << true << "4294967295.1";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("empty part") << "1..2" << false << "";
    QTest::newRow("trailing dot") << "1." << false << "";
    QTest::newRow("leading dot") << ".1" << false << "";
    QTest::newRow("letter") << "1.x" << false << "";
    QTest::newRow("overflow") << "1.4294967296" << false << "";
    QTest::newRow("negative") << "1.-2" << false << "";
}

void tst_ContentIndex::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, written);
    const ContentIndex index(text);
    QCOMPARE(index.isValid(), valid);
    // A failed parse keeps nothing of the parts before the error: "1.x" is written as empty text,
    // not as "1".
    QCOMPARE(index.toString(), written);
}

void tst_ContentIndex::pushPopUp()
{
    ContentIndex a(u"1.2.3");
    // pop() and push() work at the front, the end nearest the root, while up() takes off the last
    // number and so leads to the parent.
    QCOMPARE(a.pop(), 1u);
    QCOMPARE(a.toString(), QStringLiteral("2.3"));

    ContentIndex b(u"1.2.3");
    QCOMPARE(b.up(), 3u);
    QCOMPARE(b.toString(), QStringLiteral("1.2"));

    ContentIndex c(u"2.3");
    c.push(4);
    QCOMPARE(c.toString(), QStringLiteral("4.2.3"));

    ContentIndex d;
    d.push(5);
    QVERIFY(d.isValid());
    QCOMPARE(d.pop(), 5u);
    QVERIFY(!d.isValid());
}

void tst_ContentIndex::copyOnWrite()
{
    ContentIndex original(u"1.2.3");
    const ContentIndex copy = original;
    original.push(9);
    QCOMPARE(copy.toString(), QStringLiteral("1.2.3"));
    original.pop();
    original.pop();
    original.up();
    QCOMPARE(original.toString(), QStringLiteral("2"));
    QCOMPARE(copy.toString(), QStringLiteral("1.2.3"));

    ContentIndex moved = std::move(original);
    QCOMPARE(moved.toString(), QStringLiteral("2"));
    original = copy; // a moved-from index can be assigned to
    QCOMPARE(original, copy);
}

void tst_ContentIndex::equalityAndHash()
{
    const ContentIndex a(u"1.2");
    const ContentIndex b(u"1.2");
    const ContentIndex c(u"1.2.1");
    QVERIFY(a == b);
    QVERIFY(!(a != b));
    // Equal indexes must give equal hashes under the same seed, or lookups in a QHash would miss
    // them.
    QCOMPARE(qHash(a, 7), qHash(b, 7));
    QVERIFY(a != c);
    // Text that cannot be parsed gives the same value as an index built from nothing.
    QVERIFY(ContentIndex() == ContentIndex(u"x"));
}

// root: [1: leaf, 2: [2.1: leaf, 2.2: leaf]]
struct Tree
{
    // The member initializers below run before this body, so the four pointers are already set
    // here.
    Tree()
    {
        root.appendContent(one);
        root.appendContent(two);
        two->appendContent(twoOne);
        two->appendContent(twoTwo);
    }
    Content root;
    Content *one = new Content;
    Content *two = new Content;
    Content *twoOne = new Content;
    Content *twoTwo = new Content;
};

void tst_ContentIndex::tree_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("node"); // 0 root, 1 one, 2 two, 3 twoOne, 4 twoTwo, -1 none

    QTest::newRow("root") << "" << 0;
    QTest::newRow("first") << "1" << 1;
    QTest::newRow("inner second") << "2.2" << 4;
    QTest::newRow("inner first") << "2.1" << 3;
    QTest::newRow("past the end") << "3" << -1;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("below a leaf") << "1.1" << -1;
    QTest::newRow("inner past the end") << "2.3" << -1;
}

void tst_ContentIndex::tree()
{
    QFETCH(QString, index);
    QFETCH(int, node);
    Tree t;
    Content *const nodes[] = { &t.root, t.one, t.two, t.twoOne, t.twoTwo };
    Content *expected = node < 0 ? nullptr : nodes[node];
    QCOMPARE(t.root.content(ContentIndex(index)), expected);
    if (expected) {
        QCOMPARE(expected->index().toString(), index);
        QCOMPARE(t.root.indexForContent(expected).toString(), index);
    }
}

void tst_ContentIndex::nodeOutsideItsParent()
{
    Tree t;
    // Declared after t and so destroyed before it, which keeps the parent pointer valid for its
    // whole life.
    Content stranger(t.two); // parent pointer set, but not listed
    QVERIFY(!stranger.index().isValid());
    QVERIFY(!t.root.indexForContent(&stranger).isValid());
    QVERIFY(!t.two->indexForContent(t.one).isValid()); // not below two
    // The result is relative to the node that is asked: 2 from two, where the root would give 2.2.
    QCOMPARE(t.two->indexForContent(t.twoTwo).toString(), QStringLiteral("2"));
    QVERIFY(!t.root.index().isValid());
}

void tst_ContentIndex::deepTree()
{
    // Walking a deep path needs no recursion.
    Content root;
    Content *node = &root;
    QString path;
    for (int i = 0; i < 3000; ++i) {
        auto *child = new Content;
        // The leaf in front makes the path run through child 2 at each level, so a walk that just
        // took first children would fail.
        node->appendContent(new Content);
        node->appendContent(child);
        node = child;
        path += i ? QStringLiteral(".2") : QStringLiteral("2");
    }
    QCOMPARE(node->index().toString(), path);
    QCOMPARE(root.content(ContentIndex(path)), node);
}

QTEST_APPLESS_MAIN(tst_ContentIndex)
#include "tst_contentindex.moc"
