#include "classify.h"
#include "content.h"
#include "content_p.h"
#include "contenttreeutil.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QTest>
#include <QThread>

#include <memory>
#include <type_traits>

using namespace Quelm;

namespace {

// A mixed message whose second part forwards a message with a multipart
// body of its own.
const QByteArray forwarded = "From: a@example.org\n"
                             "Subject: outer\n"
                             "MIME-Version: 1.0\n"
                             "Content-Type: multipart/mixed; boundary=\"out\"\n"
                             "\n"
                             "--out\n"
                             "Content-Type: text/plain\n"
                             "\n"
                             "See below.\n"
                             "--out\n"
                             "Content-Type: message/rfc822\n"
                             "\n"
                             "From: b@example.org\n"
                             "Subject: inner\n"
                             "Content-Type: multipart/alternative; boundary=\"in\"\n"
                             "\n"
                             "--in\n"
                             "Content-Type: text/plain\n"
                             "\n"
                             "plain\n"
                             "--in\n"
                             "Content-Type: text/html\n"
                             "\n"
                             "<p>html</p>\n"
                             "--in--\n"
                             "\n"
                             "--out--\n";

std::unique_ptr<Message> parsed(const QByteArray &input, bool frozen = false)
{
    return QuelmTest::parsed<Message>(input, frozen);
}

QString subjectOf(const Message *m)
{
    return m && m->subject() ? m->subject()->asUnicodeString() : QString();
}

} // namespace

class tst_EnclosedMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesIntoEnclosedMessage();
    void bodyIsMessage_data();
    void bodyIsMessage();
    void writesEnclosedMessageInPlace();
    void frozenWritesBodyAsRead();
    void reparseAndHolders();
    void typeChangedAfterParse();
    void blankLineAcrossLevels_data();
    void blankLineAcrossLevels();
    void oddBodies_data();
    void oddBodies();
    void deepNesting_data();
    void deepNesting();
    void constLookupsAreReadOnly();
};

void tst_EnclosedMessage::parsesIntoEnclosedMessage()
{
    const auto m = parsed(forwarded);
    QCOMPARE(m->contents().size(), 2);
    Content *part = m->contents().at(1);
    const QSharedPointer<Message> inner = part->bodyAsMessage();
    QVERIFY(inner);
    QCOMPARE(part->contents(), QList<Content *> { inner.data() });
    QVERIFY(ContentPrivate::get(part)->childContents().isEmpty());
    QCOMPARE(inner->parent(), part);
    QVERIFY(part->body().isEmpty());
    QCOMPARE(subjectOf(inner.data()), QStringLiteral("inner"));
    // The enclosed message is parsed in turn, and reached by the index.
    QCOMPARE(inner->contents().size(), 2);
    QCOMPARE(inner->mainBodyPart("text/html")->body(), QByteArray("<p>html</p>"));
    QCOMPARE(inner->index().toString(), QStringLiteral("2.1"));
    QCOMPARE(m->content(ContentIndex(QStringLiteral("2.1.2"))), inner->contents().at(1));
    QCOMPARE(m->indexForContent(inner->contents().at(1)).toString(), QStringLiteral("2.1.2"));
    // The bytes it holds are the part's.
    QCOMPARE(part->storageSize(), part->head().size() + inner->storageSize());
    // It is an attachment as a whole; its own parts are not searched.
    QCOMPARE(m->attachments(), QList<Content *> { part });
    QVERIFY(hasAttachment(m.get()));
    // Other parts have no enclosed message.
    QVERIFY(!m->contents().at(0)->bodyAsMessage());
    QVERIFY(!m->bodyAsMessage());
}

void tst_EnclosedMessage::bodyIsMessage_data()
{
    QTest::addColumn<QByteArray>("type"); // none when empty
    QTest::addColumn<bool>("isMessage");

    QTest::newRow("message/rfc822") << QByteArray("message/rfc822") << true;
    QTest::newRow("capitals") << QByteArray("MESSAGE/RFC822") << true;
    QTest::newRow("message/global") << QByteArray("message/global") << true;
    QTest::newRow("message/news") << QByteArray("Message/News") << true;
    QTest::newRow("message/partial") << QByteArray("message/partial") << false;
    QTest::newRow("message/external-body") << QByteArray("message/external-body") << false;
    QTest::newRow("text/plain") << QByteArray("text/plain") << false;
    QTest::newRow("no Content-Type") << QByteArray() << false;
}

void tst_EnclosedMessage::bodyIsMessage()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, isMessage);

    const QByteArray head = type.isEmpty() ? QByteArray() : "Content-Type: " + type + '\n';
    Content c;
    c.setHead(head);
    c.setBody("Subject: enclosed\n\nbody\n");
    // Before parsing there is no header to look at, and none is added.
    QVERIFY(!c.bodyIsMessage());
    QVERIFY(c.headers().isEmpty());

    c.parse();
    // Parsing gives a node without Content-Type a text/plain one.
    QCOMPARE(c.bodyIsMessage(), isMessage);
    QCOMPARE(bool(c.bodyAsMessage()), isMessage);
    if (isMessage) {
        QCOMPARE(subjectOf(c.bodyAsMessage().data()), QStringLiteral("enclosed"));
        QCOMPARE(c.bodyAsMessage()->body(), QByteArray("body\n"));
    } else {
        QCOMPARE(c.body(), QByteArray("Subject: enclosed\n\nbody\n"));
        QVERIFY(c.contents().isEmpty());
    }
}

void tst_EnclosedMessage::writesEnclosedMessageInPlace()
{
    const auto m = parsed(forwarded);
    // Change the enclosed message: the change reaches the output.
    Message *inner = m->contents().at(1)->bodyAsMessage().data();
    inner->subject(true)->fromUnicodeString(QStringLiteral("changed"));
    m->assemble();
    const QByteArray written = m->encodedContent(false);
    // The enclosed message is written where the part's body stood; its head
    // was assembled as a message's head.
    const QByteArray innerHead = "From: b@example.org\n"
                                 "Subject: changed\n"
                                 "Content-Type: multipart/alternative; boundary=\"in\"\n"
                                 "MIME-Version: 1.0\n";
    const qsizetype at
        = written.indexOf("Content-Type: message/rfc822\n\n" + innerHead + "\n--in\n");
    QVERIFY2(at > 0, written.constData());
    QVERIFY(written.endsWith("<p>html</p>\n--in--\n\n--out--\n"));

    // Read back, the tree is the same.
    const auto again = parsed(written);
    Content *part = again->contents().at(1);
    QVERIFY(part->bodyAsMessage());
    QCOMPARE(subjectOf(part->bodyAsMessage().data()), QStringLiteral("changed"));
    QCOMPARE(part->bodyAsMessage()->contents().at(0)->body(), QByteArray("plain"));
}

void tst_EnclosedMessage::frozenWritesBodyAsRead()
{
    const auto m = parsed(forwarded, true);
    Content *part = m->contents().at(1);
    const QSharedPointer<Message> inner = part->bodyAsMessage();
    QVERIFY(inner);
    QVERIFY(inner->isFrozen());
    QVERIFY(inner->contents().at(0)->isFrozen());
    inner->subject(true)->fromUnicodeString(QStringLiteral("ignored"));
    m->assemble();
    QCOMPARE(m->encodedContent(false), forwarded);
}

void tst_EnclosedMessage::reparseAndHolders()
{
    auto m = parsed(forwarded);
    Content *part = m->contents().at(1);
    const QSharedPointer<Message> held = part->bodyAsMessage();
    const QByteArray before = m->encodedContent(false);

    // A second parse makes a new enclosed message from the same bytes; the
    // held one leaves the tree but stays usable.
    m->parse();
    part = m->contents().at(1);
    const QSharedPointer<Message> fresh = part->bodyAsMessage();
    QVERIFY(fresh);
    QVERIFY(fresh != held);
    QCOMPARE(subjectOf(fresh.data()), QStringLiteral("inner"));
    QCOMPARE(fresh->contents().size(), 2);
    QCOMPARE(m->encodedContent(false), before);
    QVERIFY(!held->parent());
    QCOMPARE(subjectOf(held.data()), QStringLiteral("inner"));

    // The enclosed message belongs to its shared pointers: no other node
    // adopts it, and its parent stays the part.
    Content other;
    other.appendContent(fresh.data());
    other.prependContent(fresh.data());
    fresh->setParent(&other);
    QVERIFY(other.contents().isEmpty());
    QCOMPARE(fresh->parent(), part);

    // Deleting the tree leaves a holder's message intact.
    m.reset();
    QVERIFY(!fresh->parent());
    QCOMPARE(fresh->contents().at(1)->body(), QByteArray("<p>html</p>"));
}

void tst_EnclosedMessage::typeChangedAfterParse()
{
    const auto m = parsed(forwarded);
    Content *part = m->contents().at(1);
    part->contentType(true)->setMimeType("text/plain");
    QVERIFY(!part->bodyAsMessage());
    // The message stays a sub-content, but the node writes its own (empty)
    // body.
    QCOMPARE(part->contents().size(), 1);
    QCOMPARE(part->encodedBody(), QByteArray());
}

void tst_EnclosedMessage::blankLineAcrossLevels_data()
{
    QTest::addColumn<QByteArray>("outerHead");
    QTest::addColumn<QByteArray>("innerHead"); // of every enclosed level
    QTest::addColumn<QByteArray>("innerBody"); // of the innermost
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("written");

    // Every head, at every level, is followed by exactly one blank line (a
    // head without a line end gets one first), whatever the body begins
    // with, so each body reads back as it was.
    QTest::newRow("empty inner head") << QByteArray("A: b\n") << QByteArray() << QByteArray("x\n")
                                      << 1 << QByteArray("A: b\n\n\nx\n");
    QTest::newRow("outer head without line end, body of two LFs")
        << QByteArray("A: b") << QByteArray() << QByteArray("\n\nx") << 1
        << QByteArray("A: b\n\n\n\n\nx");
    QTest::newRow("outer head without line end")
        << QByteArray("A: b") << QByteArray() << QByteArray("x") << 1 << QByteArray("A: b\n\n\nx");
    QTest::newRow("nothing but blank lines")
        << QByteArray() << QByteArray() << QByteArray() << 1 << QByteArray("\n\n");
    QTest::newRow("nothing but blank lines, two levels")
        << QByteArray() << QByteArray() << QByteArray() << 2 << QByteArray("\n\n\n");
    QTest::newRow("empty heads, two levels")
        << QByteArray() << QByteArray() << QByteArray("x") << 2 << QByteArray("\n\n\nx");
    QTest::newRow("heads at every level")
        << QByteArray("A: b\n") << QByteArray("B: c\n") << QByteArray("\ny") << 2
        << QByteArray("A: b\n\nB: c\n\nB: c\n\n\ny");
    QTest::newRow("body of one line end, two levels")
        << QByteArray("A") << QByteArray() << QByteArray("\n") << 2 << QByteArray("A\n\n\n\n\n");
    QTest::newRow("one-byte heads without line ends")
        << QByteArray("A") << QByteArray("B") << QByteArray("\nx") << 1
        << QByteArray("A\n\nB\n\n\nx");
}

void tst_EnclosedMessage::blankLineAcrossLevels()
{
    QFETCH(QByteArray, outerHead);
    QFETCH(QByteArray, innerHead);
    QFETCH(QByteArray, innerBody);
    QFETCH(int, levels);
    QFETCH(QByteArray, written);

    const QByteArray rfc822 = "Content-Type: message/rfc822\n\n";
    Content part;
    part.setContent(rfc822.repeated(levels + 1) + "text\n");
    part.parse();
    // Heads and bodies no parse gives, set once the tree is built.
    ContentPrivate::get(&part)->setLfHead(outerHead);
    Content *node = &part;
    for (int i = 0; i < levels; ++i) {
        node = node->bodyAsMessage().data();
        QVERIFY(node);
        ContentPrivate::get(node)->setLfHead(innerHead);
    }
    ContentPrivate::get(node)->setEnclosedMessage({});
    node->setBody(innerBody);
    QCOMPARE(part.encodedContent(), written);
}

void tst_EnclosedMessage::oddBodies_data()
{
    QTest::addColumn<QByteArray>("partHead");
    QTest::addColumn<QByteArray>("partBody");

    const QByteArray rfc822 = "Content-Type: message/rfc822\n";
    QTest::newRow("empty") << rfc822 << QByteArray();
    QTest::newRow("no head") << rfc822 << QByteArray("just text\n");
    QTest::newRow("blank line first") << rfc822 << QByteArray("\n\nafter two blank lines\n");
    QTest::newRow("head only") << rfc822 << QByteArray("Subject: no body\n");
    QTest::newRow("no final LF") << rfc822 << QByteArray("Subject: s\n\nbody");
    QTest::newRow("base64 transfer encoding")
        << QByteArray(rfc822 + "Content-Transfer-Encoding: base64\n")
        << QByteArray("U3ViamVjdDogcwoKYm9keQo=\n");
    QTest::newRow("unfinished multipart")
        << rfc822 << QByteArray("Content-Type: multipart/mixed; boundary=x\n\n--x\nhalf\n");
}

void tst_EnclosedMessage::oddBodies()
{
    QFETCH(QByteArray, partHead);
    QFETCH(QByteArray, partBody);

    // A body that is no well-formed message still becomes one. Written and
    // read again, or parsed a second time, it gives the same tree; frozen,
    // it is written back as it was read.
    const QByteArray input = "Content-Type: multipart/mixed; boundary=\"out\"\n\n--out\n" + partHead
        + '\n' + partBody + "\n--out--\n";
    const auto m = parsed(input);
    QVERIFY(m->contents().at(0)->bodyAsMessage());
    const QList<QByteArray> tree = QuelmTest::describeTree(m.get());
    const QByteArray written = m->encodedContent();
    QCOMPARE(QuelmTest::describeTree(parsed(written).get()), tree);
    m->parse();
    QCOMPARE(QuelmTest::describeTree(m.get()), tree);
    QCOMPARE(m->encodedContent(), written);

    const auto frozen = parsed(input, true);
    QVERIFY(frozen->contents().at(0)->bodyAsMessage());
    QCOMPARE(frozen->encodedContent(), input);
    frozen->parse();
    QCOMPARE(QuelmTest::describeTree(frozen.get()), tree);
    QCOMPARE(frozen->encodedContent(), input);
}

void tst_EnclosedMessage::deepNesting_data()
{
    QTest::addColumn<bool>("alternate"); // message/rfc822 and multipart levels in turn

    QTest::newRow("enclosed messages") << false;
    QTest::newRow("enclosed messages and multiparts") << true;
}

void tst_EnclosedMessage::deepNesting()
{
    QFETCH(bool, alternate);

    // Level i encloses level i + 1; the innermost is a text. Boundaries have
    // a fixed width so that none is a prefix of another.
    constexpr int depth = 20000;
    QByteArray input;
    QByteArray tail;
    for (int i = 0; i < depth; ++i) {
        if (alternate && i % 2) {
            const QByteArray b = "b" + QByteArray::number(i).rightJustified(6, '0');
            input += "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b + '\n';
            tail.prepend("\n--" + b + "--\n");
        } else {
            input += "Content-Type: message/rfc822\n\n";
        }
    }
    input += "Subject: innermost\n\ntext\n" + tail;

    // Everything, destruction included, runs on a stack that recursion as
    // deep as the input would overflow.
    QByteArray frozenWritten, written, assembled, deepestBody;
    QList<QByteArray> tree, reparsedTree, writtenTree;
    int levels = 0;
    bool indexed = true, attachmentsInTree = true, textFound = true;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        {
            Message frozen;
            frozen.setFrozen(true);
            frozen.setContent(input);
            frozen.parse();
            frozen.assemble();
            frozenWritten = frozen.encodedContent();
        }
        Message m;
        m.setContent(input);
        m.parse();
        const QList<Content *> nodes = QuelmTest::allNodes(&m);
        levels = int(nodes.size()) - 1; // a chain
        deepestBody = nodes.last()->body();
        for (Content *c : nodes)
            indexed = indexed && m.content(c->index()) == c;
        for (Content *c : m.attachments())
            attachmentsInTree = attachmentsInTree && nodes.contains(c);
        textFound = m.textContent() || hasAttachment(&m) != isAttachment(&m);
        tree = QuelmTest::describeTree(&m);
        written = m.encodedContent();
        m.parse();
        reparsedTree = QuelmTest::describeTree(&m);
        m.assemble();
        assembled = m.encodedContent();
        Message again;
        again.setContent(assembled);
        again.parse();
        writtenTree = QuelmTest::describeTree(&again);
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    QVERIFY(thread->wait(QDeadlineTimer(300000)));

    // Parsing stops at the limit; the node there keeps the rest as bytes.
    QCOMPARE(levels, MaxContentNestingDepth);
    QVERIFY(deepestBody.startsWith("Content-Type: "));
    QVERIFY(deepestBody.contains("Subject: innermost\n\ntext\n"));
    QVERIFY(indexed);
    QVERIFY(attachmentsInTree);
    // No level below the limit is text.
    QVERIFY(!textFound);
    QVERIFY(frozenWritten == input);
    QVERIFY(written == input);
    QCOMPARE(reparsedTree, tree);
    QCOMPARE(writtenTree, tree);
}

// The const forms of the tree lookups hand out read-only nodes, the same ones
// the mutable forms find.
void tst_EnclosedMessage::constLookupsAreReadOnly()
{
    const auto m = parsed(forwarded);
    const Message *cm = m.get();
    static_assert(std::is_same_v<decltype(cm->parent()), const Content *>);
    static_assert(std::is_same_v<decltype(cm->topLevel()), const Content *>);
    static_assert(std::is_same_v<decltype(cm->textContent()), const Content *>);
    static_assert(std::is_same_v<decltype(cm->content(ContentIndex())), const Content *>);
    static_assert(std::is_same_v<decltype(cm->mainBodyPart()), const Content *>);
    static_assert(std::is_same_v<decltype(cm->bodyAsMessage()), QSharedPointer<const Message>>);

    const ContentIndex inner(QStringLiteral("2.1.2"));
    Content *html = m->content(inner);
    QVERIFY(html);
    QCOMPARE(cm->content(inner), html);
    const Content *constHtml = html;
    QCOMPARE(constHtml->topLevel(), cm);
    QCOMPARE(html->topLevel(), m.get());
    QCOMPARE(constHtml->parent(), html->parent());
    QVERIFY(constHtml->parent());

    Content *forwardNode = m->content(ContentIndex(QStringLiteral("2")));
    const Content *constForwardNode = forwardNode;
    QVERIFY(forwardNode->bodyAsMessage());
    QCOMPARE(constForwardNode->bodyAsMessage().data(), forwardNode->bodyAsMessage().data());
    QCOMPARE(cm->textContent(), m->textContent());
    QCOMPARE(cm->textContent(), m->content(ContentIndex(QStringLiteral("1"))));
    QCOMPARE(cm->mainBodyPart(), m->mainBodyPart());
    QCOMPARE(cm->mainBodyPart("text/plain"), m->content(ContentIndex(QStringLiteral("1"))));
    // The enclosed message's own text part, found from there.
    const Content *enclosed = constForwardNode->bodyAsMessage().data();
    QCOMPARE(enclosed->textContent(), m->content(ContentIndex(QStringLiteral("2.1.1"))));
}

QTEST_GUILESS_MAIN(tst_EnclosedMessage)
#include "tst_enclosedmessage.moc"
