/*
 * Builds mail trees with the add…Part and addAttachment calls, writes them with encodedContent(),
 * reads the bytes back through reparsed() and compares the two sides. shape() turns a tree into
 * one line of text, so a whole structure is checked with a single string compare. The data-driven
 * tests get their rows from the function of the same name ending in _data. Other tests hold on to
 * node pointers while the tree changes around them, or check that an enclosed message keeps its
 * bytes until it is changed.
 */
#include "addressheaders.h"
#include "content.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Quelm;

namespace {

// The tree as one line: each node's MIME type, the parts of a multipart in
// parentheses, an enclosed message in brackets.
QString shape(const Content *c)
{
    // Called without true, contentType() may return null. A missing header and an empty one both
    // show as "-".
    const auto *ct = c->contentType();
    QString s = ct && !ct->isEmpty() ? QString::fromLatin1(ct->mimeType()) : QStringLiteral("-");
    const QList<Content *> subs = c->contents();
    // The brackets need exactly one child, so an enclosed plain message reads as
    // "message/rfc822[text/plain]". With any other number of children the node is written like a
    // multipart.
    if (c->bodyIsMessage() && subs.size() == 1)
        return s + QLatin1Char('[') + shape(subs.first()) + QLatin1Char(']');
    if (!subs.isEmpty()) {
        QStringList parts;
        for (const Content *sub : subs)
            parts << shape(sub);
        // The recursion has already put each child in its final form, so nested multiparts give
        // nested parentheses, as in "multipart/mixed(multipart/alternative(...),application/pdf)".
        s += QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

// setContent() has to come before parse(), which builds the tree from the bytes it was given. The
// shared pointer lets the result go straight into addMessagePart().
QSharedPointer<Message> reparsed(const QByteArray &wire)
{
    auto m = QSharedPointer<Message>::create();
    m->setContent(wire);
    m->parse();
    return m;
}

// Kept as base64 so that the source stays ASCII; the tests work with the decoded bytes.
const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
                                              "QVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

} // namespace

class tst_Building : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void structure_data();
    void structure();
    void pointersKeepNamingTheirParts();
    void attachmentFromFile();
    void forwardedMessageIsWrittenAsRead();
    void addMessagePartRefusesTreesAndCycles();
    void fileNames_data();
    void fileNames();
    void writingDefaults_data();
    void writingDefaults();
    void debugStreaming();
};

// The recipe number picks a case of the switch in structure(), and expected is the shape() of the
// result. The two lists must stay in step: a number without a case would leave the message with
// nothing but its subject.
void tst_Building::structure_data()
{
    QTest::addColumn<int>("recipe");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text alone") << 0 << QStringLiteral("text/plain");
    QTest::newRow("text and attachment")
        << 1 << QStringLiteral("multipart/mixed(text/plain,application/pdf)");
    QTest::newRow("alternative") << 2
                                 << QStringLiteral("multipart/alternative(text/plain,text/html)");
    // The nesting shows where each call puts its part: the image joins the HTML alone in a
    // multipart/related, and the attachment goes outside the whole alternative.
    QTest::newRow("alternative, inline image, attachment")
        << 3
        << QStringLiteral("multipart/mixed(multipart/alternative(text/plain,multipart/related("
                          "text/html,image/png)),application/pdf)");
    // The order of the calls is kept; text added later does not move ahead of the attachment.
    QTest::newRow("attachment first, then text")
        << 4 << QStringLiteral("multipart/mixed(application/pdf,text/plain)");
}

// Each call adds its part where a reader expects it; the tree written and
// read again has the same shape, bodies and names.
void tst_Building::structure()
{
    QFETCH(int, recipe);
    QFETCH(QString, expected);

    Message m;
    m.subject(true)->fromUnicodeString(QStringLiteral("Test"));
    const QString text = QStringLiteral("Gr\u00fc\u00dfe\n");
    const QString html = QStringLiteral("<p>Gr\u00fc\u00dfe <img src=\"cid:x\"></p>\n");
    switch (recipe) {
    case 0:
        // On an empty message the text becomes the body of the message itself, so the returned
        // node is the message and no multipart is made.
        QCOMPARE(m.addTextPart(text), &m);
        break;
    case 1:
        m.addTextPart(text);
        m.addAttachment("%PDF-1.4", "application/pdf", QStringLiteral("a.pdf"));
        break;
    case 2:
        // Here too the message itself becomes the multipart, with the text as its first child and
        // the HTML as its second.
        QCOMPARE(m.addAlternativeParts(text, html), &m);
        break;
    case 3: {
        Content *alternative = m.addAlternativeParts(text, html);
        // The image is added to the HTML part at index 1, not to the alternative, because the
        // related multipart has to wrap the HTML only.
        Content *image = alternative->contents().at(1)->addRelatedPart(png, "image/png");
        // No content ID was passed in; addRelatedPart() has to make one so that the HTML can refer
        // to the image.
        QVERIFY(image->contentID());
        QVERIFY(!image->contentID()->identifier().isEmpty());
        m.addAttachment("%PDF-1.4", "application/pdf", QStringLiteral("a.pdf"));
        break;
    }
    case 4:
        m.addAttachment("%PDF-1.4", "application/pdf", QStringLiteral("a.pdf"));
        m.addTextPart(text);
        break;
    }
    QCOMPARE(shape(&m), expected);

    // Written without assemble(): the head and the boundaries are made.
    const QByteArray wire = m.encodedContent(true);
    // Subject may be the first header or follow others. The second pattern includes the line end
    // before it, so that the text can't match in the middle of another line.
    QVERIFY2(wire.startsWith("Subject: Test\r\n") || wire.contains("\r\nSubject: Test\r\n"),
             wire.constData());
    const auto back = reparsed(wire);
    QCOMPARE(shape(back.data()), expected);
    // The line end that closes the text is not part of what is read back: "Grüße\n" goes in as six
    // characters and returns as the five of "Grüße".
    QCOMPARE(back->textBody(), text.chopped(1));
    if (expected.contains(QLatin1String("text/html")))
        QCOMPARE(back->htmlBody(), html.chopped(1));
    // The image of recipe 3 was added without a name, so this would fail if attachments() listed
    // it among the attachments.
    for (Content *a : back->attachments())
        QCOMPARE(a->fileName(), QStringLiteral("a.pdf"));
}

// A node that gets a multipart of its own stays the part it was.
void tst_Building::pointersKeepNamingTheirParts()
{
    Message m;
    Content *alternative = m.addAlternativeParts(QStringLiteral("t"), QStringLiteral("<p>h</p>"));
    // Fetched before the image is added; the checks below rely on this pointer still meaning the
    // HTML part after it has moved down a level.
    Content *htmlPart = alternative->contents().at(1);
    Content *image = htmlPart->addRelatedPart(png, "image/png", QStringLiteral("dot.png"));
    QVERIFY(htmlPart->contentType()->isHTMLText());
    // The HTML part is now the first child of a new multipart and the image is its sibling, not
    // its child.
    QCOMPARE(htmlPart->parent()->contents(), (QList<Content *> { htmlPart, image }));
    // The type parameter of the related multipart names the type of its root part, here the HTML.
    QCOMPARE(htmlPart->parent()->contentType()->parameter("type"), QStringLiteral("text/html"));
    // The new multipart took the place of the HTML part under the alternative, so the path up has
    // one more step than before.
    QCOMPARE(htmlPart->parent()->parent(), alternative);
    QCOMPARE(image->contentDisposition()->disposition(), Headers::DispositionInline);
    QCOMPARE(image->fileName(), QStringLiteral("dot.png"));

    // A second image goes into the same related multipart.
    Content *second = htmlPart->addRelatedPart(png, "image/png");
    // The HTML and two images make three children. A second wrapper around the HTML would have
    // given two.
    QCOMPARE(htmlPart->parent()->contents().size(), 3);
    QVERIFY(second->contentID()->identifier() != image->contentID()->identifier());
}

void tst_Building::attachmentFromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name is not ASCII, so the test also covers carrying such a name from the file system
    // into the part.
    const QString path = dir.filePath(QStringLiteral("\u00fcbersicht.png"));
    {
        // The inner block closes the file, and so flushes it, before addAttachmentFromFile() opens
        // the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    Message m;
    m.addTextPart(QStringLiteral("see attached"));
    Content *part = m.addAttachmentFromFile(path);
    QVERIFY(part);
    QCOMPARE(part->contentType()->mimeType(), QByteArray("image/png"));
    QCOMPARE(part->fileName(), QStringLiteral("\u00fcbersicht.png"));
    // decodedContent() undoes the transfer encoding, so the bytes must equal those written to the
    // file.
    QCOMPARE(part->decodedContent(), png);

    // This must be set up before the call that warns. The test also fails if the expected warning
    // does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Cannot attach \".*missing\"")));
    QCOMPARE(m.addAttachmentFromFile(dir.filePath(QStringLiteral("missing"))), nullptr);
    // The text and the first attachment are the two parts; the failed call has left no empty part
    // behind.
    QCOMPARE(m.contents().size(), 2);
}

// A forwarded message is not rewritten: its quotes, folding and field order
// stay as read, also after the outer message is assembled.
void tst_Building::forwardedMessageIsWrittenAsRead()
{
    // Each field has a trait that writing from parsed objects could lose: quotes around the name,
    // extra spaces after "To:", a fold with a tab, a fold with two spaces, and an encoded word.
    const QByteArray original = "From: \"Doe, John\" <j@example.org>\n"
                                "To:   a@example.org,\n"
                                "\tb@example.org\n"
                                "DKIM-Signature: v=1; a=rsa-sha256; d=example.org;\n"
                                "  b=abc\n"
                                "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n"
                                "Content-Type: text/plain; charset=utf-8\n"
                                "\n"
                                "Body line\n";
    auto forwarded = reparsed(original);
    // Asking for a header creates its object if need be. The compare further down shows that
    // looking at it does not count as a change.
    QVERIFY(forwarded->subject());

    Message m;
    m.subject(true)->fromUnicodeString(QStringLiteral("Fwd: Gr\u00fc\u00dfe"));
    m.addTextPart(QStringLiteral("Here it is."));
    Content *part = m.addMessagePart(forwarded);
    QVERIFY(part);
    // The part holds the same message object, not a copy. That is why a later change made through
    // forwarded shows up when m is written.
    QCOMPARE(part->bodyAsMessage(), forwarded);
    m.assemble();
    QVERIFY2(m.encodedContent().contains(original), m.encodedContent().constData());

    // Changed, it is written from its objects.
    forwarded->subject()->fromUnicodeString(QStringLiteral("Changed"));
    const QByteArray changed = m.encodedContent();
    QVERIFY(changed.contains("Subject: Changed\n"));
    // Only the subject was altered, and the quoted name in From has to survive being written from
    // its object.
    QVERIFY(changed.contains("From: \"Doe, John\" <j@example.org>\n"));

    const auto back = reparsed(m.encodedContent(true));
    QCOMPARE(shape(back.data()),
             QStringLiteral("multipart/mixed(text/plain,message/rfc822[text/plain])"));

    // Read with CR LF and written with CR LF, the signed bytes stay the same.
    QByteArray crlf = original;
    // original holds bare LF only, so each line end becomes exactly one CR LF and none is doubled.
    crlf.replace("\n", "\r\n");
    Message outer;
    outer.addTextPart(QStringLiteral("Here it is."));
    // The pointer from reparsed() is a temporary, so the part has to keep the message alive for
    // the writing below.
    QVERIFY(outer.addMessagePart(reparsed(crlf)));
    outer.assemble();
    QVERIFY2(outer.encodedContent(true).contains(crlf), outer.encodedContent(true).constData());
}

void tst_Building::addMessagePartRefusesTreesAndCycles()
{
    Message m;
    // A null message is refused with a null result, as are the other refusals here; the caller can
    // tell by the return value alone.
    QCOMPARE(m.addMessagePart({}), nullptr);

    auto inner = QSharedPointer<Message>::create();
    inner->addTextPart(QStringLiteral("x"));
    // This first enclosure succeeds and makes inner part of m, which sets up the refusal by other.
    QVERIFY(m.addMessagePart(inner));
    // Already enclosed.
    Message other;
    QCOMPARE(other.addMessagePart(inner), nullptr);
    // Enclosing a message in itself, or in a part below it.
    QCOMPARE(inner->addMessagePart(inner), nullptr);
    auto outer = QSharedPointer<Message>::create();
    Content *text = outer->addTextPart(QStringLiteral("y"));
    outer->addAttachment("z", "text/plain", QStringLiteral("z.txt"));
    QCOMPARE(text->addMessagePart(outer), nullptr);
}

// Each row gives the header lines, the name as the sender wrote it, and the form that
// safeFileName() makes of it.
void tst_Building::fileNames_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("safe");

    // With both names present, filename of Content-Disposition wins over name of Content-Type.
    QTest::newRow("disposition first")
        << QByteArray("Content-Type: a/b; name=\"type.txt\"\n"
                      "Content-Disposition: attachment; filename=\"disp.txt\"\n")
        << QStringLiteral("disp.txt") << QStringLiteral("disp.txt");
    QTest::newRow("type name") << QByteArray("Content-Type: a/b; name=\"type.txt\"\n")
                               << QStringLiteral("type.txt") << QStringLiteral("type.txt");
    QTest::newRow("none") << QByteArray("Content-Type: a/b\n") << QString() << QString();
    // Two steps lead to the safe name: cutting up to the last slash gives ".bashrc", and dropping
    // the leading dot gives "bashrc".
    QTest::newRow("path and dots")
        << QByteArray("Content-Disposition: attachment; filename=\"../../.bashrc\"\n")
        << QStringLiteral("../../.bashrc") << QStringLiteral("bashrc");
    // The percent escapes are decoded first: %C3%BC is "ü" and %2F is a slash. That slash then
    // counts as a path separator, so the safe name is only "ber.txt".
    QTest::newRow("RFC 2231 name")
        << QByteArray("Content-Disposition: attachment; filename*=UTF-8''%C3%BC%2Fber.txt\n")
        << QStringLiteral("\u00fc/ber.txt") << QStringLiteral("ber.txt");
}

void tst_Building::fileNames()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, fileName);
    QFETCH(QString, safe);

    Content c;
    // head ends in a line end already, so the added one makes the blank line that separates it
    // from the body "x".
    c.setContent(head + "\nx\n");
    c.parse();
    QCOMPARE(c.fileName(), fileName);
    QCOMPARE(c.safeFileName(), safe);
    // The free function must agree with the member when given the raw name, an empty name
    // included.
    QCOMPARE(safeFileName(fileName), safe);
}

// An empty encoding means that no Content-Transfer-Encoding header is expected at all.
void tst_Building::writingDefaults_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("short ascii lines")
        << QByteArray("plain text\nof two lines\n") << QByteArray() << QByteArray("text/plain");
    // Only three letters are outside ASCII, so escaping them costs little and the rest stays
    // readable.
    QTest::newRow("mostly ascii utf-8 text")
        << QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln, and a longer line of plain text\n")
               .toUtf8()
        << QByteArray("quoted-printable") << QByteArray("text/plain");
    // All ASCII, but 2000 bytes exceed the 998 a line may have. Quoted-printable can break the
    // line softly, so the reader joins it again.
    QTest::newRow("2000-byte line") << QByteArray(2000, 'a') + '\n'
                                    << QByteArray("quoted-printable") << QByteArray("text/plain");
    // The length 16 is given because the data holds zero bytes, at which a plain C string would
    // end. The type still says text, so the choice of base64 comes from the bytes.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                            << QByteArray("base64") << QByteArray("text/plain");
    // These bytes are short ASCII lines like those of the first row; the type alone makes the
    // difference.
    QTest::newRow("data other than text")
        << QByteArray("%PDF-1.4\n%\n") << QByteArray("base64") << QByteArray("application/pdf");
    // Eight characters take 24 bytes, plus the line end. Quoted-printable would need 72 characters
    // for the letters alone, while base64 needs 36 for all 25 bytes.
    QTest::newRow("mostly non-ascii")
        << QString::fromUtf8("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\n").toUtf8()
        << QByteArray("base64") << QByteArray("text/plain");
}

// A body set without a transfer encoding gets one its bytes fit; written,
// no line is over 998 bytes and the body reads back as set.
void tst_Building::writingDefaults()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, type);

    Message m;
    QVERIFY(m.contentType(true)->setMimeType(type));
    m.setBody(body);
    const QByteArray wire = m.encodedContent(true);
    // Splitting at LF leaves the CR on each line, which is why the limit is one more than 998.
    for (const QByteArray &line : wire.split('\n'))
        QVERIFY2(line.size() <= 999, line.left(60).constData()); // 998 and the CR
    const auto back = reparsed(wire);
    const auto *cte = back->contentTransferEncoding();
    // A missing header is mapped to an empty array, which is what the first row expects.
    QCOMPARE(cte ? cte->as7BitString(false) : QByteArray(), encoding);
    QByteArray decoded = back->decodedContent();
    if (encoding == "quoted-printable" && body.endsWith('\n'))
        decoded += '\n'; // the line end that ends the last line is not data
    // The message was written with CR LF, yet text bodies must come back with the bare LF they
    // were set with.
    QCOMPARE(decoded, body);

    // A multipart without a boundary gets one; its parts read back.
    Message multi;
    multi.contentType(true)->setMimeType("multipart/mixed");
    auto *part = new Content;
    part->setBody("x\n");
    // From here multi owns the part and deletes it.
    multi.appendContent(part);
    // The part can be found again only if writing put the same boundary in the header and between
    // the parts.
    QCOMPARE(reparsed(multi.encodedContent())->contents().size(), 1);
}

void tst_Building::debugStreaming()
{
    Message m;
    m.subject(true)->fromUnicodeString(QStringLiteral("Hi"));
    m.from(true)->fromUnicodeString(QStringLiteral("A <a@x>"));
    m.addTextPart(QStringLiteral("t"));
    Content *a = m.addAttachment("d", "application/pdf", QStringLiteral("r.pdf"));
    QString out;
    // Streaming a node pointer prints a description, not an address. QDebug adds a space after
    // each item, hence the one at the end of the expected text. The temporary is gone at the end
    // of the statement, so out is complete before the compare. The root has an empty index, and
    // the attachment, second of two parts, has index 2, as counting starts at 1.
    QDebug(&out) << &m << a << m.index() << a->index() << m.from()->mailboxes().first();
    QCOMPARE(out,
             QStringLiteral("Message(subject \"Hi\", from A <a@x>, multipart/mixed, 2 parts) "
                            "Content(application/pdf, file \"r.pdf\") ContentIndex() "
                            "ContentIndex(2) Mailbox(A <a@x>) "));
}

// Runs the slots with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Building)
#include "tst_building.moc"
