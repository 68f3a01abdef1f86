// Bodies are read and written exactly, and messages are taken with the line
// ends they arrive with.

#include "content.h"
#include "content_p.h"
#include "contenttreeutil.h"
#include "encodedfileutil.h"
#include "message.h"
#include "mimeheaders.h"
#include "transferencoding.h"
#include "unstructured.h"

#include <QRegularExpression>
#include <QTest>

using namespace Quelm;

namespace {

// Where a body stands in a test message.
enum class Place { TopLevel, InMultipart, InEnclosedMessage };

// Puts body into the message byte for byte. Every head here ends with one blank line, so a body
// that begins with LFs shows up as further blank lines, and a reader that swallows more than one
// of them loses part of the body.
QByteArray messageWithBody(Place place, const QByteArray &body)
{
    const QByteArray leafHead = "Content-Type: text/plain\n";
    switch (place) {
    case Place::TopLevel:
        return "Subject: s\n" + leafHead + '\n' + body;
    case Place::InMultipart:
        // The LF in front of "--b" belongs to the delimiter and not to the part, so the body is
        // followed by an LF of its own even when it already ends with one. For "text\n" the bytes
        // are "text\n\n--b\n".
        return "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\n" + leafHead + '\n'
            + body + "\n--b\n" + leafHead + "\nsecond\n--b--\n";
    case Place::InEnclosedMessage:
        return "Subject: s\nContent-Type: message/rfc822\n\nSubject: inner\n" + leafHead + '\n'
            + body;
    }
    return {};
}

// The text leaf that messageWithBody() put the body in.
Content *leafOf(Message &m, Place place)
{
    switch (place) {
    case Place::TopLevel:
        return &m;
    case Place::InMultipart:
        // value() yields a null pointer when no part was found, which lets the caller's QVERIFY
        // report it; at() would assert instead.
        return m.contents().value(0);
    case Place::InEnclosedMessage:
        return m.bodyAsMessage().data();
    }
    return nullptr;
}

// Exercises several line end cases at once: a soft line break, a part that ends in a blank line
// before its delimiter, base64 over two lines, and an enclosed message whose body starts with a
// blank line.
const QByteArray multipartMessage = "From: a@example.org\n"
                                    "Subject: =?UTF-8?Q?caf=C3=A9?=\n"
                                    "Content-Type: multipart/mixed; boundary=\"b1\"\n"
                                    "\n"
                                    "The preamble.\n"
                                    "--b1\n"
                                    "Content-Type: text/plain; charset=utf-8\n"
                                    "Content-Transfer-Encoding: quoted-printable\n"
                                    "\n"
                                    "caf=C3=A9 =\n"
                                    "au lait\n"
                                    "\n"
                                    "--b1\n"
                                    "Content-Type: application/octet-stream\n"
                                    "Content-Transfer-Encoding: base64\n"
                                    "\n"
                                    "AAECAwQF\n"
                                    "BgcICQ==\n"
                                    "--b1\n"
                                    "Content-Type: message/rfc822\n"
                                    "\n"
                                    "Subject: inner\n"
                                    "\n"
                                    "\n"
                                    "inner text\n"
                                    "--b1--\n"
                                    "The epilogue.\n";

// A text file of more than one encoded line, without a final LF.
const QByteArray textFile = "The first line of the file\nand the second one, which is longer\nend";

// The file is 66 bytes long, so at 45 bytes a line it takes one full line and one of 21. Text
// stands on both sides of it, so the conversion has to cut the file out of the middle.
QByteArray uuencodedMessage()
{
    return "Subject: a file\n\nSee:\n" + QuelmTest::uuencode(textFile, "begin 644 a.txt")
        + "Bye.\n";
}

// describeTree() without the boundaries made for converted text, which are new
// each time.
QList<QByteArray> treeOf(const Content *root)
{
    // The class [^"]* stops at the closing quote, so whatever follows the boundary on the same
    // line is still compared.
    static const QRegularExpression made(QStringLiteral("boundary=\"nextPart[^\"]*\""));
    QList<QByteArray> lines = QuelmTest::describeTree(root);
    // Lines are changed in place. The way through Latin-1 and back maps each byte to one
    // character, so bytes outside the match stay as they were.
    for (QByteArray &line : lines)
        line = QString::fromLatin1(line).replace(made, QStringLiteral("boundary")).toLatin1();
    return lines;
}

// Puts a CR before every LF without looking at what precedes it, so the input must have plain LF
// line ends: "a\nb" becomes "a\r\nb", but "a\r\nb" would become "a\r\r\nb".
QByteArray withCrLf(const QByteArray &lf)
{
    QByteArray out;
    for (const char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The head with CR LF line ends, the body with LF ones.
QByteArray mixedLineEnds(const QByteArray &lf)
{
    // The first empty line ends the outer head, and both of its LFs go with the head. In "A:
    // b\n\nx\n" blank is 4, so the first 6 bytes are converted and "x\n" is not. Heads of inner
    // parts count as body here and keep LF. The input must contain an empty line.
    const qsizetype blank = lf.indexOf("\n\n");
    return withCrLf(lf.left(blank + 2)) + lf.mid(blank + 2);
}

// The head with LF line ends, the body with CR LF ones, as when a program
// adds LF lines to the head of a CR LF message.
QByteArray crLfBody(const QByteArray &lf)
{
    const qsizetype blank = lf.indexOf("\n\n");
    return lf.left(blank + 2) + withCrLf(lf.mid(blank + 2));
}

} // namespace

class tst_ExactBodies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leadingLines_data();
    void leadingLines();
    void crLfUnderLfHead_data();
    void crLfUnderLfHead();
    void lineEnds_data();
    void lineEnds();
    void lfInputIsNotCopied();
    void binaryBodyKeepsCrs();
    void uuencodedTextFileKeepsItsBytes();
};

void tst_ExactBodies::leadingLines_data()
{
    // The enum value travels as an int; leadingLines() casts it back.
    QTest::addColumn<int>("place");
    QTest::addColumn<QByteArray>("body");
    const std::pair<const char *, Place> places[] = { { "top level", Place::TopLevel },
                                                      { "multipart", Place::InMultipart },
                                                      { "enclosed", Place::InEnclosedMessage } };
    for (const auto &[name, place] : places) {
        for (int lfs = 0; lfs <= 3; ++lfs) {
            QTest::addRow("%s, %d LFs", name, lfs)
                << int(place) << QByteArray(lfs, '\n') + "text\nmore\n";
        }
        // A body without any text: nothing but its position after the blank line tells its LFs
        // from the end of the head.
        QTest::addRow("%s, only LFs", name) << int(place) << QByteArray("\n\n");
    }
}

// Checks the body after reading, and then after each of two writes from the same tree. The second
// write follows setBody() with the same bytes, so both must give the same result.
void tst_ExactBodies::leadingLines()
{
    QFETCH(int, place);
    QFETCH(QByteArray, body);
    const Place where = Place(place);

    // Read: the body is the bytes after the blank line, exactly.
    Message m;
    m.setContent(messageWithBody(where, body));
    m.parse();
    Content *leaf = leafOf(m, where);
    QVERIFY(leaf);
    QCOMPARE(leaf->body(), body);

    // Written and read again, by a parsed tree and by one whose body a
    // caller set.
    for (bool set : { false, true }) {
        if (set)
            leaf->setBody(body);
        // assemble() has to come before encodedContent(), since it rebuilds the head from the
        // header objects.
        m.assemble();
        const QByteArray written = m.encodedContent();
        Message again;
        again.setContent(written);
        again.parse();
        Content *reread = leafOf(again, where);
        QVERIFY(reread);
        QCOMPARE(reread->body(), body);
        // One blank line after the leaf's head, then the body as it is.
        const qsizetype blank = written.indexOf("\n\n", written.indexOf("text/plain"));
        // In a multipart the delimiter must follow at once. For the body "\n\n" the 7 bytes
        // compared are "\n\n\n--b\n"; an LF added or dropped on either side of the body would
        // shift them.
        const QByteArray after = where == Place::InMultipart ? "\n--b\n" : "";
        QCOMPARE(written.mid(blank + 2, body.size() + after.size()), body + after);
    }
}

void tst_ExactBodies::crLfUnderLfHead_data()
{
    QTest::addColumn<int>("place");
    QTest::newRow("top level") << int(Place::TopLevel);
    QTest::newRow("multipart") << int(Place::InMultipart);
    QTest::newRow("enclosed") << int(Place::InEnclosedMessage);
}

// Under a head ended by an LF blank line, as the writer writes every head, a
// body is its bytes: a CR LF in it is a CR and a line end, in a written copy
// too, with either line ends.
void tst_ExactBodies::crLfUnderLfHead()
{
    QFETCH(int, place);
    const Place where = Place(place);
    const QByteArray body = "ab\r\ncd\r\r\n\n";
    Message m;
    m.setContent(messageWithBody(where, body));
    m.parse();
    QVERIFY(leafOf(m, where));
    QCOMPARE(leafOf(m, where)->body(), body);
    m.assemble();
    for (bool useCrLf : { false, true }) {
        Message again;
        again.setContent(m.encodedContent(useCrLf));
        again.parse();
        QVERIFY(leafOf(again, where));
        QCOMPARE(leafOf(again, where)->body(), body);
    }
}

void tst_ExactBodies::lineEnds_data()
{
    QTest::addColumn<QByteArray>("lf");
    QTest::newRow("multipart") << multipartMessage;
    QTest::newRow("uuencoded") << uuencodedMessage();
    // The file itself holds a bare LF and a CR LF. yEnc adds 42 to each byte, so LF (10) is sent
    // as 52 and CR (13) as 55, and changing the line ends of the message leaves the file's own
    // bytes alone.
    QTest::newRow("yEnc") << "Subject: y\n\nHere:\n" + QuelmTest::yencode("a\nb\r\nc", "f.bin")
            + "Bye.\n";
    QTest::newRow("blank lines first") << QByteArray("Subject: x\n\n\n\ntext\n");
}

// A message with CR LF line ends, all or some, reads as it does with LF
// ones; frozen, it is written back as it came.
void tst_ExactBodies::lineEnds()
{
    QFETCH(QByteArray, lf);
    Message reference;
    reference.setContent(lf);
    reference.parse();
    const QList<QByteArray> tree = treeOf(&reference);
    const QList<Content *> referenceNodes = QuelmTest::allNodes(&reference);

    for (const QByteArray &input : { withCrLf(lf), mixedLineEnds(lf), crLfBody(lf) }) {
        Message m;
        m.setContent(input);
        m.parse();
        QCOMPARE(treeOf(&m), tree);
        QCOMPARE(m.subject()->asUnicodeString(), reference.subject()->asUnicodeString());
        // A conversion writes the head anew, with a boundary of its own.
        const auto headOf = [](const Message &message) {
            const QByteArray boundary = message.contentType()->boundary();
            QByteArray head = message.head();
            return boundary.isEmpty() ? head : head.replace(boundary, "boundary");
        };
        QCOMPARE(headOf(m), headOf(reference));
        const QList<Content *> nodes = QuelmTest::allNodes(&m);
        QCOMPARE(nodes.size(), referenceNodes.size());
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            QCOMPARE(nodes[i]->body(), referenceNodes[i]->body());
            QCOMPARE(nodes[i]->preamble(), referenceNodes[i]->preamble());
            QCOMPARE(nodes[i]->epilogue(), referenceNodes[i]->epilogue());
            QCOMPARE(nodes[i]->decodedText(), referenceNodes[i]->decodedText());
        }
        m.assemble();
        Message again;
        again.setContent(m.encodedContent());
        again.parse();
        QCOMPARE(treeOf(&again), tree);
    }

    Message frozen;
    frozen.setFrozen(true);
    frozen.setContent(withCrLf(lf));
    frozen.parse();
    frozen.assemble();
    QCOMPARE(frozen.encodedContent(true), withCrLf(lf));
    QCOMPARE(frozen.encodedContent(false), lf);
}

// A message with LF line ends is not copied: the bodies share its bytes.
void tst_ExactBodies::lfInputIsNotCopied()
{
    const QByteArray input = multipartMessage;
    Message m;
    m.setContent(input);
    m.parse();
    // constData() never detaches, so these addresses are those of the buffer handed to
    // setContent(). As input stays alive, no other allocation can lie within this range, and a
    // body found inside it must share the bytes.
    const char *begin = input.constData();
    const char *end = begin + input.size();
    for (const Content *leaf : { m.contents().at(0), m.contents().at(1) }) {
        const QByteArray body = leaf->body();
        QVERIFY(body.constData() >= begin && body.constData() + body.size() <= end);
    }
}

void tst_ExactBodies::binaryBodyKeepsCrs()
{
    // Both kinds of line end are mixed, so that adding or removing CRs anywhere in the body would
    // show.
    const QByteArray data = "one\r\ntwo\nthree\r\n";
    const QByteArray input = "Subject: b\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Transfer-Encoding: binary\r\n\r\n"
        + data;
    Message m;
    m.setContent(input);
    m.parse();
    QCOMPARE(m.decodedContent(), data);
    QCOMPARE(m.body(), data);
    m.assemble();
    // Only the head follows the line ends asked for. With LF ones the CRs in data stay, and with
    // CR LF ones the bare LF after "two" gets no CR.
    QVERIFY(m.encodedContent().endsWith("\n\n" + data));
    QVERIFY(m.encodedContent(true).endsWith("\r\n\r\n" + data));
}

// A file taken from uuencoded or yEnc text has its bytes, even when its name
// gives it a text type, and keeps them when written and read again.
void tst_ExactBodies::uuencodedTextFileKeepsItsBytes()
{
    const QByteArray &file = textFile;
    for (const QByteArray &input :
         { uuencodedMessage(),
           "Subject: y\n\nHere:\n" + QuelmTest::yencode(file, "a.txt") + "Bye.\n" }) {
        Message m;
        m.setContent(input);
        m.parse();
        // One text part, holding the lines around the file, and the file itself. The check also
        // keeps at(1) in range.
        QCOMPARE(m.contents().size(), 2);
        Content *child = m.contents().at(1);
        QCOMPARE(child->contentType()->mimeType(), QByteArray("text/plain"));
        QCOMPARE(child->decodedContent(), file);
        // The file has no final LF, so one added or a last character cut off because of the text
        // type would show here.
        QCOMPARE(child->decodedText(), QString::fromLatin1(file));
        m.assemble();
        Message again;
        again.setContent(m.encodedContent());
        again.parse();
        QCOMPARE(again.contents().value(1)->decodedContent(), file);
    }
}

QTEST_APPLESS_MAIN(tst_ExactBodies)

#include "tst_exactbodies.moc"
