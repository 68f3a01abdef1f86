/*
 * Checks how maildir file names are parsed, how a maildir is listed and how a message is loaded
 * from a device or from a path. The name test works on path strings alone, while the listing and
 * file tests build what they need in a temporary directory that is removed with its QTemporaryDir
 * object. Loading is tested for both outcomes, a message or a null pointer, and a size limit
 * decides between them in some of the calls.
 */
#include "maildir.h"
#include "message.h"
#include "messageio.h"
#include "unstructured.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quelm;

// Lets QVariant carry the flag set, which the flags column of the fileNames table needs.
Q_DECLARE_METATYPE(Quelm::MaildirEntry::Flags)

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

// QTest runs the private slots as tests, except that a slot ending in _data fills the table for
// the slot it is named after, which then runs once per row.
class tst_Maildir : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileNames_data();
    void fileNames();
    void listing();
    void loadFromDevice();
    void loadFromFile();
};

void tst_Maildir::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uniqueName");
    QTest::addColumn<MaildirEntry::Flags>("flags");
    QTest::addColumn<QString>("letters");

    using F = MaildirEntry;
    QTest::newRow("no info") << "1700000000.M1P2.host"
                             << "1700000000.M1P2.host" << F::Flags() << QString();
    QTest::newRow("seen and replied")
        << "1700000000.M1P2.host:2,RS"
        << "1700000000.M1P2.host" << F::Flags(F::Replied | F::Seen) << "RS";
    QTest::newRow("all standard flags")
        << "u:2,DFPRST"
        << "u" << F::Flags(F::Draft | F::Flagged | F::Passed | F::Replied | F::Seen | F::Trashed)
        << "DFPRST";
    QTest::newRow("empty info") << "u:2,"
                                << "u" << F::Flags() << QString();
    QTest::newRow("bang for colon") << "u!2,FT"
                                    << "u" << F::Flags(F::Flagged | F::Trashed) << "FT";
    // Keyword letters are kept but are no standard flag.
    QTest::newRow("keyword letters") << "u:2,Sab"
                                     << "u" << F::Flags(F::Seen) << "Sab";
    // The last marker counts: the split comes before the second ":2,", so the first one and its S
    // stay in the unique name and only F is a flag.
    QTest::newRow("info marker twice") << "a:2,S:2,F"
                                       << "a:2,S" << F::Flags(F::Flagged) << "F";
}

void tst_Maildir::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, uniqueName);
    QFETCH(MaildirEntry::Flags, flags);
    QFETCH(QString, letters);

    // No such file is created, so the name, flags and new state must come from the path text.
    const MaildirEntry entry(QStringLiteral("/mail/inbox/cur/") + name);
    QCOMPARE(entry.filePath(), QStringLiteral("/mail/inbox/cur/") + name);
    QCOMPARE(entry.uniqueName(), uniqueName);
    QCOMPARE(entry.flags(), flags);
    QCOMPARE(entry.flagLetters(), letters);
    QVERIFY(!entry.isNew());
}

// The expected order follows the unique names across both directories, 1700000001 in cur,
// 1700000002 in new, 1700000003 in cur, which is neither the order of creation nor one directory
// after the other.
void tst_Maildir::listing()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir root(tmp.path());
    QVERIFY(!Maildir(root.path()).isValid());
    QVERIFY(Maildir(root.path()).entries().isEmpty());

    // The directory inside cur must not turn up as an entry, just as the file in tmp and the dot
    // file must not.
    for (const char *sub : { "cur", "new", "tmp", "cur/subfolder" })
        QVERIFY(root.mkpath(QLatin1String(sub)));
    QVERIFY(writeFile(root.filePath(QStringLiteral("cur/1700000003.M1.host:2,S")), "c"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("cur/1700000001.M1.host:2,")), "a"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("new/1700000002.M1.host")), "b"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("tmp/1700000004.M1.host")), "in delivery"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("cur/.hidden")), "x"));

    const Maildir maildir(root.path());
    QVERIFY(maildir.isValid());
    const QList<MaildirEntry> entries = maildir.entries();
    QStringList names;
    for (const MaildirEntry &e : entries)
        names << e.filePath().mid(root.path().size() + 1);
    QCOMPARE(names,
             QStringList({ QStringLiteral("cur/1700000001.M1.host:2,"),
                           QStringLiteral("new/1700000002.M1.host"),
                           QStringLiteral("cur/1700000003.M1.host:2,S") }));
    QVERIFY(!entries.at(0).isNew());
    QVERIFY(entries.at(1).isNew());
    QCOMPARE(entries.at(2).flags(), MaildirEntry::Flags(MaildirEntry::Seen));
}

void tst_Maildir::loadFromDevice()
{
    // C3 BC and C3 9F are the UTF-8 bytes of ü and ß, so the subject tests both the Q encoding and
    // the character set.
    QByteArray data = "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\nTo: a@example.org\r\n\r\nHello\r\n";
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString error;
    const std::unique_ptr<Message> m = loadMessage(&buffer, -1, &error);
    QVERIFY(m);
    QVERIFY(error.isEmpty());
    QVERIFY(m->subject());
    QCOMPARE(m->subject()->asUnicodeString(), QStringLiteral("Grüße"));
    QCOMPARE(m->decodedText(), QStringLiteral("Hello"));

    // A limit below the size refuses the message; at the size it reads it.
    buffer.seek(0);
    QVERIFY(!loadMessage(&buffer, data.size() - 1, &error));
    QVERIFY(!error.isEmpty());
    // The refused call may have moved the position, so the buffer is rewound before the read that
    // has to succeed.
    buffer.seek(0);
    QVERIFY(loadMessage(&buffer, data.size()));

    QBuffer closed;
    QVERIFY(!loadMessage(&closed, -1, &error));
    // The cast selects the device overload, since loadMessage also takes a path.
    QVERIFY(!loadMessage(static_cast<QIODevice *>(nullptr)));
}

void tst_Maildir::loadFromFile()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("m.eml"));
    const QByteArray data = "Subject: one call\n\nbody\n";
    QVERIFY(writeFile(path, data));
    const std::unique_ptr<Message> m = loadMessage(path);
    QVERIFY(m);
    QCOMPARE(m->subject()->asUnicodeString(), QStringLiteral("one call"));

    QString error;
    QVERIFY(!loadMessage(path, 5, &error));
    QVERIFY(!error.isEmpty());
    // Cleared so that the text checked below can only come from the failed open, not from the size
    // limit.
    error.clear();
    QVERIFY(!loadMessage(tmp.filePath(QStringLiteral("missing.eml")), -1, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Maildir)
#include "tst_maildir.moc"
