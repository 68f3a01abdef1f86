#include "addressheaders.h"
#include "content.h"
#include "content_p.h"
#include "contenttreeutil.h"
#include "encodedfileutil.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QTest>
#include <QThread>

#include <memory>

using namespace Quelm;
using QuelmTest::parsed;

namespace {

// Looks at the private flag because no decoding may be triggered by the check itself: asking for
// the text would decode the body and change the very state being tested.
bool isDecoded(const Content *c)
{
    return ContentPrivate::get(c)->bodyIsDecoded;
}

// Repeatable bytes that differ by seed. The step 7 is odd, so 256 bytes in a row hold each byte
// value once, and then the pattern repeats. Seed 1 starts 31, 38, 45; seed 2 starts 62, 69, 76.
// The loop writes the whole array, which is why it may start uninitialized.
QByteArray binaryData(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed * 31) & 0xff);
    return data;
}

// The base64 line decodes to "hello" plus a line end. The root names no transfer encoding, and the
// preamble and epilogue carry different texts so that a mix-up of the two would show.
const QByteArray alternativeMessage = "From: a@example.org\n"
                                      "Content-Type: multipart/alternative; boundary=\"b1\"\n"
                                      "\n"
                                      "This is the preamble.\n"
                                      "--b1\n"
                                      "Content-Type: text/plain\n"
                                      "Content-Transfer-Encoding: base64\n"
                                      "\n"
                                      "aGVsbG8K\n"
                                      "--b1\n"
                                      "Content-Type: text/html\n"
                                      "\n"
                                      "<p>hello</p>\n"
                                      "--b1--\n"
                                      "The epilogue.\n";

// Two levels with unquoted boundaries. The innermost text needs both steps of decoding: =C3=A9 is
// first turned into two bytes, which are then read as one UTF-8 character, e with an acute accent.
const QByteArray nestedMessage = "Content-Type: multipart/mixed; boundary=outer\n"
                                 "\n"
                                 "--outer\n"
                                 "Content-Type: multipart/alternative; boundary=inner\n"
                                 "\n"
                                 "--inner\n"
                                 "Content-Type: text/plain; charset=utf-8\n"
                                 "Content-Transfer-Encoding: quoted-printable\n"
                                 "\n"
                                 "caf=C3=A9\n"
                                 "--inner--\n"
                                 "--outer\n"
                                 "Content-Type: application/octet-stream\n"
                                 "\n"
                                 "data\n"
                                 "--outer--\n";

// Text stands before, between and after the files, and size and seed differ per file, so swapped,
// merged or misplaced data cannot compare equal.
QByteArray twoUuencodedFiles()
{
    return "Subject: two files\n\nFirst comes a picture.\n"
        + QuelmTest::uuencode(binaryData(100, 1), "begin 644 first.png") + "Then a document.\n"
        + QuelmTest::uuencode(binaryData(120, 2), "begin 644 second.pdf") + "That is all.\n";
}

// 300 bytes are more than the 256 after which binaryData() repeats, so each byte value occurs,
// including NUL, CR, LF and '=', which yEnc has to escape.
QByteArray yencMessage()
{
    return "Subject: a file\n\nHere it is:\n" + QuelmTest::yencode(binaryData(300, 3), "file.bin")
        + "Bye.\n";
}

} // namespace

class tst_ContentParsing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultContentType_data();
    void defaultContentType();
    void digestPartsDefaultToMessages();
    void sloppyHeads_data();
    void sloppyHeads();
    void strayLinesWrittenWhereTheyStood();
    void multipart();
    void multipartWithoutBoundary_data();
    void multipartWithoutBoundary();
    void frozenMultipartWritesInput();
    void uuencodedFile();
    void uuencodedFilesEachDecodeToTheirOwn();
    void uuencodedPiece();
    void yencFile();
    void convertedTextKeepsCharset();
    void plainTextUnchanged();
    void assembledHeadReadsBack_data();
    void assembledHeadReadsBack();
    void headlessPartKeepsLeadingLines();
    void reparseGivesSameTree_data();
    void reparseGivesSameTree();
    void reparseParsesNewBody();
    void writtenTreeReadsBack_data();
    void writtenTreeReadsBack();
    void deepNestingOnSmallStack();
    void deepHandBuiltChainOnSmallStack();
};

void tst_ContentParsing::defaultContentType_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QByteArray("Subject: x\n\nbody\n") << QByteArray("us-ascii")
                             << QString();
    // This field is present but gives no usable type. It is replaced by the default, and the
    // Subject after it must still be read as a field of its own.
    QTest::newRow("unparsable") << QByteArray("Content-Type: ???\nSubject: x\n\nbody\n")
                                << QByteArray("us-ascii") << QString();
    // A type without subtype, or a bare word, defaults the type but keeps the
    // parameters the sender gave.
    QTest::newRow("no subtype") << QByteArray(
        "Content-Type: text; charset=UTF-8; name=\"a.txt\"\n\nbody\n")
                                << QByteArray("UTF-8") << QStringLiteral("a.txt");
    QTest::newRow("bare word") << QByteArray("Content-Type: BINARY\n\nbody\n")
                               << QByteArray("us-ascii") << QString();
    // The value hints at an application type, but without a slash it is no type at all, so
    // text/plain is expected while the name parameter survives.
    QTest::newRow("dash for slash")
        << QByteArray("Content-Type: application-x-gzip; name=\"x.gz\"\n\nbody\n")
        << QByteArray("us-ascii") << QStringLiteral("x.gz");
    // Here the type itself is complete, so it is kept. The stray word after it must not stop the
    // parser from reaching the charset.
    QTest::newRow("junk after the type")
        << QByteArray("Content-Type: text/html junk; charset=koi8-r\n\nbody\n")
        << QByteArray("koi8-r") << QString();
}

void tst_ContentParsing::defaultContentType()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, charset);
    QFETCH(QString, name);
    auto c = parsed(input);
    auto *ct = c->header<Headers::ContentType>();
    // QVERIFY returns from the function on failure, so the pointer is not used below when it is
    // null.
    QVERIFY(ct);
    // The expected type is derived from the input: the row with junk after the type is the one
    // that contains text/html, and the others expect the default.
    QCOMPARE(ct->mimeType(),
             input.contains("text/html") ? QByteArray("text/html") : QByteArray("text/plain"));
    QCOMPARE(ct->charset(), charset);
    QCOMPARE(ct->name(), name);
    // A field the parser had to add goes to the end of the list. Rows that begin with Content-Type
    // already had one in place, where Subject may follow it, so they are left out.
    if (!input.startsWith("Content-Type"))
        QCOMPARE(c->headers().last(), ct);
    QCOMPARE(c->body(), QByteArray("body\n"));
    QVERIFY(c->contents().isEmpty());
}

void tst_ContentParsing::digestPartsDefaultToMessages()
{
    // In a digest a part without Content-Type is a message; one that names
    // its type keeps it, and outside a digest the default stays plain text.
    const QByteArray input = "Content-Type: multipart/digest; boundary=d\n\n"
                             "--d\n\nFrom: a@example.org\nSubject: one\n\nfirst\n"
                             "--d\nContent-Type: text/plain\n\nnote\n"
                             "--d\nContent-Type: multipart/mixed; boundary=m\n\n"
                             "--m\n\nplain\n--m--\n"
                             "--d--\n";
    // The first part starts with a blank line, which ends an empty head. From and Subject
    // therefore belong to the enclosed message and not to the part, and this is why the subject is
    // read through bodyAsMessage().
    auto c = parsed(input);
    const QList<Content *> parts = c->contents();
    // The count is checked first because the lines below index into the list.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0]->contentType()->mimeType(), QByteArray("message/rfc822"));
    QVERIFY(parts[0]->bodyAsMessage());
    QCOMPARE(parts[0]->bodyAsMessage()->subject()->asUnicodeString(), QStringLiteral("one"));
    QCOMPARE(parts[1]->contentType()->mimeType(), QByteArray("text/plain"));
    // The digest default reaches direct parts alone: the part inside the nested multipart/mixed
    // has no Content-Type either, yet it is plain text.
    QCOMPARE(parts[2]->contents().first()->contentType()->mimeType(), QByteArray("text/plain"));
}

void tst_ContentParsing::sloppyHeads_data()
{
    QTest::addColumn<QByteArray>("input");
    // The index "1" names the first child, used where the entity without a head is nested in
    // another one.
    QTest::addColumn<QString>("index"); // the node looked at
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QByteArray>("body");

    // The expected body has no line end, since the one before a delimiter line belongs to the
    // delimiter. In the next row no delimiter follows, so the last line end stays in the body.
    QTest::newRow("part without head")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\njust text\n--b--\n")
        << QStringLiteral("1") << QByteArray("text/plain") << QString() << QByteArray("just text");
    QTest::newRow("enclosed message without head")
        << QByteArray("Content-Type: message/rfc822\n\njust text\nmore\n") << QStringLiteral("1")
        << QByteArray("text/plain") << QString() << QByteArray("just text\nmore\n");
    // The first line has no colon after a field name, so it is no field. It must not end the head
    // either, or the Content-Type below it would become body text.
    QTest::newRow("mbox From line first")
        << QByteArray("From andy@x.invalid\nContent-Type: text/html\nSubject: s\n\n<p>x</p>\n")
        << QString() << QByteArray("text/html") << QStringLiteral("s") << QByteArray("<p>x</p>\n");
    // A line that is no field starts the body here because no further field and no blank line come
    // after it. Compare strayLinesWrittenWhereTheyStood(), where such lines stay in the head.
    QTest::newRow("no blank line")
        << QByteArray("From: a@b\nSubject: s\nThis line starts the body\n") << QString()
        << QByteArray("text/plain") << QStringLiteral("s")
        << QByteArray("This line starts the body\n");
    // Raw 8-bit text: UTF-8 when valid, else the node's charset, else
    // windows-1252.
    QTest::newRow("8-bit subject in the node's charset")
        << QByteArray(
               "Subject: \xf0\xd2\xc9\xd7\xc5\xd4\nContent-Type: text/plain; charset=koi8-r\n\nb")
        << QString() << QByteArray("text/plain")
        << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442") << QByteArray("b");
    // C3 B6 is valid UTF-8 for o with diaeresis. In koi8-r the same bytes would be two other
    // characters, so this row fails if the declared charset is tried first.
    QTest::newRow("UTF-8 subject whatever the charset")
        << QByteArray("Subject: J\xc3\xb6rg\nFrom: J\xc3\xb6rg <a@b>\n"
                      "Content-Type: text/plain; charset=koi8-r\n\nb")
        << QString() << QByteArray("text/plain") << QStringLiteral("J\u00f6rg") << QByteArray("b");
    // F6 followed by "s" is not valid UTF-8 and lies outside us-ascii, so windows-1252 decides.
    // When editing such literals, mind that \x takes in as many hex digits as follow: a letter
    // from a to f right after the escape would become part of it.
    QTest::newRow("8-bit subject, us-ascii declared")
        << QByteArray("Subject: Fr\xf6sche\nFrom: Fr\xf6sche <a@b>\n"
                      "Content-Type: text/plain; charset=us-ascii\n\nb")
        << QString() << QByteArray("text/plain") << QStringLiteral("Fr\u00f6sche")
        << QByteArray("b");
}

void tst_ContentParsing::sloppyHeads()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, index);
    QFETCH(QByteArray, mimeType);
    QFETCH(QString, subject);
    QFETCH(QByteArray, body);

    auto m = parsed<Message>(input);
    Content *c = m->content(ContentIndex(index));
    QVERIFY(c);
    QCOMPARE(c->contentType()->mimeType(), mimeType);
    // Rows without a Subject yield a null pointer here, which is compared as an empty string.
    const auto *s = c->header<Headers::Subject>();
    QCOMPARE(s ? s->asUnicodeString() : QString(), subject);
    // The same rule for names in address fields.
    if (const auto *from = c->header<Headers::From>();
        from && !from->mailboxes().isEmpty() && from->mailboxes().front().hasName())
        QCOMPARE(from->mailboxes().front().name(), subject);
    QCOMPARE(c->body(), body);
}

void tst_ContentParsing::strayLinesWrittenWhereTheyStood()
{
    // Lines of a head that belong to no field survive a rebuilt head, also
    // when the field after them is removed, and still are no field.
    auto c = parsed("From andy@x.invalid\nX-A: a\nstray\nX-B: b\nX-C: c\ntail\n\nbody\n");
    // Parsing has already added a default Content-Type at the end, with charset us-ascii. Changing
    // the type keeps that charset, which is why it appears in the expected head.
    c->header<Headers::ContentType>(true)->setMimeType("text/html");
    // "stray" stood right before X-B, so this shows that such a line does not hang on the field
    // that follows it.
    c->removeHeader("X-B");
    c->assemble();
    QCOMPARE(c->head(),
             QByteArray("From andy@x.invalid\nX-A: a\nstray\nX-C: c\ntail\n"
                        "Content-Type: text/html; charset=\"us-ascii\"\n"));
    auto again = parsed(c->encodedContent());
    // The three are X-A, X-C and Content-Type. A higher count would mean that one of the loose
    // lines had turned into a field.
    QCOMPARE(again->headers().size(), 3);
    QCOMPARE(again->body(), QByteArray("body\n"));
}

void tst_ContentParsing::multipart()
{
    auto root = parsed(alternativeMessage);
    QCOMPARE(root->header<Headers::ContentType>()->mimeType(), QByteArray("multipart/alternative"));
    // The preamble loses its last line end to the delimiter that follows. Nothing follows the
    // epilogue, so it keeps its own.
    QCOMPARE(root->preamble(), QByteArray("This is the preamble."));
    QCOMPARE(root->epilogue(), QByteArray("The epilogue.\n"));
    // Once the body has been split, its text lives in the children, the preamble and the epilogue.
    QVERIFY(root->body().isEmpty());

    const QList<Content *> parts = root->contents();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0]->parent(), root.get());
    QCOMPARE(parts[1]->parent(), root.get());
    QCOMPARE(parts[0]->header<Headers::ContentType>()->mimeType(), QByteArray("text/plain"));
    // Has to stay ahead of decodedText(), which decodes the body in place and would flip the flag.
    // The html part needs no decoding and so counts as decoded from the start.
    QVERIFY(!isDecoded(parts[0])); // base64
    // The base64 data ends in a line end, which decodedText() leaves out.
    QCOMPARE(parts[0]->decodedText(), QStringLiteral("hello"));
    QCOMPARE(parts[1]->header<Headers::ContentType>()->mimeType(), QByteArray("text/html"));
    QVERIFY(isDecoded(parts[1]));
    QCOMPARE(parts[1]->body(), QByteArray("<p>hello</p>"));

    // Nested multiparts are parsed all the way down.
    auto nested = parsed(nestedMessage);
    QCOMPARE(nested->contents().size(), 2);
    const Content *inner = nested->contents().first();
    QCOMPARE(inner->contents().size(), 1);
    QCOMPARE(inner->contents().first()->decodedText(), QStringLiteral("caf\u00e9"));
    QCOMPARE(inner->contents().first()->topLevel(), nested.get());

    // Written back, the layout reads back the same.
    root->assemble();
    auto again = parsed(root->encodedContent());
    QCOMPARE(QuelmTest::describeTree(again.get()), QuelmTest::describeTree(root.get()));
    QCOMPARE(again->preamble(), root->preamble());
    QCOMPARE(again->epilogue(), root->epilogue());
}

void tst_ContentParsing::multipartWithoutBoundary_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("no boundary parameter")
        << QByteArray("Content-Type: multipart/mixed\n\n--x\nA: b\n\nbody\n--x--\n");
    // A boundary is named, but the body has no line starting with "--x", so there is nothing to
    // split at.
    QTest::newRow("no delimiter") << QByteArray(
        "Content-Type: multipart/mixed; boundary=x\n\njust text\n");
}

void tst_ContentParsing::multipartWithoutBoundary()
{
    QFETCH(QByteArray, input);
    auto c = parsed(input);
    QVERIFY(c->contents().isEmpty());
    QCOMPARE(c->header<Headers::ContentType>()->mimeType(), QByteArray("text/plain"));
    // The comparison is byte by byte, so case counts: this fallback gives the charset in capitals,
    // while a missing Content-Type gives it in small letters.
    QCOMPARE(c->header<Headers::ContentType>()->charset(), QByteArray("US-ASCII"));
    // Although the node now reports text/plain, assemble() has not run, so the head is still
    // written as it was read.
    QCOMPARE(c->encodedContent(), input);
}

// The second argument of parsed() freezes the tree. Headers of a frozen node can be changed in
// memory, but neither the changes nor assemble() reach the written bytes, for the root as well as
// for its parts.
void tst_ContentParsing::frozenMultipartWritesInput()
{
    auto c = parsed(alternativeMessage, true);
    for (const Content *part : c->contents())
        QVERIFY(part->isFrozen());
    c->header<Headers::ContentType>()->setMimeType("multipart/mixed");
    c->contents().first()->header<Headers::ContentType>()->setMimeType("text/x-changed");
    c->assemble();
    QCOMPARE(c->encodedContent(), alternativeMessage);
}

void tst_ContentParsing::uuencodedFile()
{
    // The data starts with byte 124 and is no real PNG, so the image/png expected below can come
    // from the file name alone.
    const QByteArray data = binaryData(200, 4);
    const QByteArray input = "Subject: picture\nContent-Type: text/plain\n\nLook:\n"
        + QuelmTest::uuencode(data, "begin 644 picture.png") + "Nice?\n";
    auto c = parsed(input);
    const auto *ct = c->header<Headers::ContentType>();
    // The input declared text/plain. Finding a file turns the node into a multipart, which then
    // needs a boundary of its own to be written.
    QCOMPARE(ct->mimeType(), QByteArray("multipart/mixed"));
    QVERIFY(!ct->boundary().isEmpty());
    // The new Content-Type went to the end of the list, followed by the
    // transfer encoding that was missing.
    QCOMPARE(c->headers().size(), 3);
    QVERIFY(c->headers().at(0)->is("Subject"));
    QCOMPARE(c->headers().at(1), ct);
    QVERIFY(c->headers().at(2)->is("Content-Transfer-Encoding"));
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(), Headers::Encoding7Bit);
    QVERIFY(c->body().isEmpty());

    const QList<Content *> children = c->contents();
    QCOMPARE(children.size(), 2);
    QCOMPARE(children[0]->header<Headers::ContentType>()->mimeType(), QByteArray("text/plain"));
    // The text before and after the file is joined into one leading part, with the encoded lines
    // cut out.
    QCOMPARE(children[0]->body(), QByteArray("Look:\nNice?\n"));
    const Content *file = children[1];
    QVERIFY(!file->isFrozen());
    QCOMPARE(file->header<Headers::ContentType>()->mimeType(), QByteArray("image/png"));
    QCOMPARE(file->header<Headers::ContentType>()->name(), QStringLiteral("picture.png"));
    QCOMPARE(file->header<Headers::ContentDisposition>()->disposition(),
             Headers::DispositionAttachment);
    QCOMPARE(file->header<Headers::ContentDisposition>()->filename(),
             QStringLiteral("picture.png"));
    // The file is no longer held as uuencode: its part is labelled base64, and decoding it must
    // give back the original bytes.
    QCOMPARE(file->header<Headers::ContentTransferEncoding>()->encoding(), Headers::EncodingBase64);
    QCOMPARE(file->decodedContent(), data);
}

void tst_ContentParsing::uuencodedFilesEachDecodeToTheirOwn()
{
    auto c = parsed(twoUuencodedFiles());
    const QList<Content *> children = c->contents();
    QCOMPARE(children.size(), 3);
    // Three separate stretches of text end up in one child, in their order; the files follow in
    // theirs.
    QCOMPARE(children[0]->body(),
             QByteArray("First comes a picture.\nThen a document.\nThat is all.\n"));
    QCOMPARE(children[1]->header<Headers::ContentType>()->name(), QStringLiteral("first.png"));
    QCOMPARE(children[1]->decodedContent(), binaryData(100, 1));
    QCOMPARE(children[2]->header<Headers::ContentType>()->name(), QStringLiteral("second.pdf"));
    QCOMPARE(children[2]->header<Headers::ContentType>()->mimeType(),
             QByteArray("application/pdf"));
    QCOMPARE(children[2]->decodedContent(), binaryData(120, 2));
}

void tst_ContentParsing::uuencodedPiece()
{
    // The middle piece of a split file: encoded lines without begin or end.
    QByteArray lines;
    for (int i = 0; i < 20; ++i)
        lines += 'M' + QByteArray(60, char('!' + i)) + '\n';
    const QByteArray body = "A piece follows.\n" + lines;
    // The line length 'M' stands for 45 bytes (77 - 32), which take 60 characters, so the
    // generated lines look like full uuencode lines. With no begin line to name the file, the
    // "(2/3)" in the subject supplies the part number and the count.
    auto c = parsed("Subject: holiday.jpg (2/3)\n\n" + body);
    const auto *ct = c->header<Headers::ContentType>();
    QCOMPARE(ct->mimeType(), QByteArray("message/partial"));
    QCOMPARE(ct->partialNumber(), 2);
    QCOMPARE(ct->partialCount(), 3);
    QCOMPARE(c->header<Headers::ContentTransferEncoding>()->encoding(), Headers::Encoding7Bit);
    // A piece cannot be decoded by itself, so the body stays as it came, introductory line
    // included.
    QCOMPARE(c->body(), body);
    QVERIFY(c->contents().isEmpty());
}

void tst_ContentParsing::yencFile()
{
    auto c = parsed(yencMessage());
    QCOMPARE(c->header<Headers::ContentType>()->mimeType(), QByteArray("multipart/mixed"));
    const QList<Content *> children = c->contents();
    QCOMPARE(children.size(), 2);
    // As with uuencode, the text on both sides of the file is joined, and the =y control lines
    // leave no trace in it.
    QCOMPARE(children[0]->body(), QByteArray("Here it is:\nBye.\n"));
    QCOMPARE(children[1]->header<Headers::ContentDisposition>()->filename(),
             QStringLiteral("file.bin"));
    QCOMPARE(children[1]->header<Headers::ContentTransferEncoding>()->encoding(),
             Headers::EncodingBase64);
    QCOMPARE(children[1]->decodedContent(), binaryData(300, 3));
}

// The text beside the files is read in the charset the message named, in a
// written copy as well.
void tst_ContentParsing::convertedTextKeepsCharset()
{
    const QByteArray text = "Gr\xfc\xdf"
                            "e:\n";
    const QString expected = QStringLiteral("Gr\u00fc\u00df"
                                            "e:");
    for (const QByteArray &files : { QuelmTest::uuencode(binaryData(100, 1), "begin 644 a.bin"),
                                     QuelmTest::yencode(binaryData(100, 1), "a.bin") }) {
        auto c = parsed("Content-Type: text/plain; charset=iso-8859-1\n\n" + text + files);
        QCOMPARE(c->contents().size(), 2);
        QCOMPARE(c->contents().at(0)->decodedText(), expected);
        c->assemble();
        auto again = parsed(c->encodedContent());
        QCOMPARE(again->contents().size(), 2);
        QCOMPARE(again->contents().at(0)->decodedText(), expected);
    }
}

void tst_ContentParsing::plainTextUnchanged()
{
    // The body starts with the word "begin" but has no mode and file name after it, so it must not
    // be taken for a uuencoded file.
    const QByteArray input = "Content-Type: text/plain; charset=utf-8\n\nbegin here, end there\n";
    auto c = parsed(input);
    QCOMPARE(c->header<Headers::ContentType>()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(c->header<Headers::ContentType>()->charset(), QByteArray("utf-8"));
    QCOMPARE(c->body(), QByteArray("begin here, end there\n"));
    QVERIFY(c->contents().isEmpty());
}

void tst_ContentParsing::assembledHeadReadsBack_data()
{
    QTest::addColumn<QByteArray>("field");
    // Folding must not put a break where unfolding would not restore the
    // text, nor leave an empty line that would end the head.
    QTest::newRow("blank runs in a quoted value") << "Content-Type: multipart/mixed; boundary=\""
            + QByteArray("0123456789abcdefghijklmnopqrstuvwxyz'()+_,-./:=?  ").repeated(3) + "\"";
    // The one blank in these 202 characters follows the colon, so folding has no other place to
    // break the line.
    QTest::newRow("long name, long unbroken value")
        << QByteArray(100, 'N') + ": " + QByteArray(100, 'v');
    // Lines without a colon between fields stay out of every field.
    QTest::newRow("NUL line before a field") << QByteArray("X-A: s\n\0\n: v", 12);
    // The length is passed because the constructor would otherwise stop at the NUL. It must match
    // the literal: 7 bytes for the first line, 2 for "X", 2 for the NUL line and 4 for "Y: v" make
    // 15.
    QTest::newRow("NUL line between two lines") << QByteArray("X-A: s\nX\n\0\nY: v", 15);
    QTest::newRow("NUL before a blank") << QByteArray("Content-Type:\n\0 X: v", 20);
    // The line holding a single blank continues X-B, as does " Y: v", although the latter looks
    // like a field. If folding dropped that blank, an empty line would remain and end the head
    // early.
    QTest::newRow("field on a continuation line") << QByteArray("X-A: s\nX-B:\n \n Y: v");
}

void tst_ContentParsing::assembledHeadReadsBack()
{
    QFETCH(QByteArray, field);
    auto c = parsed(field + "\n\nbody\n");
    // Taken before assemble(), so that it reflects the input and not the rebuilt head.
    const QByteArray value = c->headers().first()->as7BitString(true);
    c->assemble();
    QVERIFY(!c->head().contains("\n\n"));
    auto again = parsed(c->encodedContent());
    QCOMPARE(again->headers().first()->as7BitString(true), value);
    // Catches a head that ended too early: its remaining lines would show up in front of the body.
    QCOMPARE(again->body(), QByteArray("body\n"));
}

void tst_ContentParsing::headlessPartKeepsLeadingLines()
{
    // A part without head whose body begins with a blank line keeps it when
    // the part is written back under an assembled head.
    const QByteArray input = "Content-Type: multipart/mixed; boundary=x\n\n--x\n\n\ntext\n--x--\n";
    // Of the three line ends after "--x", the first closes the delimiter line, the second ends the
    // empty head, and the third is the first byte of the body. Losing one of them while writing
    // would shift that count.
    auto c = parsed(input);
    const QByteArray decoded = c->contents().first()->decodedContent();
    QVERIFY(decoded.startsWith('\n'));
    QCOMPARE(c->encodedContent(), input);
    c->assemble();
    auto again = parsed(c->encodedContent());
    QCOMPARE(again->contents().first()->decodedContent(), decoded);

    // Frozen, an entity of blank lines alone is written back as read.
    auto blank = parsed("\n\n\n", true);
    QCOMPARE(blank->encodedContent(), QByteArray("\n\n\n"));
}

void tst_ContentParsing::reparseGivesSameTree_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<bool>("assembleBetween");
    QTest::addColumn<bool>("readTextBetween");
    // For the yEnc piece, split and mid(1) drop the =ybegin line of a whole file, so that the
    // handwritten =ybegin and =ypart lines take its place. The range 301 to 600 matches the 300
    // bytes encoded.
    const QList<QPair<const char *, QByteArray>> inputs = {
        { "multipart", alternativeMessage },
        { "nested multipart", nestedMessage },
        { "two uuencoded files", twoUuencodedFiles() },
        { "yEnc file", yencMessage() },
        { "yEnc piece",
          "Subject: x\n\n=ybegin part=2 total=3 line=128 size=600 name=f.bin\n=ypart begin=301 "
          "end=600\n"
              + QuelmTest::yencode(binaryData(300, 5), "f.bin").split('\n').mid(1).join('\n') },
        { "plain text", "Subject: x\n\nhello\n" },
        { "quoted-printable text",
          "Content-Transfer-Encoding: quoted-printable\n\na=3D3D b=\nc\n" },
        { "base64 text", "Content-Transfer-Encoding: base64\n\nYT0zRCBiCg==\n" },
    };
    // Six of the eight combinations are used. Frozen together with assembled is left out here;
    // frozenMultipartWritesInput() covers that pairing.
    for (const auto &[name, input] : inputs) {
        QTest::addRow("%s", name) << input << false << false << false;
        QTest::addRow("%s, frozen", name) << input << true << false << false;
        QTest::addRow("%s, assembled", name) << input << false << true << false;
        // Reading the text decodes encoded bodies in place.
        QTest::addRow("%s, text read", name) << input << false << false << true;
        QTest::addRow("%s, frozen, text read", name) << input << true << false << true;
        QTest::addRow("%s, text read, assembled", name) << input << false << true << true;
    }
}

void tst_ContentParsing::reparseGivesSameTree()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, frozen);
    QFETCH(bool, assembleBetween);
    QFETCH(bool, readTextBetween);
    auto c = parsed(input, frozen);
    const QList<QByteArray> first = QuelmTest::describeTree(c.get());
    // Guards against decoding twice. The quoted-printable row "a=3D3D b=" continued by "c" decodes
    // to "a=3D bc"; if the next parse took that for encoded text again, it would become "a= bc".
    // The base64 row also decodes to text containing "=3D".
    if (readTextBetween) {
        // Walks the tree with a list instead of recursion. Children are queued before the node's
        // text is read, and the order of visits does not matter.
        QList<Content *> pending { c.get() };
        while (!pending.isEmpty()) {
            Content *node = pending.takeLast();
            pending += node->contents();
            (void)node->decodedText();
        }
    }
    if (assembleBetween)
        c->assemble();
    // Parses a node that already has children or a converted type. It must rebuild the same tree
    // from them, not add to it or convert a second time.
    c->parse();
    QCOMPARE(QuelmTest::describeTree(c.get()), first);
    if (frozen)
        QCOMPARE(c->encodedContent(), input);
    // And once more: nothing drifts.
    c->parse();
    QCOMPARE(QuelmTest::describeTree(c.get()), first);
}

void tst_ContentParsing::writtenTreeReadsBack_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("files"); // file children of the first parse
    const QByteArray uu = "begin 644 a.bin\nM" + QByteArray(60, 'A') + "\n`\nend\n";
    const QByteArray yenc = QuelmTest::yencode(binaryData(40, 4), "y.bin");
    // A multipart whose body cannot be split is read as plain text: its
    // files are found on the first reading as on every later one.
    QTest::newRow("uuencode, no boundary")
        << QByteArray("From: a@b.c\nContent-Type: multipart/mixed\n\nhello\n" + uu) << 1;
    QTest::newRow("uuencode, no delimiter line")
        << QByteArray("Content-Type: multipart/mixed; boundary=x\n\nhello\n" + uu) << 1;
    QTest::newRow("yEnc, no boundary")
        << QByteArray("Content-Type: multipart/alternative\n\nhi\n" + yenc) << 1;
    // The text around a file keeps its leading line end.
    QTest::newRow("uuencode, blank line after the file")
        << QByteArray("Subject: x\n\n" + uu + "\nCheers.\n") << 1;
    QTest::newRow("yEnc, blank line after the file")
        << QByteArray("Subject: x\n\n" + yenc + "\nCheers.\n") << 1;
    QTest::newRow("yEnc, blank lines after the file")
        << QByteArray("Subject: x\n\n" + yenc + "\n\nCheers.\n") << 1;
    QTest::newRow("uuencode, blank line before and after")
        << QByteArray("Subject: x\n\n\n" + uu + "\n") << 1;
    // Text before a file that alone reads as a piece of a split file is
    // taken as one on the first reading, as its written copy would be.
    QTest::newRow("uuencode piece before a file")
        << QByteArray("Subject: x\n\n" + QByteArray("M\n").repeated(15) + uu) << 2;
    // A part's head line whose name loses a NUL when cleaned, and would then
    // be the delimiter line of the multipart around it.
    QTest::newRow("cleaned name as a delimiter")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"b=:1\"\n\n--b=:1\n--b\0=:1\n", 63)
        << 0;
    // Header values read back as written: a group without members, blanks
    // after an encoded word, a bare CR in a file name.
    QTest::newRow("empty group") << QByteArray("To: undisclosed-recipients:;\n\nx\n") << 0;
    QTest::newRow("blanks after an encoded word")
        << QByteArray("From: =?iso-8859-1?q?Andr=E9_?= Pirard <p@example.org>\n"
                      "Cc: Sato =?iso-8859-1?q?=E9?=  <s@example.org>\n\nx\n")
        << 0;
    QTest::newRow("bare CR in a file name")
        << QByteArray("Content-Type: text/plain; name=a\rb.txt\n"
                      "Content-Disposition: attachment; filename=\"a\r\rb.txt\"\n\nx\n")
        << 1;
    // A CR before a CR LF is a byte of the text; written with LF line ends,
    // it stands before an LF under an LF head, which reads it as a byte.
    QTest::newRow("CR before a CR LF") << QByteArray("Subject: x\r\n\r\nab\r\r\ncd\r\n") << 0;
    QTest::newRow("CR before every CR LF") << QByteArray("Subject: x\r\n\r\nab\r\r\ncd\r\r\n") << 0;
    // Continuation lines led by a quoted-printable blank: written as a fold
    // of blanks, kept a continuation after a field, and none after a CR.
    QTest::newRow("file name on a =20 continuation line")
        << QByteArray("Content-Type: application/pdf;\n=20name=a.pdf\n\nx\n") << 0;
    QTest::newRow("empty field continued by =20")
        << QByteArray("Content-Type: text/plain\nX-A:\r\n=20b\r\n\r\nx\r\n") << 0;
    QTest::newRow("CR-led line of no field with =20")
        << QByteArray("Content-Type: text/plain\n\r=20b\n\nx\n") << 0;
    // A head line led by a bare CR continues the field before it: taken for
    // a line of no field and written without its CR, it began with the
    // delimiter of the multipart around it.
    QTest::newRow("CR before a delimiter in a part's head")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                      "Content-Type: text/plain;\n x=1\n\r--b\nContent-Type: text/plain\n\nbody\n"
                      "--b--\n")
        << 0;
    // A CR among the blanks of a fold in a file name is one of them.
    QTest::newRow("CR in a fold of a file name")
        << QByteArray("Content-Type: application/pdf; name=\"a\n \rb.pdf\"\n\nx\n") << 0;
    // A file name across breaks that are no folds (a line of a blank
    // alone, "=20" alone): read unfolded, it is written so.
    QTest::newRow("file name across breaks that are no folds")
        << QByteArray("Content-Disposition: attachment; filename=a.txt \n \n=20\n\nx\n") << 1;
    // A first field named "=20": cleaned, it would be ": a", no field line.
    QTest::newRow("first field named by a quoted-printable blank")
        << QByteArray("=20: a\n: b\n\nx\n") << 0;
    // A first field with a CR in its name, a line after it continued, as
    // read, and written without its tab: the head stays a head.
    QTest::newRow("CR in the first field's name")
        << QByteArray("X\rA:\n \n\tB- c\nSubject: s\n\nx\n") << 0;
    // A head without a blank line and nothing after it: a field read from a
    // line after an empty value's blank continuation is written without its
    // tab, a line a reader would begin the body with, so the blank line is.
    QTest::newRow("no blank line, field after a blank continuation")
        << QByteArray("X:\n \n\tFrom a: b\n") << 0;
    // A part of a digest without a head encloses a message without one
    // whose first line is a CR: each gets a blank line of its own.
    QTest::newRow("headless digest part, CR before a CR LF") << QByteArray(
        "Content-Type: multipart/digest; boundary=d\r\n\r\n--d\r\n\r\r\nx\r\ny\r\n--d--\r\n")
                                                             << 0;
    // An enclosed message without a head whose first line is a CR: written
    // with LF line ends it begins with a CR LF, a blank line.
    QTest::newRow("headless enclosed message, CR before a CR LF")
        << QByteArray("Content-Type: message/rfc822\r\n\r\n\r\r\nbody\r\n") << 0;
    // Text beside a file, read from CR LF text: its CR before a CR LF is a
    // CR and a line end in the text part written with LF line ends.
    QTest::newRow("CR before a CR LF after a file")
        << QByteArray("Subject: x\r\n\r\nbegin 644 a\r\nMN\r\nend\r\n\r\r\nU") << 1;
    // A uuencoded piece without end line: the text beside it does not hold
    // it again, so the text part is not converted when read again.
    QTest::newRow("uuencode without end line")
        << QByteArray("From: a@b.c\n\nintro\nbegin 644 a.bin\n" + QByteArray("M\n").repeated(15))
        << 1;
    // The type a file's conversion sets stands where the first Content-Type
    // stood: moved below stray lines, the head would read as text.
    QTest::newRow("uuencode under two Content-Types")
        << QByteArray("stray line\nContent-Type: text/plain\nmore stray\nand more\n"
                      "Content-Type: text/plain; name=x\n\nhello\n"
                      + uu)
        << 1;
    // Lines that belong to no field keep their continuation lines, and a
    // NUL-named field its value: the head reads back as a head.
    QTest::newRow("colon on a continuation of a stray line")
        << QByteArray("Content-Disposition; attachment; date=\"01\n Feb 03 04:05 UTC\"\n"
                      "Content-Type: application/zip\nContent-Transfer-Encoding: base64\n\nWklQ\n")
        << 0;
    QTest::newRow("NUL in the name of an unparsable field")
        << QByteArray("Fro" + QByteArray(1, '\0')
                      + "m: udora prefs\ncs2j=\n--b\nContent-Type: image/gif; name=a.gif\n"
                        "Content-Transfer-Encoding: base64\n\nR0lGODdh\n")
        << 0;
    // A piece without end line after a complete file: the scan of the whole
    // body stops at it, the text part read alone takes it.
    QTest::newRow("uuencode without end line after a file") << QByteArray(
        "Subject: x\n\nhi\n" + uu + "begin 644 b.bin\n" + QByteArray("M\n").repeated(15))
                                                            << 2;
    QTest::newRow("NULs alone as a name after a stray line")
        << QByteArray("Ret\x96\n" + QByteArray(3, '\0')
                      + ": <t@t.example>\nContent-Type: multipart/mixed; boundary=b\n\n"
                        "--b\n\nx\n--b--\n")
        << 0;
    // A digest part without head holds a message whose file conversion
    // gives it a head: the part's blank line keeps that head the message's.
    QTest::newRow("uuencode in a digest part without head")
        << QByteArray("Content-Type: multipart/digest; boundary=b\n\n--b\n" + uu + "--b--\n") << 1;
    // A piece of a split file in text labelled base64: it is the text as
    // read, labelled 7bit, as a copy reads it.
    QTest::newRow("uuencoded piece labelled base64")
        << QByteArray("Subject: part 1/2\nContent-Transfer-Encoding: base64\n\nbegin 644 a.bin\n"
                      + QByteArray("M\n").repeated(15))
        << 0;
    // A field whose name is a blank and a CR: written without them it would
    // continue the field before it.
    QTest::newRow("field named by a blank and a CR")
        << QByteArray("X-A:\n \n\t\r: c\n\nbody\n") << 0;
    QTest::newRow("plain multipart") << alternativeMessage << 0;
    QTest::newRow("two uuencoded files") << twoUuencodedFiles() << 2;
}

void tst_ContentParsing::writtenTreeReadsBack()
{
    QFETCH(QByteArray, input);
    QFETCH(int, files);
    auto m = parsed<Message>(input);
    int found = 0;
    for (const Content *c : QuelmTest::allNodes(m.get())) {
        const auto *cd = c->contentDisposition();
        // Adds 1 for an attachment and 0 otherwise. Nodes without a Content-Disposition give null,
        // which the first half of the condition catches.
        found += cd && cd->disposition() == Headers::DispositionAttachment;
    }
    QCOMPARE(found, files);
    // Starts again from the raw input and not from the tree above. An empty result means success;
    // otherwise the text says what differed and becomes the failure message.
    const QByteArray problem = QuelmTest::roundTripProblem(input);
    QVERIFY2(problem.isEmpty(), problem.constData());
}

void tst_ContentParsing::reparseParsesNewBody()
{
    auto c = parsed(alternativeMessage);
    // The head still names boundary b1, so the new body is split by it. After parse() the single
    // new part must have replaced both old ones.
    c->setBody("--b1\nContent-Type: image/png\n\nx\n--b1--\n");
    c->parse();
    QCOMPARE(c->contents().size(), 1);
    QCOMPARE(c->contents().first()->header<Headers::ContentType>()->mimeType(),
             QByteArray("image/png"));

    // The first parse had turned this node into multipart/mixed. With no file left in the new
    // body, a reparse must undo that and go back to text/plain, not look for delimiters in the new
    // text.
    auto converted = parsed(twoUuencodedFiles());
    converted->setBody("no files here\n");
    converted->parse();
    QVERIFY(converted->contents().isEmpty());
    QCOMPARE(converted->body(), QByteArray("no files here\n"));
    QCOMPARE(converted->header<Headers::ContentType>()->mimeType(), QByteArray("text/plain"));
}

void tst_ContentParsing::deepNestingOnSmallStack()
{
    // Each level is a multipart with one part, laid out as the writer lays it
    // out; boundaries have a fixed width so that none is a prefix of another.
    const int depth = 100000;
    QByteArray input;
    // A level takes 74 bytes, 61 for head and opening delimiter and 13 for the closing one, so 80
    // leaves room for the innermost text as well.
    input.reserve(depth * 80);
    for (int i = 0; i < depth; ++i) {
        // For i = 42 this gives "b000042". Without the padding, "--b1" would also match the start
        // of "--b10".
        const QByteArray b = "b" + QByteArray::number(i).rightJustified(6, '0');
        input += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b + '\n';
    }
    input += "Content-Type: text/plain\n\nhello";
    // Closes the levels from the innermost outwards, the reverse of the order in which they were
    // opened.
    for (int i = depth - 1; i >= 0; --i)
        input += "\n--b" + QByteArray::number(i).rightJustified(6, '0') + "--\n";

    // The thread just records its results here. They are checked after wait() has returned true:
    // the thread has finished by then, so no locking is needed.
    int levels = 0;
    QByteArray written;
    QByteArray innermostHead;
    bool done = false;
    QThread *thread = QThread::create([&] {
        // Lives inside the lambda, so its whole tree is also destroyed on the small stack.
        // Pointers to its nodes must not leave the lambda, which is why head and output are copied
        // out.
        Content root;
        root.setContent(input);
        root.parse();
        const Content *node = &root;
        while (!node->contents().isEmpty()) {
            node = node->contents().first();
            ++levels;
        }
        innermostHead = node->head();
        written = root.encodedContent();
        done = true;
    });
    // Must be set before start(), as a running thread keeps the stack it has.
    thread->setStackSize(512 * 1024);
    thread->start();
    QVERIFY(thread->wait(QDeadlineTimer(300000)));
    delete thread;
    QVERIFY(done);
    // The input is nested 100000 deep, but parsing stops at the limit. The loop counts steps down
    // from the root, so the deepest node lies exactly that many levels below it.
    QCOMPARE(levels, MaxContentNestingDepth);
    // The part at the limit keeps its body: the bytes written back are the
    // bytes read.
    QVERIFY(innermostHead.startsWith("Content-Type: multipart/mixed"));
    QVERIFY(written == input);
}

void tst_ContentParsing::deepHandBuiltChainOnSmallStack()
{
    // A chain far deeper than parsing builds, made by hand from the bottom up
    // (so each append looks at no ancestors): assembling, writing, sizing and
    // deleting it use no stack per level.
    const int depth = 50000;
    const auto boundary = [](int i) { return "b" + QByteArray::number(i).rightJustified(6, '0'); };
    const auto headOf = [&](int i) {
        return "Content-Type: multipart/mixed; boundary=\"" + boundary(i) + "\"\n";
    };
    auto *leaf = new Content;
    leaf->contentType(true)->setMimeType("text/plain");
    leaf->setBody("hello\n");
    Content *root = leaf;
    // Counts down so that the outermost node, made last, gets boundary 0, matching the order in
    // which the expected text is put together.
    for (int i = depth - 1; i >= 0; --i) {
        auto *up = new Content;
        auto *ct = up->contentType(true);
        ct->setMimeType("multipart/mixed");
        ct->setBoundary(boundary(i));
        up->appendContent(root);
        root = up;
    }

    // Each multipart body begins with its first delimiter, whose line end
    // is the blank line after the head; the leaf gets one of its own.
    const QByteArray leafHead = "Content-Type: text/plain\n";
    QByteArray expected;
    // The sum to compare with storageSize(): the heads plus the 6 bytes of "hello" and its line
    // end. Delimiters and blank lines are not counted, as they arise only in writing. With 50
    // bytes per head and 25 for the leaf's, this comes to 50000 * 50 + 25 + 6 = 2500031.
    qsizetype stored = leafHead.size() + 6;
    for (int i = 0; i < depth; ++i) {
        expected += headOf(i) + "\n--" + boundary(i) + '\n';
        stored += headOf(i).size();
    }
    expected += leafHead + "\nhello\n";
    // The line end in front of a closing delimiter belongs to the delimiter, so the leaf keeps its
    // own and a blank line appears between "hello" and the first closing line.
    for (int i = depth - 1; i >= 0; --i)
        expected += "\n--" + boundary(i) + "--\n";

    QByteArray written, body;
    qsizetype size = -1;
    bool done = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        root->assemble();
        written = root->encodedContent();
        body = root->encodedBody();
        size = root->storageSize();
        // Comes last because the calls above still need the tree. It is done on this thread so
        // that the destructor has to manage with the small stack too.
        delete root;
        done = true;
    }));
    // 512 KiB shared by 50000 levels leaves about 10 bytes per level, less than a call frame, so a
    // function that recursed once per level would overflow.
    thread->setStackSize(512 * 1024);
    thread->start();
    QVERIFY(thread->wait(QDeadlineTimer(300000)));
    QVERIFY(done);
    // Gives the position of the first mismatch and up to 40 bytes of the first argument from
    // there, instead of megabytes of text. For "abX" against "abc" it reads "differs at 2 of 3:
    // X". If one array is a prefix of the other, the loop stops at the shorter end and the slice
    // stays in range.
    const auto firstDifference = [](QByteArrayView a, QByteArrayView b) {
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return QStringLiteral("differs at %1 of %2: %3")
            .arg(i)
            .arg(b.size())
            .arg(QString::fromLatin1(a.sliced(i).first(qMin<qsizetype>(40, a.size() - i))));
    };
    QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
    // The body begins after the blank line that ends the head.
    const QByteArrayView expectedBody = QByteArrayView(expected).sliced(headOf(0).size() + 1);
    // The expected body starts at offset 51: 50 bytes of the outermost head plus the blank line.
    QVERIFY2(body == expectedBody, qPrintable(firstDifference(body, expectedBody)));
    QCOMPARE(size, stored);
}

// Runs the tests without creating an application object, so nothing here may depend on one or on
// its event loop. The moc output has to be included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_APPLESS_MAIN(tst_ContentParsing)

#include "tst_contentparsing.moc"
