/*
 * Exercises a tree node class, Content, on its raw head and body bytes, its list of header
 * objects, its child list and parent pointer, and its size and depth figures. Small header and
 * node subclasses stand in for real ones and count their own destruction through an int pointer,
 * so a test can tell who owned an object and when it was freed. The test methods build their own
 * nodes and share no state, so they can run in any order. Where the public interface does not show
 * enough, ContentPrivate::get() reaches into the node's private data.
 */
#include "content.h"
#include "content_p.h"
#include "unstructured.h"

#include <QTest>

using namespace Quelm;

namespace {

// A header of a fixed name holding a plain value; counts its deletions so
// tests see ownership at work.
template<const char *Name> class NamedHeader : public Headers::Base
{
public:
    // Both arguments have defaults so that the class can also be made without any, giving an empty
    // header whose deletion is not counted. A counter passed in must outlive the header, because
    // the destructor writes to it.
    explicit NamedHeader(const QByteArray &value = {}, int *deleted = nullptr)
        : value(value), deleted(deleted)
    {
    }
    ~NamedHeader() override
    {
        if (deleted)
            ++*deleted;
    }
    // The bytes are stored untouched, with no parsing or trimming, so a comparison in a test sees
    // exactly what the node handed over.
    void from7BitString(QByteArrayView s) override { value = s.toByteArray(); }
    // With the type included the result reads like a header line without its line end, for
    // instance "Keywords: k".
    QByteArray as7BitString(bool withHeaderType) const override
    {
        return (withHeaderType ? typeIntro() : QByteArray()) + value;
    }
    bool fromUnicodeString(const QString &s) override
    {
        value = s.toLatin1();
        return true;
    }
    QString asUnicodeString() const override { return QString::fromLatin1(value); }
    bool isEmpty() const override { return value.isEmpty(); }
    const char *type() const override { return Name; }
    // Gives the name from the class alone, when there is no object to ask; type() gives the same
    // name for an existing object.
    static const char *staticType() { return Name; }

    QByteArray value;
    int *deleted;
};

// A string literal cannot be a template argument, but an array with static storage can, so the
// names are defined as arrays here.
constexpr char subjectName[] = "Subject";
constexpr char keywordsName[] = "Keywords";
using TestSubject = NamedHeader<subjectName>;
using TestKeywords = NamedHeader<keywordsName>;

// Another class that answers to the name "Subject".
class OtherSubject : public TestKeywords
{
public:
    // Overrides only the virtual name. The inherited staticType() still says "Keywords", and the
    // object is no TestSubject, so matching by name and matching by class give different answers
    // for it.
    const char *type() const override { return subjectName; }
};

// A node whose destruction is observable.
// A node that assembles its header block without writing it.
class AssemblingContent : public Content
{
public:
    QByteArray assembled() { return assembleHeaders(); }
};

class TrackedContent : public Content
{
public:
    // Unlike in NamedHeader the counter is required: the destructor increments it without a null
    // check. It must also outlive the node.
    explicit TrackedContent(int *deleted, Content *parent = nullptr)
        : Content(parent), deleted(deleted)
    {
    }
    ~TrackedContent() override { ++*deleted; }
    int *deleted;
};

// Turns the headers into their written form in list order, so that one comparison covers order,
// names and values together.
QByteArrayList values(const QList<Headers::Base *> &headers)
{
    QByteArrayList result;
    for (const Headers::Base *h : headers)
        result << h->as7BitString(true);
    return result;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once for
// each row which that partner adds.
class tst_Content : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setHead_data();
    void setHead();
    void headApartFromFields_data();
    void headApartFromFields();
    void rawData();
    void hasContent();
    void clear();
    void headerLookups();
    void removeHeader();
    void setHeader();
    void typedHeader();
    void typedHeaderSkipsOtherClassOfSameName();
    void headerOwnership();
    void treeOperations();
    void replaceContent();
    void takeContent();
    void setParentSameParentKeepsOnlyChild();
    void setParentMovesBetweenParents();
    void setParentToChildlessNode();
    void appendRejectsCycles();
    void deletingChildDetachesIt();
    void topLevel();
    void storageSize();
    void nestingDepth();
};

// The rows pin down the line end rule: an LF is added unless the last byte already is one. Empty
// input therefore becomes "\n", and a final CR is completed to CR LF.
void tst_Content::setHead_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray("\n");
    QTest::newRow("no final LF") << QByteArray("A: b") << QByteArray("A: b\n");
    QTest::newRow("ends in LF") << QByteArray("A: b\n") << QByteArray("A: b\n");
    QTest::newRow("ends in CR") << QByteArray("A: b\r") << QByteArray("A: b\r\n");
}

void tst_Content::setHead()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    Content c;
    c.setHead(input);
    QCOMPARE(c.head(), expected);
}

// The change column picks the case of the switch in the test. The columns head, subject and
// written hold what is expected after that change but before the second parse; subjectReparsed is
// the Subject after it. The written bytes must be the same before and after that parse.
void tst_Content::headApartFromFields_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("objectsFirst");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("subjectReparsed");
    // The blank line and "body\n" make up the last six bytes, which chopped(6) cuts off below to
    // leave the two field lines with their LFs.
    const QByteArray input = "Subject: a\nX-A: 1\n\nbody\n";
    // Expected when the head is built from the fields after X-A became 2. Subject is still "a"
    // here, even in the row that set the head to "Subject: c", because the fields come from the
    // first parse.
    const QByteArray changedHead = "Subject: a\nX-A: 2\n";
    // Each row is added twice with the same expected values, as it must make no difference whether
    // the header objects exist before the change or are first asked for after it.
    for (const bool made : { false, true }) {
        const char *const when = made ? ", objects made first" : "";
        // Header objects stay until the next parse, made from the bytes
        // their fields were read from.
        QTest::addRow("read anew%s", when)
            << input << 0 << made << QByteArray("Subject: b\n") << QByteArray("a")
            << QByteArray("Subject: b\n\nnew\n") << QByteArray("b");
        // The new head is written as it stands, while the Subject object keeps "a" from the
        // earlier parse; only the next parse brings it to "c".
        QTest::addRow("head set%s", when)
            << input << 1 << made << QByteArray("Subject: c\n") << QByteArray("a")
            << QByteArray("Subject: c\n\nbody\n") << QByteArray("c");
        // A changed field has the head assembled from the fields.
        QTest::addRow("head set, field changed%s", when)
            << input << 2 << made << QByteArray("Subject: c\n") << QByteArray("a")
            << changedHead + "\nbody\n"
            << QByteArray("a");
        // Assembling alone leaves the head as it was.
        QTest::addRow("fields assembled%s", when)
            << input << 3 << made << QByteArray(input).chopped(6) << QByteArray("a") << input
            << QByteArray("a");
        // With no head the output starts with the blank line. The next parse then finds no
        // Subject, which the test reports as an empty value.
        QTest::addRow("head emptied%s", when)
            << input << 4 << made << QByteArray() << QByteArray("a") << QByteArray("\nbody\n")
            << QByteArray();
        // Kept in LF form when only some of its lines end in CR LF.
        QTest::addRow("some lines in CR LF%s", when)
            << QByteArray("Subject: a\r\nX-A: 1\nTo: b\r\n\r\nbody\r\n") << 5 << made
            << QByteArray("Subject: a\nX-A: 1\nTo: b\n") << QByteArray("a")
            << QByteArray("Subject: a\nX-A: 1\nTo: b\n\nbody\n") << QByteArray("a");
    }
}

// The head and the fields read from it part when the head is read or set
// anew without a parse, and meet again at the next parse.
void tst_Content::headApartFromFields()
{
    QFETCH(QByteArray, input);
    QFETCH(int, change);
    QFETCH(bool, objectsFirst);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, subjectReparsed);
    AssemblingContent c;
    c.setContent(input);
    c.parse();
    // Called only for its effect of having the header objects made now; the list itself is not
    // needed.
    if (objectsFirst)
        (void)c.headers();
    switch (change) {
    // Replaces the whole content without parsing it, so the fields still come from the old input.
    case 0:
        c.setContent("Subject: b\n\nnew\n");
        break;
    case 1:
        c.setHead("Subject: c\n");
        break;
    // The value is changed on the header object, with no call on the node. head() is still
    // expected to give "Subject: c\n" afterwards; the change shows in encodedContent().
    case 2:
        c.setHead("Subject: c\n");
        c.headerByType("X-A")->from7BitString("2");
        break;
    // The assembled block carries X-A: 2, yet head() and encodedContent() are expected to go on
    // giving X-A: 1.
    case 3:
        c.headerByType("X-A")->from7BitString("2");
        QCOMPARE(c.assembled(), QByteArray("Subject: a\nX-A: 2\n"));
        break;
    case 4:
        ContentPrivate::get(&c)->clearHead();
        break;
    // Nothing is changed here: the row with mixed line ends checks what reading and parsing alone
    // make of the input.
    case 5:
        break;
    }
    QCOMPARE(c.head(), head);
    const Headers::Base *s = c.headerByType("Subject");
    QVERIFY(s);
    QCOMPARE(s->as7BitString(false), subject);
    QCOMPARE(c.encodedContent(), written);
    // Holds for the emptied head too, since the body is still there.
    QCOMPARE(c.hasContent(), true);
    c.parse();
    // The lookup is repeated because header objects last only until the next parse, so the earlier
    // pointer must not be used past it.
    s = c.headerByType("Subject");
    QCOMPARE(s ? s->as7BitString(false) : QByteArray(), subjectReparsed);
    QCOMPARE(c.encodedContent(), written);
    // Head and fields agree again after the parse, so writing the fields back into the head must
    // not alter a byte.
    c.assemble();
    QCOMPARE(c.encodedContent(), written);
}

void tst_Content::rawData()
{
    Content c;
    QVERIFY(!c.isFrozen());
    QVERIFY(c.head().isEmpty());
    c.setBody("abc");
    QCOMPARE(c.body(), QByteArray("abc"));
    QVERIFY(ContentPrivate::get(&c)->bodyIsDecoded);
    // Replaces the body and marks it as not decoded. body() returns the stored bytes as they are
    // in either state; only the flag tells the two apart.
    c.setEncodedBody("YWJj");
    QCOMPARE(c.body(), QByteArray("YWJj"));
    QVERIFY(!ContentPrivate::get(&c)->bodyIsDecoded);
    c.setPreamble("pre");
    c.setEpilogue("epi");
    QCOMPARE(c.preamble(), QByteArray("pre"));
    QCOMPARE(c.epilogue(), QByteArray("epi"));

    // The flag is per node.
    Content parent;
    // Created with new because appendContent() hands it to the parent, which deletes it.
    auto *child = new Content;
    parent.appendContent(child);
    parent.setFrozen(true);
    QVERIFY(parent.isFrozen());
    QVERIFY(!child->isFrozen());
}

// A head, a body or a child is enough on its own, so each is tried on a fresh node.
void tst_Content::hasContent()
{
    Content c;
    QVERIFY(!c.hasContent());
    // An empty head counts as content once set, because setHead() stores it as "\n".
    c.setHead("");
    QVERIFY(c.hasContent());

    Content b;
    b.setBody("x");
    QVERIFY(b.hasContent());

    Content p;
    p.appendContent(new Content);
    QVERIFY(p.hasContent());
}

void tst_Content::clear()
{
    int headersDeleted = 0;
    int childrenDeleted = 0;
    Content c;
    c.setHead("Subject: x\n");
    c.setBody("body");
    c.setPreamble("pre");
    c.setEpilogue("epi");
    c.setFrozen(true);
    // The node takes over the header and the child below, so the counters show whether clear()
    // really deleted them or merely dropped them from its lists.
    c.appendHeader(new TestSubject("x", &headersDeleted));
    c.appendContent(new TrackedContent(&childrenDeleted));
    c.clear();
    QCOMPARE(headersDeleted, 1);
    QCOMPARE(childrenDeleted, 1);
    QVERIFY(c.headers().isEmpty());
    QVERIFY(c.contents().isEmpty());
    QVERIFY(c.head().isEmpty());
    QVERIFY(c.body().isEmpty());
    // What clear() keeps.
    QCOMPARE(c.preamble(), QByteArray("pre"));
    QCOMPARE(c.epilogue(), QByteArray("epi"));
    QVERIFY(c.isFrozen());

    // Without deletion the children go back to the caller.
    auto *kept = new TrackedContent(&childrenDeleted);
    c.appendContent(kept);
    c.clearContents(false);
    QVERIFY(c.contents().isEmpty());
    QCOMPARE(childrenDeleted, 1);
    // The node no longer belongs to a tree, so the test has to free it; the counter moves from 1
    // to 2 only here.
    delete kept;
    QCOMPARE(childrenDeleted, 2);
}

// Lookup by name ignores case. With several headers of one name, headerByType() gives the first in
// list order and headersByType() gives them all in that order; an absent name yields null or an
// empty list.
void tst_Content::headerLookups()
{
    Content c;
    auto *s1 = new TestSubject("one");
    auto *k = new TestKeywords("k");
    auto *s2 = new TestSubject("two");
    c.appendHeader(s1);
    c.appendHeader(k);
    c.appendHeader(s2);

    QCOMPARE(c.headers(), (QList<Headers::Base *> { s1, k, s2 }));
    QCOMPARE(c.headerByType("SUBJECT"), s1);
    QCOMPARE(c.headersByType("subject"), (QList<Headers::Base *> { s1, s2 }));
    QVERIFY(c.hasHeader("keywords"));
    // Names are compared whole.
    QVERIFY(!c.hasHeader("Subj"));
    QVERIFY(!c.hasHeader("Subject:"));
    QCOMPARE(c.headerByType("To"), nullptr);
    QVERIFY(c.headersByType("To").isEmpty());
}

// One call removes and deletes only the first header of the name, and the result says whether
// there was one. The two Subject headers thus take two calls, with the counter going to 1 and then
// 2, and the third call returns false.
void tst_Content::removeHeader()
{
    int deleted = 0;
    Content c;
    c.appendHeader(new TestSubject("one", &deleted));
    c.appendHeader(new TestKeywords("k", &deleted));
    c.appendHeader(new TestSubject("two", &deleted));

    QVERIFY(c.removeHeader("sUbJeCt"));
    QCOMPARE(deleted, 1);
    QVERIFY(c.hasHeader("Subject"));
    QCOMPARE(values(c.headers()), (QByteArrayList { "Keywords: k", "Subject: two" }));
    QVERIFY(c.removeHeader("Subject"));
    QVERIFY(!c.removeHeader("Subject"));
    QCOMPARE(deleted, 2);
    QCOMPARE(values(c.headers()), QByteArrayList { "Keywords: k" });
}

void tst_Content::setHeader()
{
    int deleted = 0;
    Content c;
    c.appendHeader(new TestSubject("old1", &deleted));
    // Given no counter, so that the count covers the two old Subject headers only.
    c.appendHeader(new TestKeywords("k"));
    c.appendHeader(new TestSubject("old2", &deleted));
    c.setHeader(new TestSubject("new"));
    // Only the first older one goes; the new one is last.
    QCOMPARE(deleted, 1);
    QCOMPARE(values(c.headers()),
             (QByteArrayList { "Keywords: k", "Subject: old2", "Subject: new" }));

    // appendHeader keeps the others of the name.
    c.appendHeader(new TestKeywords("k2"));
    QCOMPARE(c.headersByType("Keywords").size(), 2);
}

void tst_Content::typedHeader()
{
    Content c;
    c.appendHeader(new TestKeywords("k"));
    QCOMPARE(c.header<TestSubject>(), nullptr);
    QCOMPARE(c.header<TestSubject>(false), nullptr);
    QCOMPARE(c.headers().size(), 1);

    // Passing true makes an absent header, empty and last in the list; without it the calls above
    // returned null and added nothing. Asking again must find this same object, so the list stays
    // at two.
    TestSubject *created = c.header<TestSubject>(true);
    QVERIFY(created);
    QVERIFY(created->isEmpty());
    QCOMPARE(c.headers().last(), created);
    QCOMPARE(c.header<TestSubject>(true), created);
    QCOMPARE(c.headers().size(), 2);

    const Content &constRef = c;
    QCOMPARE(constRef.header<TestSubject>(), created);
}

void tst_Content::typedHeaderSkipsOtherClassOfSameName()
{
    // A header of another class that answers to the name must not be handed
    // out as the typed class.
    Content c;
    // Placed first on purpose: a lookup that stopped at the first header of the right name would
    // not get to the real one behind it.
    c.appendHeader(new OtherSubject);
    QCOMPARE(c.header<TestSubject>(), nullptr);
    auto *real = new TestSubject("s");
    c.appendHeader(real);
    QCOMPARE(c.header<TestSubject>(), real);
    // Asking for creation must still find the existing header rather than add another.
    QCOMPARE(c.header<TestSubject>(true), real);
}

void tst_Content::headerOwnership()
{
    int headersDeleted = 0;
    int childrenDeleted = 0;
    {
        // The inner scope destroys the node before the counters are checked. Three headers are
        // expected, one of them on the child, and two nodes, the child and the one inside it, so
        // deletion has to reach through the whole tree.
        Content c;
        c.appendHeader(new TestSubject("s", &headersDeleted));
        c.appendHeader(new TestKeywords("k", &headersDeleted));
        auto *child = new TrackedContent(&childrenDeleted);
        child->appendHeader(new TestSubject("c", &headersDeleted));
        child->appendContent(new TrackedContent(&childrenDeleted));
        c.appendContent(child);
        // Appending the same object again must not make it owned twice.
        c.appendHeader(c.headers().first());
        QCOMPARE(c.headers().size(), 2);
    }
    QCOMPARE(headersDeleted, 3);
    QCOMPARE(childrenDeleted, 2);
}

void tst_Content::treeOperations()
{
    Content root;
    auto *a = new Content;
    auto *b = new Content;
    auto *c = new Content;
    root.appendContent(b);
    root.prependContent(a);
    root.appendContent(c);
    QCOMPARE(root.contents(), (QList<Content *> { a, b, c }));
    QCOMPARE(a->parent(), &root);
    QCOMPARE(c->parent(), &root);
    QVERIFY(!a->isTopLevel());
    QVERIFY(root.isTopLevel());

    // Appending a child again moves it instead of listing it twice.
    root.appendContent(a);
    QCOMPARE(root.contents(), (QList<Content *> { b, c, a }));

    // A child of another node moves over.
    Content other;
    // Gives the node a child of its own, so that the arrival of b must extend the list to two.
    other.appendContent(new Content);
    other.appendContent(b);
    QCOMPARE(root.contents(), (QList<Content *> { c, a }));
    QCOMPARE(other.contents().size(), 2);
    QCOMPARE(b->parent(), &other);

    // Constructing with a parent does not make a child.
    Content loose(&root);
    // The parent pointer alone does not confer ownership: root does not list this node and so will
    // not delete it, which lets it live on the stack.
    QCOMPARE(loose.parent(), &root);
    QCOMPARE(root.contents().size(), 2);
}

void tst_Content::replaceContent()
{
    int deleted = 0;
    Content root;
    auto *a = new TrackedContent(&deleted);
    auto *c = new Content;
    auto *b = new Content;
    root.appendContent(a);
    root.appendContent(c);
    root.replaceContent(a, b);
    QCOMPARE(deleted, 1);
    // The replacement goes to the end and not to the place of the old child: a, c becomes c, b.
    QCOMPARE(root.contents(), (QList<Content *> { c, b }));
    QCOMPARE(b->parent(), &root);

    // Not a child: nothing happens, nothing is deleted.
    auto *stranger = new TrackedContent(&deleted);
    auto *unused = new Content;
    root.replaceContent(stranger, unused);
    QCOMPARE(deleted, 1);
    QCOMPARE(root.contents(), (QList<Content *> { c, b }));
    QCOMPARE(unused->parent(), nullptr);
    // Neither node was taken into the tree, so both are still the test's to free.
    delete stranger;
    delete unused;

    // Replacing a child by itself must not delete it.
    root.replaceContent(c, c);
    QCOMPARE(root.contents(), (QList<Content *> { c, b }));
}

// Taking a child out clears its parent pointer and passes ownership to the caller, hence the
// delete at the end.
void tst_Content::takeContent()
{
    Content root;
    auto *a = new Content;
    root.appendContent(a);
    root.appendContent(new Content);
    Content *taken = root.takeContent(a);
    QCOMPARE(taken, a);
    QCOMPARE(a->parent(), nullptr);
    QCOMPARE(root.contents().size(), 1);

    // Not a child: null, and the parent pointer stays.
    Content other;
    // Has a parent but is in no child list, so membership must be judged by the list and not by
    // the pointer.
    auto *loose = new Content(&other);
    QCOMPARE(root.takeContent(loose), nullptr);
    QCOMPARE(loose->parent(), &other);
    QCOMPARE(root.takeContent(nullptr), nullptr);
    delete loose;
    delete taken;
}

// Setting the parent a node already has must leave the child list alone. Removing and appending it
// again would turn only, second into second, only, which the case with a sibling would show.
void tst_Content::setParentSameParentKeepsOnlyChild()
{
    int deleted = 0;
    {
        Content root;
        auto *only = new TrackedContent(&deleted);
        root.appendContent(only);
        only->setParent(&root);
        QCOMPARE(root.contents(), QList<Content *> { only });
        QCOMPARE(only->parent(), &root);

        // With siblings the order stays as it was.
        auto *second = new Content;
        root.appendContent(second);
        only->setParent(&root);
        QCOMPARE(root.contents(), (QList<Content *> { only, second }));
    }
    // The child was still owned by the tree.
    QCOMPARE(deleted, 1);
}

void tst_Content::setParentMovesBetweenParents()
{
    Content first;
    Content second;
    auto *node = new Content;
    first.appendContent(node);
    // The target needs a child beforehand: setParent() adds the node to the list of a parent that
    // has children, but on a childless one it sets just the pointer, as setParentToChildlessNode()
    // checks.
    second.appendContent(new Content);
    node->setParent(&second);
    QVERIFY(first.contents().isEmpty());
    QCOMPARE(second.contents().size(), 2);
    QCOMPARE(second.contents().last(), node);

    // Leaves the tree altogether, so the node has to be deleted by hand below.
    node->setParent(nullptr);
    QVERIFY(node->isTopLevel());
    QCOMPARE(second.contents().size(), 1);
    delete node;
}

void tst_Content::setParentToChildlessNode()
{
    Content p;
    Content node;
    node.setParent(&p);
    QCOMPARE(node.parent(), &p);
    QVERIFY(p.contents().isEmpty());
    // Drops the reference to p before the two stack objects are destroyed.
    node.setParent(nullptr);
}

// Appending an ancestor, the parent, the node itself or null must change nothing. In a cycle nodes
// would own each other, and a walk up the parents would not end.
void tst_Content::appendRejectsCycles()
{
    Content root;
    auto *child = new Content;
    root.appendContent(child);
    auto *grandChild = new Content;
    child->appendContent(grandChild);

    grandChild->appendContent(&root);
    grandChild->appendContent(child);
    grandChild->appendContent(grandChild);
    child->appendContent(nullptr);
    QVERIFY(grandChild->contents().isEmpty());
    QCOMPARE(child->contents(), QList<Content *> { grandChild });
    QVERIFY(root.isTopLevel());
}

// A dying child has to leave its parent's list, or root would keep a dangling pointer and delete
// it a second time.
void tst_Content::deletingChildDetachesIt()
{
    Content root;
    auto *a = new Content;
    auto *b = new Content;
    root.appendContent(a);
    root.appendContent(b);
    delete a;
    QCOMPARE(root.contents(), QList<Content *> { b });
}

// The topmost node is the one without a parent, so root answers with itself. The const calls must
// reach the same node.
void tst_Content::topLevel()
{
    Content root;
    auto *child = new Content;
    auto *grandChild = new Content;
    root.appendContent(child);
    child->appendContent(grandChild);
    QCOMPARE(grandChild->topLevel(), &root);
    QCOMPARE(root.topLevel(), &root);
    const Content *constChild = child;
    QCOMPARE(constChild->topLevel(), &root);
    QCOMPARE(constChild->parent(), &root);
}

void tst_Content::storageSize()
{
    Content leaf;
    leaf.setHead("A: b\n");
    leaf.setBody("12345");
    // "A: b\n" is 5 bytes and the body another 5.
    QCOMPARE(leaf.storageSize(), 10);

    Content multi;
    multi.setHead("Content-Type: multipart/mixed\n");
    multi.setBody("ignored once there are parts");
    multi.setPreamble("a long preamble that is not counted");
    multi.setEpilogue("nor is the epilogue");
    auto *p1 = new Content;
    p1->setHead("X: y\n");
    p1->setBody("abc");
    auto *p2 = new Content;
    p2->setBody("defg");
    multi.appendContent(p1);
    multi.appendContent(p2);
    // With children, the node's own body, preamble and epilogue do not count: the sum is its head,
    // then 5 and 3 for the first part and 4 for the second, which has no head.
    QCOMPARE(multi.storageSize(), multi.head().size() + 5 + 3 + 4);
}

// Builds a chain five levels deeper than the limit. The first child has depth 1, and the figure
// grows by one per level until it stays at MaxContentNestingDepth. Each node is owned by the one
// above, so root frees the whole chain.
void tst_Content::nestingDepth()
{
    Content root;
    Content *node = &root;
    for (int i = 0; i < MaxContentNestingDepth + 5; ++i) {
        auto *child = new Content;
        node->appendContent(child);
        node = child;
        QCOMPARE(ContentPrivate::nestingDepth(node), qMin(i + 1, MaxContentNestingDepth));
    }
    QCOMPARE(ContentPrivate::nestingDepth(&root), 0);
}

// Provides a main() that runs the slots without creating an application object. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_Content)

#include "tst_content.moc"
