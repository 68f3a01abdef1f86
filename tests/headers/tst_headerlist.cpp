// Header fields kept as read: objects made on demand, unchanged fields
// written back from their bytes, changed and added ones from their objects.

#include "addressheaders.h"
#include "content_p.h"
#include "headerbase_p.h"
#include "headerlist_p.h"
#include "identheaders.h"
#include "message.h"
#include "testutil.h"
#include "transferencoding.h"
#include "unstructured.h"

#include <QTest>

#include <array>
#include <thread>
#include <vector>

using namespace Quelm;

class tst_HeaderList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unchangedFieldsAsRead_data();
    void unchangedFieldsAsRead();
    void cleanedNamesKeepValues_data();
    void cleanedNamesKeepValues();
    void changes_data();
    void changes();
    void objectsOnDemand();
    void writtenObjectsDropped();
    void everyClassNoticesAChange_data();
    void everyClassNoticesAChange();
    void mendedFieldsStayUnchanged();
    void crlfHeadsReadAsLfOnes_data();
    void crlfHeadsReadAsLfOnes();
    void corpusCrlfHeadsReadAsLfOnes();
    void longNamesAsRead_data();
    void longNamesAsRead();
    void concurrentFirstAccess_data();
    void concurrentFirstAccess();
};

void tst_HeaderList::unchangedFieldsAsRead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("folded") << QByteArray("Subject: a long\n\tsubject,  with blanks \nX-A: b\n");
    QTest::newRow("name in another case") << QByteArray("subject: x\nFROM: a@b.example\n");
    // Values that do not parse, or only in part, are kept whole.
    QTest::newRow("empty return path") << QByteArray("Return-Path: <>\n");
    QTest::newRow("bare word as address") << QByteArray("To: nsb\n");
    QTest::newRow("short message id") << QByteArray("Message-ID: <12223>\n");
    QTest::newRow("references with a word") << QByteArray("References: <yes> <a@b.example>\n");
    QTest::newRow("unparsable type")
        << QByteArray("Content-Type: ;;; junk\nContent-Transfer-Encoding: x-weird\n");
    QTest::newRow("multipart without boundary") << QByteArray("Content-Type: multipart/mixed\n");
    QTest::newRow("empty values") << QByteArray("X-Empty:\nSubject:\n");
}

// Parsed, every object read, assembled: the head is the head as read.
void tst_HeaderList::unchangedFieldsAsRead()
{
    QFETCH(QByteArray, head);
    Content c;
    c.setContent(head + "\nbody\n");
    c.parse();
    (void)c.headers();
    c.assemble();
    QCOMPARE(c.head(), head);
    c.assemble(); // and again from the block written
    QCOMPARE(c.head(), head);
}

void tst_HeaderList::cleanedNamesKeepValues_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("NUL in an address field") << QByteArray("Fro\0m: udora prefs. It now\n", 28)
                                             << QByteArray("From: udora prefs. It now\n");
    QTest::newRow("NUL in an identifier field")
        << QByteArray("Message-I\0D: no id here\n", 25) << QByteArray("Message-ID: no id here\n");
    QTest::newRow("NUL in a date field")
        << QByteArray("Dat\0e: sometime\n", 17) << QByteArray("Date: sometime\n");
    QTest::newRow("NULs alone as a name")
        << QByteArray("\0\0: <a@b.example>\n", 18) << QByteArray("\0\0: <a@b.example>\n", 18);
    QTest::newRow("name on a continuation line")
        << QByteArray("X-A:\n \n\t Cc: ;;;\n") << QByteArray("X-A:  \nCc: ;;;\n");
}

// A name that cannot be written as read loses its NULs and blanks, never
// the value, which its object would write only where it parses.
void tst_HeaderList::cleanedNamesKeepValues()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, written);
    Content c;
    c.setContent(head + "\nbody\n");
    c.parse();
    c.assemble();
    QCOMPARE(c.head(), written);
    c.assemble();
    QCOMPARE(c.head(), written);
}

void tst_HeaderList::changes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("change");
    QTest::addColumn<QByteArray>("written");
    const QByteArray head = "To: nsb\nSubject: old\n  folded\nX-Tag: t\n";
    QTest::newRow("set a value") << head << 0 << QByteArray("To: nsb\nSubject: new\nX-Tag: t\n");
    QTest::newRow("set it back") << head << 1 << head;
    QTest::newRow("remove") << head << 2 << QByteArray("To: nsb\nX-Tag: t\n");
    QTest::newRow("add") << head << 3 << head + "Organization: org\n";
    QTest::newRow("rename a generic field")
        << head << 4 << QByteArray("To: nsb\nSubject: old\n  folded\nX-Other: t\n");
    QTest::newRow("clear a value") << head << 5 << QByteArray("Subject: old\n  folded\nX-Tag: t\n");
}

// A changed field is written from its object, every other one as read.
void tst_HeaderList::changes()
{
    QFETCH(QByteArray, head);
    QFETCH(int, change);
    QFETCH(QByteArray, written);
    Message m;
    m.setContent(head + "\nbody\n");
    m.parse();
    // What an unparsable address field gives is what could be read.
    QCOMPARE(m.to()->asUnicodeString(), QStringLiteral("nsb"));
    switch (change) {
    case 0:
        m.subject()->fromUnicodeString(QStringLiteral("new"));
        break;
    case 1:
        m.subject()->fromUnicodeString(QStringLiteral("new"));
        m.subject()->fromUnicodeString(QStringLiteral("old folded"));
        break;
    case 2:
        QVERIFY(m.removeHeader("subject"));
        break;
    case 3:
        m.organization(true)->fromUnicodeString(QStringLiteral("org"));
        break;
    case 4:
        static_cast<Headers::Generic *>(m.headerByType("X-Tag"))->setType("X-Other");
        break;
    case 5:
        m.to()->from7BitString("");
        break;
    }
    const QByteArray assembled = ContentPrivate::get(&m)->headers.assemble();
    QCOMPARE(assembled, written);
}

void tst_HeaderList::objectsOnDemand()
{
    HeaderList list;
    list.parse("Subject: s\nTo: a@b.example\nX-A: 1\nx-a: 2\n");
    QCOMPARE(list.size(), 4);
    // Found by name before any object is made, in any case.
    QCOMPARE(list.indexOf("X-A"), 2);
    QCOMPARE(list.indexOf("X-A", 3), 3);
    QCOMPARE(list.indexOf("Cc"), -1);
    Headers::Base *to = list.at(1);
    QVERIFY(dynamic_cast<Headers::To *>(to));
    QCOMPARE(list.at(1), to); // made once
    QCOMPARE(list.indexOf(to), 1);
    QVERIFY(!list.hasChanges());
    static_cast<Headers::To *>(to)->fromUnicodeString(QStringLiteral("c@d.example"));
    QVERIFY(list.hasChanges());
}

// Objects that stand in the bytes they wrote go, and are made again from
// those bytes; one changed since it was written stays, and its change with it.
void tst_HeaderList::writtenObjectsDropped()
{
    HeaderList list;
    list.parse("Subject: s\nTo: a@b.example\n");
    static_cast<Headers::To *>(list.at(1))->fromUnicodeString(QStringLiteral("c@d.example"));
    auto *subject = new Headers::Subject;
    subject->fromUnicodeString(QStringLiteral("new"));
    list.replaceAt(0, subject);
    const QByteArray written = list.assemble();
    QCOMPARE(written, QByteArray("Subject: new\nTo: c@d.example\n"));
    static_cast<Headers::Subject *>(list.at(0))->fromUnicodeString(QStringLiteral("newer"));
    list.dropWrittenObjects();
    QVERIFY(list.hasChanges()); // the Subject changed after it was written
    QCOMPARE(list.at(0)->asUnicodeString(), QStringLiteral("newer"));
    QCOMPARE(list.at(1)->asUnicodeString(), QStringLiteral("c@d.example"));
    QCOMPARE(list.assemble(), QByteArray("Subject: newer\nTo: c@d.example\n"));
}

void tst_HeaderList::everyClassNoticesAChange_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QList<std::array<const char *, 3>> rows {
        { "Bcc", "a@b.example", "c@d.example" },
        { "Cc", "a@b.example", "c@d.example" },
        { "Content-Description", "one", "two" },
        { "Content-Disposition", "inline", "attachment" },
        { "Content-ID", "<a@b.example>", "<c@d.example>" },
        { "Content-Location", "http://a.example/", "http://b.example/" },
        { "Content-Transfer-Encoding", "7bit", "base64" },
        { "Content-Type", "text/plain", "text/html" },
        { "Control", "cancel <a@b.example>", "cancel <c@d.example>" },
        { "Date", "Mon, 1 Jan 2024 00:00:00 +0000", "Tue, 2 Jan 2024 00:00:00 +0000" },
        { "Followup-To", "a.b", "c.d" },
        { "From", "a@b.example", "c@d.example" },
        { "In-Reply-To", "<a@b.example>", "<c@d.example>" },
        { "Keywords", "one", "two" },
        { "Lines", "10", "20" },
        { "Mail-Copies-To", "a@b.example", "c@d.example" },
        { "Message-ID", "<a@b.example>", "<c@d.example>" },
        { "MIME-Version", "1.0", "2.0" },
        { "Newsgroups", "a.b", "c.d" },
        { "Organization", "one", "two" },
        { "References", "<a@b.example>", "<c@d.example>" },
        { "Reply-To", "a@b.example", "c@d.example" },
        { "Return-Path", "<a@b.example>", "<c@d.example>" },
        { "Sender", "a@b.example", "c@d.example" },
        { "Subject", "one", "two" },
        { "Supersedes", "<a@b.example>", "<c@d.example>" },
        { "To", "a@b.example", "c@d.example" },
        { "User-Agent", "one/1", "two/2" },
    };
    // A class added later needs a row: its changes must be seen too.
    for (const QByteArrayView name : Headers::registeredHeaderNames()) {
        bool found = false;
        for (const auto &row : rows)
            found = found || name.compare(QByteArrayView(row[0]), Qt::CaseInsensitive) == 0;
        QVERIFY2(found, name.toByteArray().constData());
    }
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QByteArray(row[0]) << QByteArray(row[1]) << QByteArray(row[2]);
}

// An object made from its bytes and only read counts as unchanged without
// being written out; one given a new value through its own class is written
// from the object.
void tst_HeaderList::everyClassNoticesAChange()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    HeaderList list;
    const QByteArray head = name + ": " + before + "\nX-A: 1\n";
    list.parse(head);
    Headers::Base *h = list.at(0);
    QVERIFY(h);
    QVERIFY(!h->asUnicodeString().isEmpty());
    QVERIFY(!list.hasChanges());
    h->from7BitString(after);
    QVERIFY(list.hasChanges());
    const QByteArray written = list.assemble();
    QCOMPARE(written, h->as7BitString(true) + "\nX-A: 1\n");
    QVERIFY(written != head);
    QVERIFY(!list.hasChanges());
    // A change back to the value read is no change.
    h->from7BitString(before);
    QVERIFY(list.hasChanges() == (list.assemble() != written));
}

// Fields whose bytes are mended when written (a bare CR becomes a space, a
// line of blanks in a fold is dropped) count as unchanged afterwards.
void tst_HeaderList::mendedFieldsStayUnchanged()
{
    Content c;
    c.setContent("Subject: a\rb\nX-A: c\n \n d\nTo: x@y.example\r\n\nbody\n");
    c.parse();
    (void)c.headers();
    c.assemble();
    const QByteArray written = c.head();
    QVERIFY(!written.contains('\r'));
    QVERIFY(!ContentPrivate::get(&c)->headers.hasChanges());
    c.assemble();
    QCOMPARE(c.head(), written);
    QCOMPARE(c.encodedContent(), written + "\nbody\n");
}

namespace {

// A head with CR LF line ends reads as its LF form does: the same fields,
// objects and block written.
void compareWithLfForm(const QByteArray &crlfHead)
{
    const QByteArray lfHead = CRLFtoLF(crlfHead);
    HeaderList crlf;
    crlf.parse(crlfHead, true);
    HeaderList lf;
    lf.parse(lfHead);
    QCOMPARE(crlf.size(), lf.size());
    QCOMPARE(crlf.assemble(), lf.assemble());
    crlf.parse(crlfHead, true);
    lf.parse(lfHead);
    for (qsizetype i = 0; i < lf.size(); ++i)
        QCOMPARE(crlf.at(i)->as7BitString(true), lf.at(i)->as7BitString(true));
    QCOMPARE(crlf.assemble(), lf.assemble());
}

} // namespace

void tst_HeaderList::crlfHeadsReadAsLfOnes_data()
{
    QTest::addColumn<QByteArray>("head");
    // Lines that continue a field or do not (quoted-printable blanks,
    // blanks alone, no colon), names to clean, long folded values.
    QByteArray odd;
    const char *const lines[] = { "=20more\n", "=20\n", "=09x\n",      "no colon here\n", " \n",
                                  "\t \n",     "=2\n",  "Fro\0m: x\n", "\t Cc: ;;;\n" };
    for (int i = 0; i < 18; ++i) {
        odd += "X-A" + QByteArray::number(i) + ": " + QByteArray(i * 29 % 500, 'a') + '\n';
        odd += QByteArray(lines[i % 9], i % 9 == 7 ? 10 : -1);
    }
    QTest::newRow("odd lines") << QByteArray(odd).replace("\n", "\r\n");
    const QByteArray fold = "Subject: start\n"
        + ("\tfold " + QByteArray(70, 'w') + '\n').repeated(50) + "To: a@b.example\n";
    QTest::newRow("long fold") << QByteArray(fold).replace("\n", "\r\n");
    // Read in LF form: the offsets in the bytes as read would not hold.
    QTest::newRow("some lines in LF")
        << QByteArray(fold).replace("\n", "\r\n") + "X-Last: x\nX-End: y\r\n";
    QTest::newRow("lines after the last field")
        << QByteArray(fold + "no field\n\tnor this").replace("\n", "\r\n");
}

void tst_HeaderList::crlfHeadsReadAsLfOnes()
{
    QFETCH(QByteArray, head);
    compareWithLfForm(head);
}

void tst_HeaderList::corpusCrlfHeadsReadAsLfOnes()
{
    const QList<QuelmTest::CorpusSample> &samples = QuelmTest::corpusSamples();
    if (samples.isEmpty())
        QSKIP("The corpus of real messages is not there");
    for (const QuelmTest::CorpusSample &sample : samples) {
        Content c;
        c.setContent(sample.data);
        const QByteArray head = ContentPrivate::get(&c)->headBytes();
        if (!ContentPrivate::get(&c)->headInCrlf())
            continue;
        compareWithLfForm(head);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(sample.name));
    }
}

void tst_HeaderList::longNamesAsRead_data()
{
    QTest::addColumn<int>("nameLength");
    // Where the offsets within a field stop fitting its record.
    QTest::newRow("value just within reach") << 65533;
    QTest::newRow("value just out of reach") << 65534;
    QTest::newRow("name out of reach") << 65536;
    QTest::newRow("far out") << 200000;
}

// A field too long for the offsets of its record reads, finds and writes
// as any other, with lines that belong to no field before it; so does the
// field after it.
void tst_HeaderList::longNamesAsRead()
{
    QFETCH(int, nameLength);
    const QByteArray name = "X-" + QByteArray(nameLength - 2, 'n');
    const QByteArray head = "Subject: s\nno field\n" + name + ": long\n named\nTo: a@b.example\n";
    for (const bool crlf : { false, true }) {
        HeaderList list;
        list.parse(crlf ? QByteArray(head).replace("\n", "\r\n") : head, crlf);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.indexOf(name), 1);
        QCOMPARE(list.indexOf("to"), 2);
        QCOMPARE(list.at(1)->asUnicodeString(), QStringLiteral("long named"));
        QVERIFY(list.at(1)->is(name));
        QCOMPARE(list.at(2)->asUnicodeString(), QStringLiteral("a@b.example"));
        QVERIFY(!list.hasChanges());
        QCOMPARE(list.assemble(), head);
        list.removeAt(0);
        QCOMPARE(list.assemble(), head.sliced(head.indexOf('\n') + 1));
        list.removeAt(0);
        QCOMPARE(list.assemble(), QByteArray("no field\nTo: a@b.example\n"));
    }
}

void tst_HeaderList::concurrentFirstAccess_data()
{
    QTest::addColumn<QByteArray>("head");
    QByteArray plain;
    QByteArray sideRecords;
    for (int i = 0; i < 200; ++i) {
        const QByteArray number = QByteArray::number(i);
        const QByteArray field = ": value " + number + '\n';
        plain += "X-Field-" + number + field;
        // Fields with a record aside: lines before them that belong to no
        // field, a name to clean, a name too long for the field's offsets.
        if (i % 3 == 1)
            sideRecords += "no field " + number + '\n';
        if (i % 50 == 4)
            sideRecords += "X-" + QByteArray(70000, 'n') + number + field;
        else if (i % 3 == 2)
            sideRecords += "X-Fi" + QByteArray(1, '\0') + "eld-" + number + field;
        else
            sideRecords += "X-Field-" + number + field;
    }
    QTest::newRow("plain fields") << plain;
    QTest::newRow("fields with records aside") << sideRecords;
}

// Several threads making the objects of one list at once get the same ones.
void tst_HeaderList::concurrentFirstAccess()
{
    QFETCH(QByteArray, head);
    for (int round = 0; round < 20; ++round) {
        HeaderList list;
        list.parse(head);
        QList<QList<Headers::Base *>> seen(4);
        std::vector<std::thread> threads;
        threads.reserve(4);
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&list, &seen, t] { seen[t] = list.objects(); });
        for (std::thread &thread : threads)
            thread.join();
        for (int t = 1; t < 4; ++t)
            QCOMPARE(seen[t], seen[0]);
        QCOMPARE(seen[0].size(), 200);
        QCOMPARE(seen[0].at(7)->asUnicodeString(), QStringLiteral("value 7"));
        QCOMPARE(seen[0].at(54)->asUnicodeString(), QStringLiteral("value 54"));
        QVERIFY(seen[0].at(8)->is("X-Field-8"));
    }
}

QTEST_APPLESS_MAIN(tst_HeaderList)

#include "tst_headerlist.moc"
