#include "addressheaders.h"
#include "dateheader.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QTest>
#include <QThread>

#include <memory>

using namespace Quelm;

namespace {

// A part of the given MIME type (none for an empty type) appended to parent.
Content *addPart(Content *parent, const QByteArray &mimeType)
{
    auto *c = new Content(parent);
    if (!mimeType.isEmpty())
        c->contentType(true)->setMimeType(mimeType);
    parent->appendContent(c);
    return c;
}

void setType(Content *c, const QByteArray &mimeType)
{
    c->contentType(true)->setMimeType(mimeType);
}

// Small trees for the main body search, named by their shape.
std::unique_ptr<Message> buildTree(const QByteArray &name)
{
    auto m = std::make_unique<Message>();
    if (name == "bare")
        return m;
    if (name == "plain") {
        setType(m.get(), "text/plain");
    } else if (name == "emptyMixed") {
        setType(m.get(), "multipart/mixed");
    } else if (name == "mixedAlternative") {
        // mixed [ alternative [ plain, html ], pdf ]
        setType(m.get(), "multipart/mixed");
        Content *alt = addPart(m.get(), "multipart/alternative");
        addPart(alt, "text/plain");
        addPart(alt, "text/html");
        addPart(m.get(), "application/pdf");
    } else if (name == "alternativeUntyped") {
        // alternative [ (no Content-Type), html ]
        setType(m.get(), "multipart/alternative");
        addPart(m.get(), QByteArray());
        addPart(m.get(), "text/html");
    } else if (name == "alternativeNested") {
        // alternative [ related [ html ], plain ]: the search does not descend
        setType(m.get(), "multipart/alternative");
        Content *related = addPart(m.get(), "multipart/related");
        addPart(related, "text/html");
        addPart(m.get(), "text/plain");
    } else if (name == "relatedFirst") {
        // mixed [ related [ html, png ], pdf ]
        setType(m.get(), "multipart/mixed");
        Content *related = addPart(m.get(), "multipart/related");
        addPart(related, "text/html");
        addPart(related, "image/png");
        addPart(m.get(), "application/pdf");
    }
    return m;
}

} // namespace

class tst_Message : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accessorsCreateTheirOwnClass();
    void accessorsFindParsedHeaders();
    void mainBodyPart_data();
    void mainBodyPart();
    void mainBodyPartDeepChain();
    void mimeType();
};

void tst_Message::accessorsCreateTheirOwnClass()
{
    NewsArticle a;
    QVERIFY(!a.date() && !a.from() && !a.subject() && !a.mailCopiesTo());
    QVERIFY(a.headers().isEmpty());

    const QList<Headers::Base *> created = {
        a.date(true),         a.from(true),      a.sender(true),       a.replyTo(true),
        a.to(true),           a.cc(true),        a.bcc(true),          a.subject(true),
        a.organization(true), a.userAgent(true), a.mailCopiesTo(true),
    };
    const QList<QByteArray> names = {
        "Date",    "From",         "Sender",     "Reply-To",       "To", "Cc", "Bcc",
        "Subject", "Organization", "User-Agent", "Mail-Copies-To",
    };
    // Each was appended in call order and carries its own header name.
    QCOMPARE(a.headers(), created);
    for (qsizetype i = 0; i < created.size(); ++i)
        QCOMPARE(QByteArray(created.at(i)->type()), names.at(i));

    // The const forms find the same objects and a second create makes none.
    const NewsArticle &ca = a;
    const QList<Headers::Base *> found = {
        ca.date(), ca.from(),    ca.sender(),       ca.replyTo(),   ca.to(),           ca.cc(),
        ca.bcc(),  ca.subject(), ca.organization(), ca.userAgent(), ca.mailCopiesTo(),
    };
    QCOMPARE(found, created);
    QCOMPARE(a.to(true), created.at(4));
    QCOMPARE(a.headers().size(), created.size());
}

void tst_Message::accessorsFindParsedHeaders()
{
    // The lookup takes the first header of the name, whatever comes between.
    Message m;
    auto *first = new Headers::Subject;
    first->fromUnicodeString(QStringLiteral("first"));
    auto *second = new Headers::Subject;
    second->fromUnicodeString(QStringLiteral("second"));
    m.appendHeader(new Headers::Organization);
    m.appendHeader(first);
    m.appendHeader(second);
    QCOMPARE(m.subject(), first);
    QCOMPARE(m.subject(true), first);
    QCOMPARE(m.headers().size(), 3);
    // A header of another name is not taken for it.
    QVERIFY(!m.userAgent());
}

void tst_Message::mainBodyPart_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QByteArray>("type");
    // Index of the expected node: "" for the message itself, "-" for null.
    QTest::addColumn<QString>("expected");

    QTest::newRow("no type, any") << QByteArray("bare") << QByteArray() << QString();
    QTest::newRow("no type, plain") << QByteArray("bare") << QByteArray("text/plain") << "-";
    QTest::newRow("plain, any") << QByteArray("plain") << QByteArray() << QString();
    QTest::newRow("plain, plain") << QByteArray("plain") << QByteArray("text/plain") << QString();
    QTest::newRow("plain, html") << QByteArray("plain") << QByteArray("text/html") << "-";
    QTest::newRow("plain, capitals") << QByteArray("plain") << QByteArray("Text/Plain") << "-";
    QTest::newRow("empty mixed, any") << QByteArray("emptyMixed") << QByteArray() << "-";
    QTest::newRow("empty mixed, plain")
        << QByteArray("emptyMixed") << QByteArray("text/plain") << "-";
    QTest::newRow("alternative, any") << QByteArray("mixedAlternative") << QByteArray() << "1.1";
    QTest::newRow("alternative, html")
        << QByteArray("mixedAlternative") << QByteArray("text/html") << "1.2";
    QTest::newRow("alternative, attachment type")
        << QByteArray("mixedAlternative") << QByteArray("application/pdf") << "-";
    QTest::newRow("untyped alternative child, any")
        << QByteArray("alternativeUntyped") << QByteArray() << "1";
    QTest::newRow("untyped alternative child is passed over")
        << QByteArray("alternativeUntyped") << QByteArray("text/html") << "2";
    QTest::newRow("alternative search stays shallow")
        << QByteArray("alternativeNested") << QByteArray("text/html") << "-";
    QTest::newRow("alternative, first child even if multipart")
        << QByteArray("alternativeNested") << QByteArray() << "1";
    QTest::newRow("related first part, any") << QByteArray("relatedFirst") << QByteArray() << "1.1";
    QTest::newRow("related first part, image")
        << QByteArray("relatedFirst") << QByteArray("image/png") << "-";
}

void tst_Message::mainBodyPart()
{
    QFETCH(QByteArray, tree);
    QFETCH(QByteArray, type);
    QFETCH(QString, expected);

    const std::unique_ptr<Message> m = buildTree(tree);
    Content *want = expected == QLatin1String("-") ? nullptr : m->content(ContentIndex(expected));
    QVERIFY(expected == QLatin1String("-") || want);
    const Message *cm = m.get();
    QCOMPARE(cm->mainBodyPart(type), want);
    QCOMPARE(m->mainBodyPart(type), want);
}

void tst_Message::mainBodyPartDeepChain()
{
    // A long chain of first parts is walked without recursion: the search
    // runs on a thread whose stack a recursive walk of this depth would
    // overflow.
    Message m;
    setType(&m, "multipart/mixed");
    Content *node = &m;
    for (int i = 0; i < 3000; ++i)
        node = addPart(node, "multipart/mixed");
    Content *leaf = addPart(node, "text/plain");
    Content *found = nullptr;
    Content *foundAny = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        found = m.mainBodyPart("text/plain");
        foundAny = m.mainBodyPart();
    }));
    thread->setStackSize(64 * 1024);
    thread->start();
    QVERIFY(thread->wait());
    QCOMPARE(found, leaf);
    QCOMPARE(foundAny, leaf);
    // Take the chain apart from the bottom.
    while (node != &m) {
        Content *up = node->parent();
        delete up->takeContent(node);
        node = up;
    }
}

void tst_Message::mimeType()
{
    QCOMPARE(Message::mimeType(), QStringLiteral("message/rfc822"));
    QCOMPARE(NewsArticle::mimeType(), QStringLiteral("message/rfc822"));
}

QTEST_GUILESS_MAIN(tst_Message)
#include "tst_message.moc"
