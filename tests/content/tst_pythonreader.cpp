// Messages built with the building helpers, written with CR LF, must read
// the same in another reader (Python's email package, policy default) as in
// Quelm: the same tree, bodies and file names, and no defects.

#include "addressheaders.h"
#include "content.h"
#include "dateheader.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using namespace Quelm;

namespace {

// Reads a message from standard input and prints, per part in walk order,
// its type, file name and decoded body (base64), and every defect found in
// the parts and their header fields.
const char pythonReader[] = R"(
import base64, json, sys
from email import policy
from email.parser import BytesParser

msg = BytesParser(policy=policy.default).parsebytes(sys.stdin.buffer.read())
parts, defects = [], []
for part in msg.walk():
    defects += [type(d).__name__ for d in part.defects]
    for name, value in part.items():
        defects += [name + ': ' + type(d).__name__ for d in getattr(value, 'defects', ())]
    entry = {'type': part.get_content_type(), 'filename': part.get_filename() or ''}
    if not part.is_multipart() and part.get_content_type() != 'message/rfc822':
        entry['body'] = base64.b64encode(part.get_payload(decode=True) or b'').decode()
    parts.append(entry)
print(json.dumps({'subject': str(msg.get('subject', '')), 'parts': parts, 'defects': defects}))
)";

// One node of a walked tree, cut down to what both readers can report. hasBody tells a leaf with
// an empty body from a node that has no body at all; on the Python side the same difference is
// whether the "body" key is present.
struct Part
{
    QString type;
    QString fileName;
    QByteArray body; // decoded bytes; null for multiparts and message/rfc822
    bool hasBody = false;
};

// Quelm's view in the order Python walks: a node, then its parts, an
// enclosed message after the part that holds it.
void walk(const Content *c, QList<Part> &out)
{
    // A missing or empty Content-Type counts as text/plain, and the type is put in lower case,
    // because Python's get_content_type() does both.
    Part p;
    const auto *ct = c->contentType();
    p.type = ct && !ct->isEmpty() ? QString::fromLatin1(ct->mimeType()).toLower()
                                  : QStringLiteral("text/plain");
    p.fileName = c->fileName();
    const QList<Content *> subs = c->contents();
    // Must select the same nodes as the condition around entry['body'] in the script, or the
    // hasBody comparison fails.
    if (subs.isEmpty() && !c->bodyIsMessage()) {
        p.hasBody = true;
        p.body = c->decodedContent();
    }
    // Adding the node before descending gives the order of Python's msg.walk(); the test pairs
    // parts by index and depends on it.
    out << p;
    for (const Content *sub : subs)
        walk(sub, out);
}

// Text has CR LF line ends on the wire, which Python hands out as they are
// and Quelm as LF; Python keeps the line end that ends a text, Quelm's
// decodedContent() of a 7bit or quoted-printable body does not.
QByteArray trimmedText(const QString &type, QByteArray body)
{
    // Example: "a\r\nb\r\n" from Python and "a\nb" from Quelm both become "a\nb". Other types are
    // returned untouched, so a CR LF inside binary data has to survive byte for byte.
    if (type.startsWith(QLatin1String("text/"))) {
        body.replace("\r\n", "\n");
        while (body.endsWith('\n') || body.endsWith('\r'))
            body.chop(1);
    }
    return body;
}

const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
                                              "QVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// A QVERIFY that fails in here returns from this helper only and the builder runs on, so the test
// asks currentTestFailed() after building.
void addHead(Message &m, const QString &subject)
{
    QVERIFY(
        m.from(true)->fromUnicodeString(QStringLiteral("J\u00fcrgen M\u00fcller <j@example.org>")));
    // The comma makes the quotes necessary: written without them, the name would read as two
    // addresses.
    QVERIFY(m.to(true)->fromUnicodeString(QStringLiteral("\"Doe, Jane\" <jane@example.org>")));
    m.subject(true)->fromUnicodeString(subject);
    m.date(true)->setDateTime(QDateTime(QDate(2025, 7, 1), QTime(10, 0), Qt::UTC));
}

using Builder = std::function<void(Message &)>;

} // namespace

class tst_PythonReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameTreeInBothReaders_data();
    void sameTreeInBothReaders();

private:
    // Path of the interpreter, set once by initTestCase() before a row runs.
    QString python;
};

// A QSKIP in initTestCase() skips the rows as well, so a machine without a usable Python reports a
// skip and not a failure.
void tst_PythonReader::initTestCase()
{
    python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess probe;
    // Finding an executable does not prove that it runs. The probe imports the module the script
    // needs; failing to start, taking over 30 seconds or a non-zero exit code all lead to the
    // skip.
    probe.start(python, { QStringLiteral("-c"), QStringLiteral("import email.policy") });
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        QSKIP("python3 has no email package");
}

void tst_PythonReader::sameTreeInBothReaders_data()
{
    QTest::addColumn<Builder>("build");

    // Too long for one encoded word, so it has to be split. The last character lies outside the
    // BMP and takes two UTF-16 units; a split between them would change the subject that is
    // compared later.
    const QString longSubject = QStringLiteral(
        "Gr\u00fc\u00dfe aus K\u00f6ln: \u00dcbersicht \u00fcber die Ergebnisse der "
        "Sitzung vom Dienstag \u2014 bitte bis Freitag lesen und beantworten \U0001F600");
    // Captures by value because the builder runs after this function has returned and longSubject
    // is gone.
    QTest::newRow("mixed, non-ASCII names, binary") << Builder([=](Message &m) {
        addHead(m, longSubject);
        m.addTextPart(QStringLiteral("Hallo,\nanbei die Unterlagen.\n"));
        m.addAttachment(png, "image/png", QStringLiteral("\u00dcbersicht.png"));
        // The length is explicit since the data starts with a NUL, where a plain C string would
        // end. The 16 bytes are the 15 written ones and the literal's own closing NUL.
        m.addAttachment(
            QByteArray("\0\x01\x02\xff\xfe binary\r\n\0", 16), "application/octet-stream",
            QStringLiteral("Ergebnis f\u00fcr die Sitzung vom Dienstag (endg\u00fcltige "
                           "Fassung, bitte nicht weitergeben).bin"));
    });
    QTest::newRow("alternative, 8-bit text") << Builder([](Message &m) {
        addHead(m, QStringLiteral("Alternative"));
        m.addAlternativeParts(QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c\n"),
                              QStringLiteral("<p>Gr\u00fc\u00dfe <b>\u65e5\u672c</b></p>\n"));
    });
    QTest::newRow("related with inline image") << Builder([](Message &m) {
        addHead(m, QStringLiteral("Related"));
        Content *alternative = m.addAlternativeParts(QStringLiteral("See the picture.\n"),
                                                     QStringLiteral("<img src=\"cid:x\">\n"));
        // Index 1 is the HTML part, as the plain text comes first in an alternative.
        Content *html = alternative->contents().at(1);
        Content *image = html->addRelatedPart(png, "image/png", QStringLiteral("dot.png"));
        // The HTML is set a second time because the image's Content-ID can only be read once the
        // image has been added; the first text held just the placeholder cid:x.
        html->fromUnicodeString(QStringLiteral("<img src=\"cid:%1\">\n")
                                    .arg(QString::fromLatin1(image->contentID()->identifier())));
        m.addAttachment("%PDF-1.4\n", "application/pdf", QStringLiteral("r\u00e9sum\u00e9.pdf"));
    });
    QTest::newRow("forwarded message") << Builder([](Message &m) {
        addHead(m, QStringLiteral("Fwd: Hello"));
        auto forwarded = QSharedPointer<Message>::create();
        // The body literal is broken before its "e" because a hex escape takes in every hex digit
        // that follows: \x9f and e in one literal would be read as \x9fe.
        forwarded->setContent("From: \"Doe, John\" <john@example.org>\r\n"
                              "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
                              "MIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n"
                              "\r\n"
                              "Gr\xc3\xbc\xc3\x9f"
                              "e\r\n");
        forwarded->parse();
        m.addTextPart(QStringLiteral("Forwarded below.\n"));
        QVERIFY(m.addMessagePart(forwarded));
    });
    // Both bodies exceed the line limit checked in the test, so they pass only if the chosen
    // transfer encoding breaks the line on the wire and both readers join it again.
    QTest::newRow("2000-byte line") << Builder([](Message &m) {
        addHead(m, QStringLiteral("Long line"));
        m.addTextPart(QString(2000, QLatin1Char('x')) + QLatin1Char('\n'));
        m.addAttachment(QByteArray(2000, 'y') + '\n', "text/plain", QStringLiteral("long.txt"));
    });
    // The subject is 6 characters times 8, so 48 characters or 144 bytes of UTF-8, more than one
    // encoded word of at most 75 characters can carry. The file name has 8 times 6 characters plus
    // the suffix.
    QTest::newRow("long CJK file name") << Builder([](Message &m) {
        addHead(m, QStringLiteral("\u65e5\u672c\u8a9e\u306e\u4ef6\u540d").repeated(8));
        m.addTextPart(QStringLiteral("\u65e5\u672c\u8a9e\n"));
        m.addAttachment(
            "data", "application/octet-stream",
            QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb").repeated(6)
                + QStringLiteral(".txt"));
    });
}

// Compares three views of one message: the tree as built, the tree Quelm parses from the written
// bytes, and the tree Python parses from the same bytes.
void tst_PythonReader::sameTreeInBothReaders()
{
    QFETCH(Builder, build);

    Message built;
    build(built);
    if (QTest::currentTestFailed())
        return;
    built.assemble();
    const QByteArray wire = built.encodedContent(true);
    // Splitting at LF leaves the CR on each line, so 999 stands for the 998 characters a mail line
    // may have plus that CR.
    for (const QByteArray &line : wire.split('\n'))
        QVERIFY2(line.size() <= 999, line.left(80).constData());

    QProcess reader;
    // The script goes in through -c, which leaves standard input free for the message.
    reader.start(python, { QStringLiteral("-c"), QString::fromLatin1(pythonReader) });
    QVERIFY(reader.waitForStarted());
    reader.write(wire);
    // The script reads until end of file; without closing the channel it would wait for more input
    // until the timeout. Data still pending is written first.
    reader.closeWriteChannel();
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    // From here on the name python means the parsed result and hides the member with the
    // interpreter path.
    const QJsonObject python = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();

    // Output that is not JSON would also give an empty array here; it is caught by the part count
    // below, since walk() yields at least the root.
    QCOMPARE(python.value(QLatin1String("defects")).toArray(), QJsonArray());

    Message reread;
    reread.setContent(wire);
    reread.parse();
    QCOMPARE(python.value(QLatin1String("subject")).toString(), built.subject()->asUnicodeString());
    QCOMPARE(reread.subject()->asUnicodeString(), built.subject()->asUnicodeString());

    QList<Part> ours;
    walk(&reread, ours);
    QList<Part> original;
    walk(&built, original);
    const QJsonArray theirs = python.value(QLatin1String("parts")).toArray();
    // Both counts are checked before the loop, which uses the index of ours for the other two
    // lists.
    QCOMPARE(theirs.size(), ours.size());
    QCOMPARE(original.size(), ours.size());
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QJsonObject t = theirs.at(i).toObject();
        const Part &o = ours.at(i);
        QCOMPARE(t.value(QLatin1String("type")).toString(), o.type);
        QCOMPARE(original.at(i).type, o.type);
        QCOMPARE(t.value(QLatin1String("filename")).toString(), o.fileName);
        QCOMPARE(original.at(i).fileName, o.fileName);
        QCOMPARE(t.contains(QLatin1String("body")), o.hasBody);
        if (o.hasBody) {
            const QByteArray pythonBody
                = QByteArray::fromBase64(t.value(QLatin1String("body")).toString().toLatin1());
            // Both sides are trimmed alike, so text may differ in its final line ends but in
            // nothing else.
            QCOMPARE(trimmedText(o.type, pythonBody), trimmedText(o.type, o.body));
            QCOMPARE(trimmedText(o.type, original.at(i).body), trimmedText(o.type, o.body));
        }
    }
}

QTEST_GUILESS_MAIN(tst_PythonReader)
#include "tst_pythonreader.moc"
