#include "addressheaders.h"
#include "classify.h"
#include "content.h"
#include "content_p.h"
#include "contenttreeutil.h"
#include "headerblock_p.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "testutil.h"
#include "transferencoding.h"
#include "unstructured.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Quelm;

namespace {

// The fields of a head, each as its bytes (folding included) and as its name
// and unfolded value. Text without a colon is no field.
struct Field
{
    QByteArray bytes;
    QByteArray name;
    QByteArray value;
    // What the writer mends on purpose: a name read after blanks, a line
    // break or NULs; a CR, or a continuation line of nothing but blanks, in
    // the value. Such a field is compared by name and words.
    bool mended = false;
};

QList<Field> fieldsOf(const QByteArray &head)
{
    QList<Field> fields;
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = head.indexOf('\n', start);
        while (end >= 0 && end + 1 < head.size() && (head[end + 1] == ' ' || head[end + 1] == '\t'))
            end = head.indexOf('\n', end + 1);
        if (end < 0)
            end = head.size();
        Field f;
        f.bytes = head.mid(start, end - start);
        start = end + 1;
        const qsizetype colon = f.bytes.indexOf(':');
        if (colon < 0)
            continue;
        static const QRegularExpression blankLine(QStringLiteral("\n[ \t]*(\n|$)"));
        f.mended = f.bytes.startsWith(' ') || f.bytes.startsWith('\t') || f.bytes.contains('\r')
            || f.bytes.left(colon).contains('\0')
            || QString::fromLatin1(f.bytes).contains(blankLine);
        f.name = f.bytes.left(colon).replace('\0', "").trimmed().toLower();
        f.value = f.bytes.mid(colon + 1).replace('\n', "").trimmed();
        if (f.mended)
            f.value = f.value.replace('\r', ' ').simplified();
        fields.append(f);
    }
    return fields;
}

// The fields without those of the given (lower-case) name.
QList<Field> without(QList<Field> fields, const QByteArray &name)
{
    fields.removeIf([&](const Field &f) { return f.name == name; });
    return fields;
}

} // namespace

class tst_Corpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void indexAndAttachments_data() { roundTrip_data(); }
    void indexAndAttachments();
    void headerFields_data() { roundTrip_data(); }
    void headerFields();
    void nothingDropped_data() { roundTrip_data(); }
    void nothingDropped();
};

void tst_Corpus::initTestCase()
{
    if (QuelmTest::corpusMessages().isEmpty())
        QSKIP("The corpus of real messages is not there");
}

void tst_Corpus::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    const QString dir = QuelmTest::corpusDir();
    for (const QString &path : QuelmTest::corpusMessages())
        QTest::newRow(qPrintable(path.mid(dir.size() + 1))) << path;
}

void tst_Corpus::roundTrip()
{
    QFETCH(QString, path);
    const QByteArray input = CRLFtoLF(QuelmTest::readFile(path));

    // Parsed, assembled and written, the message reads back as the same tree.
    Message first;
    first.setContent(input);
    first.parse();
    const QList<QByteArray> tree = QuelmTest::describeTree(&first);
    first.assemble();
    Message second;
    second.setContent(first.encodedContent());
    second.parse();
    QCOMPARE(QuelmTest::describeTree(&second), tree);

    // Frozen, it writes back what it read.
    if (input.contains("\n\n")) {
        Message frozen;
        frozen.setFrozen(true);
        frozen.setContent(input);
        frozen.parse();
        frozen.assemble();
        QVERIFY(frozen.encodedContent() == input);
    }
}

void tst_Corpus::indexAndAttachments()
{
    QFETCH(QString, path);
    Message m;
    m.setContent(CRLFtoLF(QuelmTest::readFile(path)));
    m.parse();

    // Every node, those inside enclosed messages too, is found by its index.
    const QList<Content *> nodes = QuelmTest::allNodes(&m);
    for (Content *c : nodes)
        QCOMPARE(m.content(c->index()), c);

    // The attachments are nodes of the tree, each listed once, and found
    // exactly when the message is said to have one.
    const QSet<Content *> inTree(nodes.cbegin(), nodes.cend());
    const QList<Content *> attachments = m.attachments();
    QCOMPARE(QSet<Content *>(attachments.cbegin(), attachments.cend()).size(), attachments.size());
    for (Content *c : attachments)
        QVERIFY(inTree.contains(c));
    QCOMPARE(hasAttachment(&m), !attachments.isEmpty() || isAttachment(&m));
}

// Parsed, assembled and written, a message keeps its header fields: the
// same names in the same order with the same values; with one field changed,
// every other one is written byte for byte as read.
void tst_Corpus::headerFields()
{
    QFETCH(QString, path);
    const QByteArray input = QuelmTest::readFile(path); // line ends as read
    Message read;
    read.setContent(input);
    read.parse();
    // A message is written with MIME-Version 1.0; a text body that carried
    // uuencoded or yEnc files becomes multipart/mixed (or message/partial)
    // with a transfer encoding of 7bit.
    const QByteArray readType = read.contentType()->mimeType();
    // The head as read: a conversion writes the head of its node anew.
    qsizetype headEnd = 0;
    qsizetype bodyStart = 0;
    findBlankLine(input, headEnd, bodyStart);
    const QByteArray headAsRead = CRLFtoLF(input.left(headEnd));
    const bool converted = (readType == "multipart/mixed" || readType == "message/partial")
        && !headAsRead.toLower().contains(readType);
    const auto writerFields = [converted](QList<Field> fields) {
        fields = without(fields, "mime-version");
        if (converted)
            fields = without(without(fields, "content-type"), "content-transfer-encoding");
        return fields;
    };
    const QList<Field> fields = writerFields(fieldsOf(headAsRead));

    const auto compare = [&](const QList<Field> &written, const QByteArray &changed) {
        const QList<Field> kept = writerFields(written);
        const QList<Field> expected = changed.isEmpty() ? fields : without(fields, changed);
        const QList<Field> actual = changed.isEmpty() ? kept : without(kept, changed);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(actual[i].name, expected[i].name);
            if (expected[i].mended) {
                QCOMPARE(actual[i].value.simplified(), expected[i].value);
                continue;
            }
            QCOMPARE(actual[i].value, expected[i].value);
            if (!changed.isEmpty())
                QCOMPARE(actual[i].bytes, expected[i].bytes);
        }
    };

    Message m;
    m.setContent(input);
    m.parse();
    (void)m.headers(); // every object made; none changed
    m.assemble();
    Message again;
    again.setContent(m.encodedContent());
    again.parse();
    compare(fieldsOf(again.head()), QByteArray());
    if (QTest::currentTestFailed())
        return;

    Message changed;
    changed.setContent(input);
    changed.parse();
    changed.subject(true)->fromUnicodeString(QStringLiteral("changed"));
    changed.assemble();
    compare(fieldsOf(changed.head()), "subject");
    QCOMPARE(changed.subject()->asUnicodeString(), QStringLiteral("changed"));
}

namespace {

QList<Types::Mailbox> mailboxesOf(const Headers::Base *h)
{
    if (auto *list = dynamic_cast<const Headers::Generics::MailboxList *>(h))
        return list->mailboxes();
    if (auto *list = dynamic_cast<const Headers::Generics::AddressList *>(h))
        return list->mailboxes();
    if (auto *single = dynamic_cast<const Headers::Generics::SingleMailbox *>(h))
        return { single->mailbox() };
    return {};
}

} // namespace

// What real senders write is read, however sloppily: an address field with
// an "@" gives mailboxes, a Message-ID an identifier, a multipart whose
// delimiters are there gives parts.
void tst_Corpus::nothingDropped()
{
    QFETCH(QString, path);
    Message m;
    m.setContent(CRLFtoLF(QuelmTest::readFile(path)));
    m.parse();

    for (Content *c : QuelmTest::allNodes(&m)) {
        const QByteArray head = c->head();
        for (const char *name : { "From", "To", "Cc", "Bcc", "Reply-To", "Sender" }) {
            const QByteArray raw = headerValue(head, name);
            if (!raw.contains('@'))
                continue;
            const QList<Types::Mailbox> mailboxes = mailboxesOf(c->headerByType(name));
            QVERIFY2(!mailboxes.isEmpty() && mailboxes.front().hasAddress(),
                     qPrintable(QStringLiteral("node %1, %2: %3")
                                    .arg(m.indexForContent(c).toString(), QLatin1String(name),
                                         QString::fromLatin1(raw))));
        }
        const QByteArray rawId = headerValue(head, "Message-ID").trimmed();
        if (!rawId.isEmpty()) {
            const auto *id = c->header<Headers::MessageID>();
            QVERIFY2(id && !id->identifier().isEmpty(), rawId.constData());
        }

        const Headers::ContentType *ct = c->contentType();
        const QByteArray boundary = ct ? ct->boundary() : QByteArray();
        const bool saidMultipart
            = headerValue(head, "Content-Type").trimmed().toLower().startsWith("multipart/");
        if (!saidMultipart || boundary.isEmpty() || !c->contents().isEmpty()
            || ContentPrivate::nestingDepth(c) >= MaxContentNestingDepth)
            continue;
        // A body still there holds no delimiter line that opens a part.
        const QByteArray body = '\n' + c->body();
        const QByteArray delimiter = "\n--" + boundary;
        for (qsizetype at = body.indexOf(delimiter); at >= 0;
             at = body.indexOf(delimiter, at + 1)) {
            const qsizetype lineEnd = body.indexOf('\n', at + 1);
            const QByteArray rest = body.mid(at + delimiter.size(),
                                             lineEnd < 0 ? -1 : lineEnd - at - delimiter.size());
            const bool opens = rest.isEmpty() || rest.front() == ' ' || rest.front() == '\t'
                || rest.front() == '\r';
            QVERIFY2(!opens, boundary.constData());
        }
    }
}

QTEST_APPLESS_MAIN(tst_Corpus)

#include "tst_corpus.moc"
