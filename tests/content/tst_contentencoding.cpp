/*
 * Builds small Content nodes, by hand or by parsing short messages, and checks how bodies and
 * heads are written, decoded, re-encoded and measured. Most tests get their node from makeNode(),
 * which picks the body's state: either bytes already in the transfer encoding, or decoded bytes to
 * be encoded when written. That state is the flag bodyIsDecoded, which isDecoded() reads, and many
 * tests check it beside the body to show whether a call altered the node. Slots with a _data
 * partner run once for each row of that table. Head text and header objects are separate state:
 * encodedContent() writes the stored head, and assemble() rebuilds it from the objects.
 */
#include "content.h"
#include "content_p.h"
#include "mimeheaders.h"
#include "tarnel_p.h"
#include "transferencoding.h"
#include "unstructured.h"

#include <QTest>

using namespace Quelm;

namespace {

// A node with the given Content-Type (none when empty) and transfer
// encoding (none when negative), holding body as decoded or encoded data.
std::unique_ptr<Content> makeNode(const QByteArray &mimeType, int encoding, const QByteArray &body,
                                  bool encoded)
{
    // The caller owns the node. Tests that append nodes to a parent use plain new instead, since
    // the parent takes them over.
    auto c = std::make_unique<Content>();
    // Passing true creates the header if it is missing. Without a type no header is made, so tests
    // can see how a node with no Content-Type behaves; later calls to
    // header<Headers::ContentType>() without true rely on a type having been given here.
    if (!mimeType.isEmpty())
        c->header<Headers::ContentType>(true)->setMimeType(mimeType);
    // The number is passed on as a contentEncoding value. The tables use 0 for 7bit, 1 for 8bit, 2
    // for quoted-printable, 3 for base64, 4 for uuencode and 5 for binary; 0 is a real encoding,
    // so only a negative number can mean "no header".
    if (encoding >= 0)
        c->header<Headers::ContentTransferEncoding>(true)->setEncoding(
            Headers::contentEncoding(encoding));
    // The two setters store the same bytes but leave bodyIsDecoded different, and with it what
    // encodedBody() and decodedContent() do with them.
    if (encoded)
        c->setEncodedBody(body);
    else
        c->setBody(body);
    return c;
}

// body() returns the stored bytes in either state, so the flag has to be read from the private
// object.
bool isDecoded(const Content *c)
{
    return ContentPrivate::get(c)->bodyIsDecoded;
}

} // namespace

// Qt Test finds the tests through the private slots and pairs each one with the slot of the same
// name plus _data. A renamed test must keep that pair together, or it runs without its rows.
class tst_ContentEncoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodedContentSeparator_data();
    void encodedContentSeparator();
    void encodedBody_data();
    void encodedBody();
    void multipartLayout();
    void assembleHeaders();
    void noBareLineBreakInWrittenHead_data();
    void noBareLineBreakInWrittenHead();
    void assembleLeavesFrozenNode();
    void decodedContent_data();
    void decodedContent();
    void decodedTextTrim_data();
    void decodedTextTrim();
    void decodedTextCharset_data();
    void decodedTextCharset();
    void decodedTextLeavesNodeAlone();
    void decodedTextOfNonText();
    void uuencodedTextWrittenBack();
    void fromUnicodeString_data();
    void fromUnicodeString();
    void changeEncodingText();
    void changeEncodingNonText();
    void textContent();
    void size_data();
    void size();
};

// Each row gives a stored head and body in LF form and the full text expected with LF and with CR
// LF line ends.
void tst_ContentEncoding::encodedContentSeparator_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("lf");
    QTest::addColumn<QByteArray>("crlf");
    QTest::newRow("plain") << QByteArray("A: b\n") << QByteArray("body\n")
                           << QByteArray("A: b\n\nbody\n") << QByteArray("A: b\r\n\r\nbody\r\n");
    // The blank line after the head is always written: a body that begins
    // with empty lines keeps them all.
    QTest::newRow("body begins with two LFs")
        << QByteArray("A: b\n") << QByteArray("\n\nbody") << QByteArray("A: b\n\n\n\nbody")
        << QByteArray("A: b\r\n\r\n\r\n\r\nbody");
    // The head's own line end, the separator and the body's LF make three in a row: "A: b\n",
    // "\n", "\nbody".
    QTest::newRow("body begins with LF")
        << QByteArray("A: b\n") << QByteArray("\nbody") << QByteArray("A: b\n\n\nbody")
        << QByteArray("A: b\r\n\r\n\r\nbody");
    // A head that already ends in a blank line gets no second one, so the body still begins right
    // after it.
    QTest::newRow("head brings blank line")
        << QByteArray("A: b\n\n") << QByteArray("body") << QByteArray("A: b\n\nbody")
        << QByteArray("A: b\r\n\r\nbody");
    // Without any field the separator is still written, so the first body line cannot be read as a
    // head line.
    QTest::newRow("empty head") << QByteArray() << QByteArray("body") << QByteArray("\nbody")
                                << QByteArray("\r\nbody");
    QTest::newRow("empty body") << QByteArray("A: b\n") << QByteArray() << QByteArray("A: b\n\n")
                                << QByteArray("A: b\r\n\r\n");
}

void tst_ContentEncoding::encodedContentSeparator()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, lf);
    QFETCH(QByteArray, crlf);
    Content c;
    // No header objects exist and assemble() is not called, so what is written is this stored
    // text.
    ContentPrivate::get(&c)->setLfHead(head);
    c.setBody(body);
    // Both forms are taken from one node in turn: line ends are converted on output, and the first
    // call must leave the stored LF text as it was for the second.
    QCOMPARE(c.encodedContent(false), lf);
    QCOMPARE(c.encodedContent(true), crlf);
}

// Rows come in pairs where it matters: a decoded body is encoded when written, an encoded one goes
// out byte for byte.
void tst_ContentEncoding::encodedBody_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("encoded");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray text("caf\xc3\xa9\n");
    QTest::newRow("qp decoded") << 2 << text << false << QByteArray("caf=C3=A9\n");
    // The raw bytes C3 A9 are not valid quoted-printable, yet they come out unchanged, which shows
    // that a body marked as encoded is not encoded again.
    QTest::newRow("qp encoded") << 2 << text << true << text;
    // Six bytes give the eight characters Y2Fmw6kK, and encoding adds a closing LF. The next row,
    // already encoded, gets none.
    QTest::newRow("base64 decoded") << 3 << text << false << QByteArray("Y2Fmw6kK\n");
    QTest::newRow("base64 encoded")
        << 3 << QByteArray("Y2Fmw6kK") << true << QByteArray("Y2Fmw6kK");
    QTest::newRow("8bit decoded") << 1 << text << false << text;
    QTest::newRow("no header") << -1 << text << false << text;
    QTest::newRow("empty base64 body") << 3 << QByteArray() << false << QByteArray();
    // A decoded uuencode body is written uuencoded, or its label would lie.
    QTest::newRow("uuencode decoded")
        << 4 << text << false << QByteArray("begin 644 file\n&8V%FPZD*\n`\nend\n");
    // The name "a" in the begin line survives because the body is passed through; the decoded row
    // above has no name to use and is written with "file".
    QTest::newRow("uuencode encoded") << 4 << QByteArray("begin 644 a\n&8V%FPZD*\n`\nend\n") << true
                                      << QByteArray("begin 644 a\n&8V%FPZD*\n`\nend\n");
}

void tst_ContentEncoding::encodedBody()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, body);
    QFETCH(bool, encoded);
    QFETCH(QByteArray, expected);
    auto c = makeNode("text/plain", encoding, body, encoded);
    QCOMPARE(c->encodedBody(), expected);
    // Writing leaves the body alone.
    QCOMPARE(c->body(), body);
    QCOMPARE(isDecoded(c.get()), !encoded);
}

// Pins the exact bytes of a written multipart. No parse() runs, so the head text and the
// Content-Type object that supplies the boundary are both set by hand.
void tst_ContentEncoding::multipartLayout()
{
    Content root;
    root.setHead("Content-Type: multipart/mixed; boundary=\"xyz\"\n");
    root.header<Headers::ContentType>(true)->setMimeType("multipart/mixed");
    root.header<Headers::ContentType>(true)->setBoundary("xyz");
    root.setPreamble("P");
    root.setEpilogue("E\n");
    auto *p1 = new Content;
    p1->setHead("X-A: 1\n");
    p1->setBody("one\n");
    auto *p2 = new Content;
    p2->setHead("X-B: 2\n");
    p2->setBody("two");
    root.appendContent(p1);
    root.appendContent(p2);

    const QByteArray body = root.encodedBody();
    // The line end before a delimiter belongs to the delimiter, not to the part. The body "one\n"
    // is therefore followed by an empty line, while "two" is followed directly by the closing
    // delimiter.
    QCOMPARE(body, QByteArray("P\n--xyz\nX-A: 1\n\none\n\n--xyz\nX-B: 2\n\ntwo\n--xyz--\nE\n"));
    QCOMPARE(root.encodedContent(),
             QByteArray("Content-Type: multipart/mixed; boundary=\"xyz\"\n\n") + body);
}

// assemble() replaces the stored head with one built from the header objects, in the order they
// were created, and does the same for child nodes.
void tst_ContentEncoding::assembleHeaders()
{
    Content c;
    c.header<Headers::ContentType>(true)->setMimeType("text/plain");
    c.header<Headers::ContentDisposition>(true); // empty: left out
    c.header<Headers::ContentTransferEncoding>(true)->setEncoding(Headers::EncodingBase64);
    auto *child = new Content;
    child->header<Headers::ContentType>(true)->setMimeType("image/png");
    c.appendContent(child);
    // This text has no header object behind it, so it must be gone after assemble().
    c.setHead("Stale: yes\n");
    c.assemble();
    QCOMPARE(c.head(), QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n"));
    QCOMPARE(child->head(), QByteArray("Content-Type: image/png\n"));
    // The empty header stays in the list for the caller to fill.
    QVERIFY(c.header<Headers::ContentDisposition>());

    // A long value is folded.
    auto *ct = c.header<Headers::ContentType>();
    // The name is 92 characters long with its two blanks, too long for one line of 78, and the
    // blanks give the folding places to break.
    ct->setName(QString(30, QLatin1Char('n')) + QLatin1Char(' ') + QString(30, QLatin1Char('m'))
                + QLatin1Char(' ') + QString(30, QLatin1Char('o')));
    c.assemble();
    const QList<QByteArray> lines = c.head().split('\n');
    // The head ends in LF, so split() returns an empty last item: two unfolded fields would give
    // exactly 3 items, and more than 3 means that at least one line was folded.
    QVERIFY(lines.size() > 3);
    for (const QByteArray &line : lines)
        QVERIFY2(line.size() <= 78, line.constData());
}

// Each row hides a CR in a different kind of value, because each kind is parsed and written in its
// own way. "X-Inject" marks the text that must not end up at the start of a line.
void tst_ContentEncoding::noBareLineBreakInWrittenHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("subject"); // set through the interface when not null
    QTest::newRow("subject") << QByteArray("Subject: a\rb\rX-Inject: 1\n") << QString();
    QTest::newRow("unknown field") << QByteArray("X-Note: a\rX-Inject: 1\n") << QString();
    QTest::newRow("parameter") << QByteArray("Content-Type: text/plain; name=\"a\rX-Inject: 1\"\n")
                               << QString();
    QTest::newRow("display name") << QByteArray("From: \"a\rX-Inject: 1\" <a@example.org>\n")
                                  << QString();
    QTest::newRow("comment") << QByteArray("To: a@example.org (a\rX-Inject: 1)\n") << QString();
    QTest::newRow("identifier") << QByteArray("Message-ID: <a\rX-Inject:1@example.org>\n")
                                << QString();
    QTest::newRow("date") << QByteArray("Date: Mon\rX-Inject: 1\n") << QString();
    // The only row with a non-null subject. It mixes a bare CR, a CR LF and a bare LF, so each
    // sort of break is tried through the setter.
    QTest::newRow("set subject") << QByteArray("Subject: x\n")
                                 << QStringLiteral("a\rX-Inject: 1\r\nX-Inject: 2\nX-Inject: 3");
}

// A bare CR in a value was written back raw: a reader that ends lines at
// a CR saw a field nobody wrote.
void tst_ContentEncoding::noBareLineBreakInWrittenHead()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, subject);
    Content c;
    c.setContent(head + "\nbody\n");
    c.parse();
    // Null, not empty, is the mark for "leave the parsed value alone".
    if (!subject.isNull())
        c.header<Headers::Subject>(true)->fromUnicodeString(subject);
    c.assemble();
    const QByteArray wire = c.encodedContent(true);
    // Adding 2 keeps the line end of the last field and drops the blank line, so the body is not
    // searched.
    const QByteArray written = wire.left(wire.indexOf("\r\n\r\n") + 2);
    QVERIFY2(!written.isEmpty(), wire.constData());
    // Every line, ended at CR LF, a bare CR or a bare LF, is a field of the
    // head or continues one.
    QByteArray lines = written;
    // CR LF is replaced first so that it counts as one line end; replacing CR first would turn it
    // into two.
    lines.replace("\r\n", "\n").replace('\r', '\n');
    for (const QByteArray &line : lines.split('\n'))
        QVERIFY2(!line.startsWith("X-Inject"), written.constData());
    // Read again, an encoded word gives the value back.
    if (!subject.isNull()) {
        Content again;
        // The conversion touches only the line ends of the message. The breaks inside the subject
        // are hidden in the encoded word, so they come back exactly as set.
        again.setContent(CRLFtoLF(wire));
        again.parse();
        QCOMPARE(again.header<Headers::Subject>()->asUnicodeString(), subject);
    }
}

// Each node's head text disagrees with its header objects, so a rebuilt head would show at once.
void tst_ContentEncoding::assembleLeavesFrozenNode()
{
    Content c;
    c.setHead("Original: head\n");
    c.header<Headers::ContentType>(true)->setMimeType("text/plain");
    auto *child = new Content;
    child->setHead("Child: head\n");
    child->header<Headers::ContentType>(true)->setMimeType("text/html");
    c.appendContent(child);
    c.setFrozen(true);
    c.assemble();
    QCOMPARE(c.head(), QByteArray("Original: head\n"));
    // Nothing below a frozen node is assembled either.
    QCOMPARE(child->head(), QByteArray("Child: head\n"));
}

// For the text encodings the last LF counts as the line end before whatever follows, not as
// content, and decoding drops it. Base64 and binary bodies lose nothing.
void tst_ContentEncoding::decodedContent_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("encoded");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("7bit encoded drops LF") << 0 << QByteArray("abc\n") << true << QByteArray("abc");
    QTest::newRow("7bit decoded kept") << 0 << QByteArray("abc\n") << false << QByteArray("abc\n");
    // Just one LF goes: "abc\n\n" becomes "abc\n".
    QTest::newRow("8bit encoded drops one LF")
        << 1 << QByteArray("abc\n\n") << true << QByteArray("abc\n");
    // The "=\n" is a soft line break and joins the lines, =C3=A9 becomes two bytes, and the last
    // LF is dropped.
    QTest::newRow("qp") << 2 << QByteArray("caf=C3=A9=\n!\n") << true << QByteArray("caf\xc3\xa9!");
    // YWJjCg== decodes to "abc\n". That LF is part of the data and stays; the one after the
    // encoded text is not.
    QTest::newRow("base64 keeps LF")
        << 3 << QByteArray("YWJjCg==\n") << true << QByteArray("abc\n");
    // The length is given because the data begins with a NUL, where a plain string constructor
    // would stop.
    QTest::newRow("base64 binary")
        << 3 << QByteArray("AAH/\n") << true << QByteArray("\x00\x01\xff", 3);
    QTest::newRow("uuencode") << 4 << QByteArray("begin 644 f\n#86)C\n`\nend\n") << true
                              << QByteArray("abc");
    QTest::newRow("binary unchanged") << 5 << QByteArray("a\nb\n") << true << QByteArray("a\nb\n");
    QTest::newRow("empty") << 3 << QByteArray() << true << QByteArray();
    QTest::newRow("no header") << -1 << QByteArray("abc\n") << true << QByteArray("abc\n");
}

void tst_ContentEncoding::decodedContent()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, body);
    QFETCH(bool, encoded);
    QFETCH(QByteArray, expected);
    auto c = makeNode("application/octet-stream", encoding, body, encoded);
    QCOMPARE(c->decodedContent(), expected);
    // Decoding returns a copy: neither the stored bytes nor the flag may change, or the node would
    // be written differently afterwards.
    QCOMPARE(c->body(), body);
    QCOMPARE(isDecoded(c.get()), !encoded);
}

// The rows differ only in how much of the end of "abc \n\n" is cut: one LF, both, or the blank as
// well.
void tst_ContentEncoding::decodedTextTrim_data()
{
    QTest::addColumn<int>("trim");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one newline") << int(Content::TrimOneNewline) << QStringLiteral("abc \n");
    QTest::newRow("all newlines") << int(Content::TrimAllNewlines) << QStringLiteral("abc ");
    QTest::newRow("all space") << int(Content::TrimAllSpace) << QStringLiteral("abc");
    // A number outside the enumeration trims like TrimAllNewlines: both LFs go and the blank
    // stays.
    QTest::newRow("other value") << 7 << QStringLiteral("abc ");
}

void tst_ContentEncoding::decodedTextTrim()
{
    QFETCH(int, trim);
    QFETCH(QString, expected);
    auto c = makeNode("text/plain", -1, "abc \n\n", false);
    QCOMPARE(c->decodedText(Content::DecodedTextTrimOption(trim)), expected);

    // Unicode spaces count as white space too.
    auto nbsp = makeNode("text/plain", -1, "x\xc2\xa0\t\n", false);
    nbsp->header<Headers::ContentType>()->setCharset("UTF-8");
    QCOMPARE(nbsp->decodedText(Content::TrimAllSpace), QStringLiteral("x"));
}

void tst_ContentEncoding::decodedTextCharset_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray("caf\xe9\n")
                             << QStringLiteral("caf\u00e9");
    QTest::newRow("utf-8") << QByteArray("utf-8") << QByteArray("caf\xc3\xa9\n")
                           << QStringLiteral("caf\u00e9");
    // No charset parameter means UTF-8.
    QTest::newRow("no charset") << QByteArray() << QByteArray("caf\xc3\xa9\n")
                                << QStringLiteral("caf\u00e9");
}

void tst_ContentEncoding::decodedTextCharset()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    auto c = makeNode("text/plain", -1, body, false);
    // An empty charset leaves the parameter out altogether instead of setting it to nothing.
    if (!charset.isEmpty())
        c->header<Headers::ContentType>()->setCharset(charset);
    // Called without an option, decodedText() also drops the single LF that ends each body.
    QCOMPARE(c->decodedText(), expected);
}

void tst_ContentEncoding::decodedTextLeavesNodeAlone()
{
    // Reading the text changes nothing: the body stays encoded and is
    // written as it was.
    auto c = makeNode("text/plain", Headers::EncodingBase64, "aMOpbGxv", true);
    QCOMPARE(c->decodedText(), QStringLiteral("h\u00e9llo"));
    QVERIFY(!isDecoded(c.get()));
    QCOMPARE(c->body(), QByteArray("aMOpbGxv"));
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(), Headers::EncodingBase64);
    QCOMPARE(c->encodedBody(), QByteArray("aMOpbGxv"));

    auto qp = makeNode("text/plain", Headers::EncodingQuotedPrintable, "a=3Db", true);
    // =3D stands for "=", so the text is "a=b" while the stored bytes keep their encoded form.
    QCOMPARE(qp->decodedText(), QStringLiteral("a=b"));
    QCOMPARE(qp->body(), QByteArray("a=3Db"));

    // A node without Content-Type counts as text.
    auto bare = makeNode({}, Headers::EncodingQuotedPrintable, "x=41", true);
    QCOMPARE(bare->decodedText(), QStringLiteral("xA"));
}

void tst_ContentEncoding::decodedTextOfNonText()
{
    auto c = makeNode("image/png", Headers::EncodingBase64, "AAH/", true);
    // The result is null, not just empty, so a caller can tell "not text" from a text part without
    // content.
    QVERIFY(c->decodedText().isNull());
    QCOMPARE(c->body(), QByteArray("AAH/"));
    QVERIFY(!isDecoded(c.get()));
}

// A uuencoded text part read as text, or given new text, is written so that
// it reads back as that text, under its own file name.
void tst_ContentEncoding::uuencodedTextWrittenBack()
{
    const QByteArray message = "Content-Type: text/plain; name=\"notes.txt\"\n"
                               "Content-Transfer-Encoding: x-uuencode\n\n"
                               "begin 644 notes.txt\n&:&5L;&\\*\n`\nend\n";
    // The first round only reads the text, the second replaces it. Either way a second node,
    // parsed from the written copy, must give the same text.
    for (const bool replace : { false, true }) {
        Content c;
        c.setContent(message);
        c.parse();
        if (replace)
            c.fromUnicodeString(QStringLiteral("caf\u00e9\n"));
        else
            QCOMPARE(c.decodedText(), QStringLiteral("hello"));
        c.assemble();
        const QByteArray written = c.encodedContent();
        // The leading LF makes sure that the begin line starts a line. The name must be notes.txt,
        // not the "file" used for a node without a name.
        QVERIFY2(written.contains("\nbegin 644 notes.txt\n"), written.constData());
        Content back;
        back.setContent(written);
        back.parse();
        QCOMPARE(back.decodedText(),
                 replace ? QStringLiteral("caf\u00e9") : QStringLiteral("hello"));
    }
}

void tst_ContentEncoding::fromUnicodeString_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<QByteArray>("expectedCharset");
    QTest::newRow("utf-8") << QByteArray("UTF-8") << QByteArray("caf\xc3\xa9")
                           << QByteArray("UTF-8");
    QTest::newRow("latin-1") << QByteArray("iso-8859-1") << QByteArray("caf\xe9")
                             << QByteArray("iso-8859-1");
    // A charset nobody knows becomes UTF-8, with the parameter to match.
    QTest::newRow("unknown") << QByteArray("x-no-such-charset") << QByteArray("caf\xc3\xa9")
                             << QByteArray("UTF-8");
}

// The text is stored as bytes of the charset and marked as decoded; the transfer encoding in the
// header stays and is applied when the body is written.
void tst_ContentEncoding::fromUnicodeString()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QByteArray, expectedCharset);
    // The node starts with an encoded body, so the test also shows that the flag changes. If it
    // stayed false, decodedText() would decode the new bytes as quoted-printable.
    auto c = makeNode("text/plain", Headers::EncodingQuotedPrintable, "old", true);
    c->header<Headers::ContentType>()->setCharset(charset);
    c->fromUnicodeString(QStringLiteral("caf\u00e9"));
    QCOMPARE(c->body(), expectedBody);
    QVERIFY(isDecoded(c.get()));
    QCOMPARE(c->header<Headers::ContentType>()->charset(), expectedCharset);
    QCOMPARE(c->header<Headers::ContentType>()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(),
             Headers::EncodingQuotedPrintable);
    // What was stored reads back as the same text.
    QCOMPARE(c->decodedText(), QStringLiteral("caf\u00e9"));
}

// A text body is decoded and only the header takes the new encoding; the encoding itself waits
// until encodedBody() is called.
void tst_ContentEncoding::changeEncodingText()
{
    auto c = makeNode("text/plain", Headers::EncodingBase64, "YWJj", true);
    c->changeEncoding(Headers::EncodingQuotedPrintable);
    QVERIFY(isDecoded(c.get()));
    // YWJj decodes to "abc"; the stored text gets a closing LF that the encoded form did not have.
    QCOMPARE(c->body(), QByteArray("abc\n"));
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(),
             Headers::EncodingQuotedPrintable);

    // A node without the header gets one.
    auto fresh = makeNode("text/plain", -1, "abc\n", false);
    fresh->changeEncoding(Headers::EncodingBase64);
    QCOMPARE(fresh->header<Headers::ContentTransferEncoding>()->encoding(),
             Headers::EncodingBase64);
    // "abc\n" is four bytes, which make the eight characters YWJjCg==, followed by the LF that
    // ends the encoded lines.
    QCOMPARE(fresh->encodedBody(), QByteArray("YWJjCg==\n"));
}

// Data that is not text is either converted to base64 or left alone, since a text encoding could
// damage its line ends and NUL bytes.
void tst_ContentEncoding::changeEncodingNonText()
{
    const QByteArray data("\x89PNG\r\n\x1a\n\x00\x01", 10);
    auto c = makeNode("image/png", Headers::EncodingBinary, data, true);
    c->changeEncoding(Headers::EncodingQuotedPrintable);
    // The request for quoted-printable has no effect: bytes and header both stay binary.
    QCOMPARE(c->body(), data);
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(), Headers::EncodingBinary);

    c->changeEncoding(Headers::EncodingBase64);
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(), Headers::EncodingBase64);
    // Unlike text, the data is encoded at once and stored that way, so the flag says encoded and
    // decodedContent() has to undo it.
    QVERIFY(!isDecoded(c.get()));
    QCOMPARE(c->body(), Tarnel::base64Encode(data, true));
    QCOMPARE(c->decodedContent(), data);

    // Already base64: nothing changes.
    const QByteArray before = c->body();
    // Encoding a second time would wrap base64 in base64, and decodedContent() would then give
    // back the inner layer instead of the data.
    c->changeEncoding(Headers::EncodingBase64);
    QCOMPARE(c->body(), before);
}

// The tree is multipart/mixed with an image first and a multipart/alternative second, which holds
// plain and then html. The search has to pass over the image and go down a level.
void tst_ContentEncoding::textContent()
{
    Content message;
    message.header<Headers::ContentType>(true)->setMimeType("multipart/mixed");
    auto *alternative = new Content;
    alternative->header<Headers::ContentType>(true)->setMimeType("multipart/alternative");
    auto *plain = new Content;
    plain->header<Headers::ContentType>(true)->setMimeType("text/plain");
    auto *html = new Content;
    html->header<Headers::ContentType>(true)->setMimeType("text/html");
    auto *image = new Content;
    image->header<Headers::ContentType>(true)->setMimeType("image/png");
    alternative->appendContent(plain);
    alternative->appendContent(html);
    // Only message is on the stack; the other nodes hang below it and are not deleted here.
    message.appendContent(image);
    message.appendContent(alternative);
    QCOMPARE(message.textContent(), plain);
    QCOMPARE(alternative->textContent(), plain);
    // The search covers a node and what lies below it, not its siblings: asked directly, html
    // returns itself.
    QCOMPARE(html->textContent(), html);
    QCOMPARE(image->textContent(), nullptr);

    Content bare;
    QCOMPARE(bare.textContent(), &bare);
    // A node without Content-Type counts as text, but asking must not add the header, or a mere
    // lookup would change what is written.
    QVERIFY(!bare.header<Headers::ContentType>());
    const Content &constMessage = message;
    QCOMPARE(constMessage.textContent(), plain);
}

void tst_ContentEncoding::size_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no header") << -1 << QByteArray("0123456789");
    // These five bytes are set as decoded text, so writing would turn "=" into "=3D" and make them
    // longer; size() still reports 5.
    QTest::newRow("qp") << int(Headers::EncodingQuotedPrintable) << QByteArray("a=3Db");
    QTest::newRow("binary") << int(Headers::EncodingBinary) << QByteArray("\x00\x01", 2);
    QTest::newRow("base64") << int(Headers::EncodingBase64) << QByteArray(1000, 'x');
}

// size() estimates for base64 and gives the stored length for the other rows.
void tst_ContentEncoding::size()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, body);
    auto c = makeNode("application/octet-stream", encoding, body, false);
    // 1000 bytes make 1336 base64 characters plus line ends. The estimate may miss the written
    // length by one byte, as much as the closing LF, and must stay below 2000.
    if (encoding == Headers::EncodingBase64) {
        // A bound of the written length.
        QVERIFY(c->size() >= c->encodedBody().size() - 1);
        QVERIFY(c->size() < 2 * body.size());
    } else {
        QCOMPARE(c->size(), body.size());
    }
}

// Runs the tests without creating an application object, so nothing here may depend on one. The
// class is declared in a .cpp file, so the generated .moc has to be included after it.
QTEST_APPLESS_MAIN(tst_ContentEncoding)

#include "tst_contentencoding.moc"
