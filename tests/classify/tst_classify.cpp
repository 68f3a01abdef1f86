/*
 * Checks the queries that classify message parts as crypto parts, attachments, invitations, signed
 * or encrypted against small message trees. buildTree() turns a one-line text into a Message and
 * hands each node to describe(), which gives it its headers, so a data row can hold a whole tree
 * in one string. parts() judges one node in a fixed surrounding, while trees() puts its questions
 * to the root and uses indexList() to turn the nodes found into text that a row can state.
 * deepTree() builds its chain by hand instead and runs the queries on a thread with a small stack.
 */
#include "classify.h"
#include "content.h"
#include "contenttreeutil.h"
#include "message.h"
#include "mimeheaders.h"

#include <QTest>
#include <QThread>

#include <memory>

using namespace Quelm;

namespace {

// Gives c the headers that a node description asks for:
//   type{attr;attr}  with attributes file=NAME (attachment disposition with a
//   file name), att (attachment disposition alone), inline, name=NAME
//   (Content-Type name) and smime=VALUE (smime-type parameter); the type "-"
//   stands for no Content-Type.
void describe(Content *c, QByteArrayView type, QByteArrayView attrs)
{
    // A node of type "-" gets its Content-Type only if a name or smime attribute follows, because
    // those go through contentType(true) as well.
    if (type != "-")
        c->contentType(true)->setMimeType(type.toByteArray());
    if (attrs.isEmpty())
        return;
    // Attributes are split at ";" and buildTree() ends the list at the first "}", so a value can
    // contain neither. Commas and square brackets may stand in a value.
    const QList<QByteArray> list = attrs.toByteArray().split(';');
    for (const QByteArray &attr : list) {
        // The first "=" separates key and value. In att and inline there is none: indexOf()
        // returns -1 and value becomes mid(0), the whole attribute, so these two are compared
        // through attr and not through key.
        const QByteArray key = attr.left(attr.indexOf('='));
        const QString value = QString::fromLatin1(attr.mid(attr.indexOf('=') + 1));
        if (key == "file") {
            c->contentDisposition(true)->setDisposition(Headers::DispositionAttachment);
            c->contentDisposition(true)->setFilename(value);
        } else if (attr == "att") {
            c->contentDisposition(true)->setDisposition(Headers::DispositionAttachment);
        } else if (attr == "inline") {
            c->contentDisposition(true)->setDisposition(Headers::DispositionInline);
        } else if (key == "name") {
            c->contentType(true)->setName(value);
        } else if (key == "smime") {
            c->contentType(true)->setParameter("smime-type", value);
        } else {
            // Aborts the run, so that a misspelt attribute in a data row cannot quietly test a
            // node without the intended header.
            qFatal("unknown attribute");
        }
    }
}

// Builds a tree from a description: node := type[{attrs}][ '[' node (',' node)* ']' ],
// e.g. "multipart/mixed[text/plain,application/pdf{file=a.pdf}]".
std::unique_ptr<Message> buildTree(QByteArrayView text)
{
    auto root = std::make_unique<Message>();
    // current is the node made or closed last; parent is the node whose brackets are open, null at
    // the top level. The text must be well formed: a "[" comes after a node, each "]" closes an
    // open "[", and each "{" has its "}".
    Content *current = nullptr;
    Content *parent = nullptr;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == '[') {
            parent = current;
            ++i;
            continue;
        }
        if (text[i] == ']') {
            // Steps up one level. In
            // "multipart/mixed[multipart/mixed[text/plain],application/zip]" the first "]" makes
            // the inner multipart current and the root parent, so the zip is appended to the root.
            // The last "]" sets parent to null, as the root has no parent.
            current = parent;
            parent = parent->parent();
            ++i;
            continue;
        }
        if (text[i] == ',') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !QByteArrayView("[],{").contains(text[end]))
            ++end;
        const QByteArrayView type = text.sliced(i, end - i);
        QByteArrayView attrs;
        // For "application/pdf{file=a.pdf}" with i = 0, end is 15 and close is 26, so attrs is the
        // 10 bytes from 16 on, and the scan resumes at 27, after the "}".
        if (end < text.size() && text[end] == '{') {
            const qsizetype close = text.indexOf('}', end);
            attrs = text.sliced(end + 1, close - end - 1);
            end = close + 1;
        }
        // With no open bracket the node is the root itself, so a description has exactly one
        // top-level node. The others are handed to their parent and go away with the root.
        current = parent ? new Content(parent) : root.get();
        if (parent)
            parent->appendContent(current);
        describe(current, type, attrs);
        i = end;
    }
    return root;
}

// The order of nodes is kept, so comparing the text also checks the order of the search. Indexes
// count from 1 at each level: "1.2" is the second child of the root's first child. An empty list
// gives an empty string.
QString indexList(const Content *root, const QList<Content *> &nodes)
{
    QStringList indexes;
    for (const Content *c : nodes)
        indexes << root->indexForContent(c).toString();
    return indexes.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named before that suffix.
class tst_Classify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parts_data();
    void parts();
    void textPartOfTopLevel();
    void trees_data();
    void trees();
    void nullPointers();
    void deepTree();
};

// In these rows a crypto part is never an attachment, even when it has an attachment disposition
// and a file name.
void tst_Classify::parts_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<bool>("crypto");
    QTest::addColumn<bool>("attachment");

    // Each part is looked at as the second part of a mixed multipart whose
    // first part is its text.
    QTest::newRow("octet-stream msg.asc in capitals")
        << QByteArray("application/octet-stream{file=MSG.ASC}") << true << false;
    QTest::newRow("octet-stream encrypted.asc")
        << QByteArray("application/octet-stream{file=encrypted.asc}") << true << false;
    // The name has to match as a whole: "msg.asc" at its start does not make this a crypto part,
    // so it stays an ordinary attachment.
    QTest::newRow("octet-stream msg.asc with more after it")
        << QByteArray("application/octet-stream{file=msg.asc.txt}") << false << true;
    QTest::newRow("octet-stream without disposition")
        << QByteArray("application/octet-stream") << false << false;
    QTest::newRow("pgp signature with a file name")
        << QByteArray("application/pgp-signature{file=signature.asc}") << true << false;
    QTest::newRow("subtype in capitals")
        << QByteArray("Application/PKCS7-Signature{file=smime.p7s}") << true << false;
    QTest::newRow("x-pkcs7-mime") << QByteArray("application/x-pkcs7-mime{name=smime.p7m}") << true
                                  << false;
    QTest::newRow("pgp-encrypted") << QByteArray("application/pgp-encrypted") << true << false;
    // A crypto subtype counts only under the application media type.
    QTest::newRow("crypto subtype under another media type")
        << QByteArray("text/pgp-signature{file=s.asc}") << false << true;
    QTest::newRow("enclosed message without disposition")
        << QByteArray("message/rfc822") << false << true;
    QTest::newRow("attachment disposition alone")
        << QByteArray("application/pdf{att}") << false << true;
    // The name makes the difference here: the next row has the same inline disposition without a
    // name and is no attachment.
    QTest::newRow("inline disposition and a name")
        << QByteArray("image/png{inline;name=a.png}") << false << true;
    QTest::newRow("inline disposition alone") << QByteArray("image/png{inline}") << false << false;
    QTest::newRow("no headers at all") << QByteArray("-") << false << false;
    QTest::newRow("multipart with a file name")
        << QByteArray("multipart/mixed{file=a.zip}") << false << false;
}

void tst_Classify::parts()
{
    QFETCH(QByteArray, part);
    QFETCH(bool, crypto);
    QFETCH(bool, attachment);

    // The text/plain in front takes the role of the message's text part, which would otherwise be
    // exempt from being an attachment.
    const auto root = buildTree(QByteArray("multipart/mixed[text/plain," + part + ']'));
    const Content *c = root->contents().at(1);
    QCOMPARE(isCryptoPart(c), crypto);
    QCOMPARE(isAttachment(c), attachment);
    // The part has no children, so the search from it must give the same answer as the question
    // about the node alone.
    QCOMPARE(hasAttachment(c), attachment);
}

void tst_Classify::textPartOfTopLevel()
{
    // The text part of its message is no attachment, whatever marks it has;
    // the same text part placed second is one.
    auto first = buildTree("multipart/mixed[text/plain{file=a.txt},text/plain{file=b.txt}]");
    QVERIFY(!isAttachment(first->contents().at(0)));
    QVERIFY(isAttachment(first->contents().at(1)));
    // A top-level text node has no parent, so its file name counts.
    auto single = buildTree("text/plain{file=a.txt}");
    QVERIFY(isAttachment(single.get()));
    // The text part search also stops at the first part without a
    // Content-Type, deep in the tree.
    auto untyped = buildTree("multipart/mixed[multipart/alternative[-{att}],text/plain{att}]");
    QVERIFY(!isAttachment(untyped->content(ContentIndex(QStringLiteral("1.1")))));
    // Shows that the search ended at 1.1: had it gone on, this text/plain would be the text part
    // and no attachment.
    QVERIFY(isAttachment(untyped->contents().at(1)));
    // An enclosed message is an attachment even as the text part.
    auto enclosed = buildTree("multipart/mixed[message/rfc822]");
    QVERIFY(isAttachment(enclosed->contents().at(0)));
}

void tst_Classify::trees_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<bool>("hasAttachment");
    QTest::addColumn<bool>("hasInvitation");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("isEncrypted");
    QTest::addColumn<QString>("attachments");

    QTest::newRow("no content type")
        << QByteArray("-") << false << false << false << false << QString();
    QTest::newRow("mixed, text and two files")
        << QByteArray("multipart/mixed[text/plain,application/pdf{file=a.pdf},image/png{name=b}]")
        << true << false << false << false << QStringLiteral("2,3");
    QTest::newRow("nested mixed keeps tree order")
        << QByteArray("multipart/mixed[multipart/mixed[text/plain,application/pdf{att}],"
                      "application/zip{file=z.zip}]")
        << true << false << false << false << QStringLiteral("1.2,2");
    QTest::newRow("enclosed message part")
        << QByteArray("multipart/mixed[text/plain,message/rfc822]") << true << false << false
        << false << QStringLiteral("2");
    QTest::newRow("related top level is not searched")
        << QByteArray("multipart/related[text/html,image/png{file=i.png}]") << false << false
        << false << false << QString();
    QTest::newRow("related inside mixed is not searched")
        << QByteArray("multipart/mixed[multipart/related[text/html,image/png{file=i.png}]]")
        << false << false << false << false << QString();
    QTest::newRow("calendar top level")
        << QByteArray("text/calendar") << false << true << false << false << QString();
    // An invitation is looked for inside multipart/related, whereas the row before last shows that
    // an attachment there is not.
    QTest::newRow("calendar in related in mixed")
        << QByteArray("multipart/mixed[multipart/related[text/html,text/calendar]]") << false
        << true << false << false << QString();
    // The root, an enclosed message, makes hasAttachment() true by itself, yet attachments() lists
    // nothing.
    QTest::newRow("calendar as a leaf of a non-multipart is not searched")
        << QByteArray("message/rfc822[text/calendar]") << true << false << false << false
        << QString();
    QTest::newRow("signed top level")
        << QByteArray("multipart/signed[text/plain,application/pgp-signature{file=s.asc}]") << false
        << false << true << false << QString();
    QTest::newRow("signed below mixed: the search passes it by")
        << QByteArray("multipart/mixed[multipart/signed[text/plain,application/pgp-signature]]")
        << false << false << false << false << QString();
    QTest::newRow("pkcs7-signature main part under mixed")
        << QByteArray("multipart/mixed[application/pkcs7-signature]") << false << false << true
        << false << QString();
    // Without a smime-type parameter pkcs7-mime counts as encrypted; the certs-only row below
    // shows that a parameter can take that away.
    QTest::newRow("pkcs7-mime top level")
        << QByteArray("application/pkcs7-mime") << false << false << false << true << QString();
    QTest::newRow("pgp-encrypted in alternative")
        << QByteArray("multipart/alternative[text/plain,application/pgp-encrypted]") << false
        << false << false << true << QString();
    QTest::newRow("pgp-encrypted first part below mixed")
        << QByteArray("multipart/mixed[multipart/encrypted[application/pgp-encrypted,"
                      "application/octet-stream]]")
        << false << false << false << true << QString();
    QTest::newRow("encrypted top level")
        << QByteArray("multipart/encrypted") << false << false << false << true << QString();
    // S/MIME entities by their smime-type parameter.
    QTest::newRow("smime enveloped-data")
        << QByteArray("application/pkcs7-mime{smime=enveloped-data}") << false << false << false
        << true << QString();
    QTest::newRow("smime authEnveloped-data in other case")
        << QByteArray("application/x-pkcs7-mime{smime=AUTHENVELOPED-DATA}") << false << false
        << false << true << QString();
    QTest::newRow("smime signed-data is signed, not encrypted")
        << QByteArray("application/pkcs7-mime{smime=Signed-Data}") << false << false << true
        << false << QString();
    QTest::newRow("smime certs-only is neither")
        << QByteArray("application/x-pkcs7-mime{smime=certs-only}") << false << false << false
        << false << QString();
    QTest::newRow("smime signed-data as main part in alternative")
        << QByteArray("multipart/alternative[text/plain,application/pkcs7-mime{smime=signed-data}]")
        << false << false << true << false << QString();
    QTest::newRow("smime enveloped-data as main part under mixed")
        << QByteArray("multipart/mixed[application/x-pkcs7-mime{smime=enveloped-data}]") << false
        << false << false << true << QString();
    QTest::newRow("smime certs-only as main part under mixed")
        << QByteArray("multipart/mixed[application/pkcs7-mime{smime=certs-only}]") << false << false
        << false << false << QString();
}

void tst_Classify::trees()
{
    QFETCH(QByteArray, tree);
    QFETCH(bool, hasAttachment);
    QFETCH(bool, hasInvitation);
    QFETCH(bool, isSigned);
    QFETCH(bool, isEncrypted);
    QFETCH(QString, attachments);

    const auto root = buildTree(tree);
    // The variables made by QFETCH hide the functions of the same names, so the calls need the
    // Quelm:: prefix.
    QCOMPARE(Quelm::hasAttachment(root.get()), hasAttachment);
    QCOMPARE(Quelm::hasInvitation(root.get()), hasInvitation);
    QCOMPARE(Quelm::isSigned(root.get()), isSigned);
    QCOMPARE(Quelm::isEncrypted(root.get()), isEncrypted);

    // The queries add nothing to the nodes they look at.
    const auto headerCounts = [&root] {
        // One number per node, taken just before and just after attachments(): a lookup that
        // created a missing header, as contentType(true) does in describe(), would raise one of
        // them.
        QList<qsizetype> counts;
        for (const Content *c : QuelmTest::allNodes(root.get()))
            counts.append(c->headers().size());
        return counts;
    };
    const QList<qsizetype> before = headerCounts();
    QCOMPARE(indexList(root.get(), root->attachments()), attachments);
    QCOMPARE(headerCounts(), before);
}

// A null node is a valid argument to each query and is answered with false.
void tst_Classify::nullPointers()
{
    QVERIFY(!isCryptoPart(nullptr));
    QVERIFY(!isAttachment(nullptr));
    QVERIFY(!hasAttachment(nullptr));
    QVERIFY(!isInvitation(nullptr));
    QVERIFY(!hasInvitation(nullptr));
    QVERIFY(!isSigned(nullptr));
    QVERIFY(!isEncrypted(nullptr));
}

void tst_Classify::deepTree()
{
    // A chain of mixed multiparts far deeper than a recursive walk could go
    // on a small stack, with a file at the bottom. Built from the bottom up,
    // so each append looks at no ancestors.
    constexpr int depth = 50000;
    Content *leaf = new Content;
    describe(leaf, "application/pdf", "file=a.pdf");
    Content *node = leaf;
    for (int i = 0; i < depth; ++i) {
        Content *up = new Content;
        describe(up, "multipart/mixed", {});
        up->appendContent(node);
        node = up;
    }
    auto *root = new Message;
    describe(root, "multipart/mixed", {});
    root->appendContent(node);

    // Each flag starts as the opposite of what is expected below, so a query that never ran cannot
    // pass.
    bool attached = false, invitation = true, isLeafAttachment = false, signedOrEncrypted = true;
    QList<Content *> found;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        attached = hasAttachment(root);
        invitation = hasInvitation(root);
        isLeafAttachment = isAttachment(leaf);
        signedOrEncrypted = isSigned(root) || isEncrypted(root);
        found = root->attachments();
    }));
    // The size must be set before start() to take effect. 512 KiB over 50000 levels leaves about
    // 10 bytes per level, too little for even one stack frame each.
    thread->setStackSize(512 * 1024);
    thread->start();
    // The lambda writes to locals by reference, so they may be read only once the thread has
    // ended.
    QVERIFY(thread->wait());
    QVERIFY(attached);
    QVERIFY(!invitation);
    QVERIFY(isLeafAttachment);
    QVERIFY(!signedOrEncrypted);
    QCOMPARE(found, QList<Content *> { leaf });

    // Deleting the chain needs no stack per level either.
    thread.reset(QThread::create([root] { delete root; }));
    thread->setStackSize(512 * 1024);
    thread->start();
    // A QThread must not be destroyed while it runs, so this wait has to come before thread goes
    // out of scope. From here on leaf and the pointer in found refer to deleted nodes.
    QVERIFY(thread->wait());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_Classify)
#include "tst_classify.moc"
