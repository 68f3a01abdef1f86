#include "addressheaders.h"
#include "contenttreeutil.h"
#include "dateheader.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "newsheaders.h"
#include "testutil.h"
#include "unstructured.h"

#include <QDir>
#include <QRegularExpression>

#include <QTest>
#include <QThread>
#include <QThreadPool>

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
    void accessors_data();
    void accessors();
    void assembleCompletesHead_data();
    void assembleCompletesHead();
    void newsArticleAssembly();
    void mainBodyPart_data();
    void mainBodyPart();
    void mainBodyPartDeepChain();
    void mimeType();
    void separateMessagesInThreads();
};

namespace {

// A typed accessor pair of Content, Message or NewsArticle, reached through
// Content so that one table holds them all.
struct Accessor
{
    Content *(*makeNode)();
    Headers::Base *(*create)(Content *, bool);
    const Headers::Base *(*look)(const Content *);
};

template<typename Node> Content *makeNode()
{
    return new Node;
}

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments name a class and a member
#define ACCESSOR(Node, name)                                                                       \
    Accessor                                                                                       \
    {                                                                                              \
        &makeNode<Node>,                                                                           \
            [](Content *c, bool create) -> Headers::Base * {                                       \
                return static_cast<Node *>(c)->name(create);                                       \
            },                                                                                     \
            [](const Content *c) -> const Headers::Base * {                                        \
                return static_cast<const Node *>(c)->name();                                       \
            }                                                                                      \
    }
// NOLINTEND(bugprone-macro-parentheses)

Headers::Base *namedGeneric(const QByteArray &name)
{
    auto *h = new Headers::Generic;
    h->setType(name.constData(), name.size());
    return h;
}

} // namespace

Q_DECLARE_METATYPE(Accessor)

void tst_Message::accessors_data()
{
    QTest::addColumn<Accessor>("accessor");
    QTest::addColumn<QByteArray>("type");

    const auto row
        = [](const char *type, Accessor a) { QTest::newRow(type) << a << QByteArray(type); };
    row("Content-Description", ACCESSOR(Content, contentDescription));
    row("Content-Location", ACCESSOR(Content, contentLocation));
    row("Content-Type", ACCESSOR(Content, contentType));
    row("Content-Transfer-Encoding", ACCESSOR(Content, contentTransferEncoding));
    row("Content-Disposition", ACCESSOR(Content, contentDisposition));
    row("Content-ID", ACCESSOR(Content, contentID));
    row("Date", ACCESSOR(Message, date));
    row("From", ACCESSOR(Message, from));
    row("Sender", ACCESSOR(Message, sender));
    row("Reply-To", ACCESSOR(Message, replyTo));
    row("To", ACCESSOR(Message, to));
    row("Cc", ACCESSOR(Message, cc));
    row("Bcc", ACCESSOR(Message, bcc));
    row("Subject", ACCESSOR(Message, subject));
    row("Organization", ACCESSOR(Message, organization));
    row("User-Agent", ACCESSOR(Message, userAgent));
    row("Message-ID", ACCESSOR(Message, messageID));
    row("References", ACCESSOR(Message, references));
    row("In-Reply-To", ACCESSOR(Message, inReplyTo));
    row("Newsgroups", ACCESSOR(NewsArticle, newsgroups));
    row("Followup-To", ACCESSOR(NewsArticle, followUpTo));
    row("Control", ACCESSOR(NewsArticle, control));
    row("Supersedes", ACCESSOR(NewsArticle, supersedes));
    row("Lines", ACCESSOR(NewsArticle, lines));
    row("Mail-Copies-To", ACCESSOR(NewsArticle, mailCopiesTo));
}

// Each pair: x(true) appends one empty header of its own class and finds it
// again, x(false) and x() const only look, and a parsed header of the name is
// found past headers of other names or classes.
void tst_Message::accessors()
{
    QFETCH(Accessor, accessor);
    QFETCH(QByteArray, type);

    const std::unique_ptr<Content> node(accessor.makeNode());
    const Content *constNode = node.get();
    QVERIFY(!accessor.look(constNode));
    QVERIFY(!accessor.create(node.get(), false));
    QVERIFY(node->headers().isEmpty());

    auto *nameless = new Headers::Generics::Token;
    node->appendHeader(nameless);
    Headers::Base *made = accessor.create(node.get(), true);
    QVERIFY(made);
    QCOMPARE(QByteArray(made->type()), type);
    QVERIFY(!dynamic_cast<Headers::Generic *>(made));
    // Content-Transfer-Encoding is never empty: it means 7bit by default.
    QCOMPARE(made->isEmpty(), type != "Content-Transfer-Encoding");
    QCOMPARE(node->headers(), (QList<Headers::Base *> { nameless, made }));
    QCOMPARE(accessor.create(node.get(), true), made);
    QCOMPARE(accessor.look(constNode), made);
    QCOMPARE(node->headers().size(), 2);

    // The first header of the class and name is taken; a longer name and a
    // generic header carrying the same name are passed over.
    const std::unique_ptr<Content> parsed(accessor.makeNode());
    Headers::Base *first = Headers::createHeader(type);
    QVERIFY(first);
    parsed->appendHeader(namedGeneric(type + "-Extra"));
    parsed->appendHeader(namedGeneric(type));
    parsed->appendHeader(first);
    parsed->appendHeader(Headers::createHeader(type));
    QCOMPARE(accessor.create(parsed.get(), true), first);
    QCOMPARE(accessor.look(parsed.get()), first);
    QCOMPARE(parsed->headers().size(), 4);
}

namespace {
// A header of class T read from value, for building heads by hand.
template<typename T> T *makeHeader(QByteArrayView value)
{
    auto *h = new T;
    h->from7BitString(value);
    return h;
}
} // namespace

void tst_Message::assembleCompletesHead_data()
{
    QTest::addColumn<QByteArray>("mimeVersion"); // none when null
    QTest::addColumn<bool>("filled"); // Date and From hold values
    QTest::addColumn<QByteArray>("expectedHead");

    QTest::newRow("empty message") << QByteArray() << false << QByteArray("MIME-Version: 1.0\n");
    QTest::newRow("version 2.0 is replaced in place")
        << QByteArray("2.0") << false
        << QByteArray("Subject: hello\nMIME-Version: 1.0\nX-Extra: kept\n");
    QTest::newRow("filled Date and From are written where they are")
        << QByteArray("1.0") << true
        << QByteArray("Date: Tue, 01 Jun 2021 10:00:00 +0200\nSubject: hello\nMIME-Version: "
                      "1.0\nX-Extra: kept\nFrom: a@example.org\n");
}

void tst_Message::assembleCompletesHead()
{
    QFETCH(QByteArray, mimeVersion);
    QFETCH(bool, filled);
    QFETCH(QByteArray, expectedHead);

    Message m;
    if (filled)
        m.appendHeader(makeHeader<Headers::Date>("Tue, 01 Jun 2021 10:00:00 +0200"));
    if (!mimeVersion.isNull()) {
        m.appendHeader(makeHeader<Headers::Subject>("hello"));
        m.appendHeader(makeHeader<Headers::MIMEVersion>(mimeVersion));
        m.appendHeader(makeHeader<Headers::Generic>("kept"));
        static_cast<Headers::Generic *>(m.headers().last())->setType("X-Extra");
    }
    if (filled)
        m.appendHeader(makeHeader<Headers::From>("a@example.org"));
    const qsizetype before = m.headers().size();

    m.assemble();
    QCOMPARE(m.head(), expectedHead);
    // Date and From exist afterwards; when they were missing they were
    // appended empty, so they stay out of the head until filled.
    QVERIFY(m.date(false));
    QVERIFY(m.from(false));
    QCOMPARE(m.date(false)->isEmpty(), !filled);
    QCOMPARE(m.headers().size(), before + (filled ? 0 : 2) + (mimeVersion.isNull() ? 1 : 0));
    // A second assembly changes nothing.
    m.assemble();
    QCOMPARE(m.head(), expectedHead);
}

void tst_Message::newsArticleAssembly()
{
    NewsArticle a;
    a.assemble();
    QCOMPARE(a.head(), QByteArray("MIME-Version: 1.0\n"));
    const QList<Headers::Base *> list = a.headers();
    QStringList types;
    for (const Headers::Base *h : list)
        types << QString::fromLatin1(h->type());
    QCOMPARE(types,
             QStringList({ QStringLiteral("Lines"), QStringLiteral("Date"), QStringLiteral("From"),
                           QStringLiteral("MIME-Version") }));
    QCOMPARE(a.lines()->numberOfLines(), -1);

    // A filled Lines header is written first, where it was created.
    a.lines(true)->setNumberOfLines(3);
    a.assemble();
    QCOMPARE(a.head(), QByteArray("Lines: 3\nMIME-Version: 1.0\n"));

    // Assembling a tree completes the head of a message below its root the
    // same way, through the virtual call.
    Content part;
    auto *inner = new Message;
    part.appendContent(inner);
    part.assemble();
    QCOMPARE(inner->head(), QByteArray("MIME-Version: 1.0\n"));
    // A node with parts and no type is written as a multipart.
    QVERIFY(part.contentType()->isMultipart());
    QVERIFY(!part.contentType()->boundary().isEmpty());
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
    Content *text = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        found = m.mainBodyPart("text/plain");
        foundAny = m.mainBodyPart();
        text = m.textContent();
    }));
    thread->setStackSize(64 * 1024);
    thread->start();
    QVERIFY(thread->wait());
    QCOMPARE(found, leaf);
    QCOMPARE(foundAny, leaf);
    QCOMPARE(text, leaf);
}

void tst_Message::mimeType()
{
    QCOMPARE(Message::mimeType(), QStringLiteral("message/rfc822"));
    QCOMPARE(NewsArticle::mimeType(), QStringLiteral("message/rfc822"));
}

// Trees share nothing but process-wide caches: separate messages parsed,
// decoded and written in several threads at once give what one thread gives.
void tst_Message::separateMessagesInThreads()
{
    QStringList files;
    const QDir samples(QStringLiteral(QUELM_SAMPLES_DIR));
    for (const QString &name : samples.entryList({ QStringLiteral("*.eml") }, QDir::Files))
        files << samples.filePath(name);
    files << QuelmTest::corpusMessages().mid(0, 300);

    QList<QByteArray> inputs;
    for (const QString &file : std::as_const(files))
        inputs << QuelmTest::readFile(file).replace("\r\n", "\n");
    // Files converted from uuencode or yEnc get a new random boundary on every
    // parse: the description leaves boundaries out.
    const QRegularExpression boundary(QStringLiteral("boundary=(\"[^\"]*\"|[^; |]*)"));
    auto describe = [&boundary](const Content *c) {
        QList<QByteArray> lines = QuelmTest::describeTree(c);
        for (QByteArray &line : lines)
            line = QString::fromLatin1(line).remove(boundary).toLatin1();
        return lines;
    };
    auto summary = [&describe](const QByteArray &input) {
        const auto m = QuelmTest::parsed<Message>(input);
        QList<QByteArray> lines = describe(m.get());
        if (const auto *subject = m->subject())
            lines << subject->asUnicodeString().toUtf8();
        if (const auto *from = m->from())
            lines << from->asUnicodeString().toUtf8();
        m->assemble();
        lines << describe(QuelmTest::parsed<Message>(m->encodedContent()).get());
        return lines;
    };
    QList<QList<QByteArray>> expected;
    for (const QByteArray &input : std::as_const(inputs))
        expected << summary(input);

    constexpr int workers = 4;
    QList<qsizetype> mismatches(workers, -1);
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    for (int w = 0; w < workers; ++w) {
        pool.start([&, w] {
            // Each worker starts at a different message, so that different
            // charsets are looked up at the same time.
            for (qsizetype n = 0; n < inputs.size(); ++n) {
                const qsizetype i = (n + w * inputs.size() / workers) % inputs.size();
                if (summary(inputs.at(i)) != expected.at(i) && mismatches[w] < 0)
                    mismatches[w] = i;
            }
        });
    }
    pool.waitForDone();
    for (int w = 0; w < workers; ++w)
        QVERIFY2(mismatches.at(w) < 0, qPrintable(files.value(mismatches.at(w))));
}

QTEST_GUILESS_MAIN(tst_Message)
#include "tst_message.moc"
