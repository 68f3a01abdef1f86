/*
 * Makes one test row of each corpus message and walks its header block, picking out three kinds of
 * field. A picked field is written with its name, read again through reread() and compared through
 * its concrete class. Fields that read as empty are gathered and do not fail the row. The counts
 * add up over all rows, and cleanupTestCase() reports them at the end.
 */
#include "dateheader.h"
#include "headerparsing.h"
#include "identheaders.h"
#include "testutil.h"

#include <QTest>

using namespace Quelm;

// Every Date, Message-ID and References field in the real-message corpus is
// read, written and read back to the same value.
class tst_CorpusIdents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void cleanupTestCase();

private:
    // Members and not locals, because roundTrip() runs once per message on the same object.
    int m_fields = 0;
    QList<QByteArray> m_unreadable; // fields whose value is not valid syntax
};

namespace {

// The header object that the line "Name: value" reads back as.
std::unique_ptr<Headers::Base> reread(const QByteArray &line)
{
    // Kept in a variable because the view below only points into it.
    const QByteArray block = line + '\n';
    QByteArrayView head(block);
    return HeaderParsing::parseNextHeader(head);
}

// Gives null when the header is of another class, which the callers report as a type missing from
// the factory.
template<typename T> const T *as(const std::unique_ptr<Headers::Base> &header)
{
    return dynamic_cast<const T *>(header.get());
}

} // namespace

void tst_CorpusIdents::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    const QStringList files = QuelmTest::corpusMessages();
    if (files.isEmpty())
        QSKIP("the message corpus is not available");
    const QString dir = QuelmTest::corpusDir();
    // Names the row by the path below the corpus directory; the + 1 drops the slash. With
    // "/c/mail" as directory, "/c/mail/a/1" becomes "a/1".
    for (const QString &file : files)
        QTest::newRow(qPrintable(file.mid(dir.size() + 1))) << file;
}

void tst_CorpusIdents::roundTrip()
{
    QFETCH(QString, path);

    QByteArray raw = QuelmTest::readFile(path);
    raw.replace("\r\n", "\n");
    QByteArray headBytes;
    QByteArray body;
    HeaderParsing::extractHeaderAndBody(raw, headBytes, body);

    QByteArrayView head(headBytes);
    while (!head.isEmpty()) {
        const QByteArrayView fieldStart = head;
        std::unique_ptr<Headers::Base> header = HeaderParsing::parseNextHeader(head);
        if (!header)
            break;
        // Without progress the loop would never end, so a parser that consumes nothing fails here.
        QVERIFY(head.size() < fieldStart.size()); // the walk moves on
        const bool isDate = header->is("Date");
        const bool isMessageId = header->is("Message-ID");
        const bool isReferences = header->is("References");
        if (!isDate && !isMessageId && !isReferences)
            continue;
        ++m_fields;
        // The consumed bytes are the difference of the two views: with 500 bytes before and 460
        // left, the field is the first 40.
        const QByteArray field = fieldStart.first(fieldStart.size() - head.size()).toByteArray();
        if (header->isEmpty()) {
            m_unreadable.append(field.trimmed());
            continue;
        }

        // Written with the name, which the parser needs to choose the header class.
        const QByteArray written = header->as7BitString(true);
        const std::unique_ptr<Headers::Base> back = reread(written);
        QVERIFY2(back, written.constData());
        QCOMPARE(back->type(), header->type());
        if (isDate) {
            const auto *date = as<Headers::Date>(header);
            const auto *backDate = as<Headers::Date>(back);
            QVERIFY2(date && backDate, "Date is not registered with the factory");
            QCOMPARE(backDate->dateTime(), date->dateTime());
            // QDateTime compares moments, so 10:00 +0200 equals 08:00 UTC; the offset needs its
            // own check.
            QCOMPARE(backDate->dateTime().offsetFromUtc(), date->dateTime().offsetFromUtc());
        } else if (isMessageId) {
            const auto *id = as<Headers::MessageID>(header);
            const auto *backId = as<Headers::MessageID>(back);
            QVERIFY2(id && backId, "Message-ID is not registered with the factory");
            QCOMPARE(backId->identifier(), id->identifier());
        } else {
            const auto *refs = as<Headers::References>(header);
            const auto *backRefs = as<Headers::References>(back);
            QVERIFY2(refs && backRefs, "References is not registered with the factory");
            // Two empty lists would compare equal and prove nothing.
            QVERIFY(!refs->identifiers().isEmpty());
            QCOMPARE(backRefs->identifiers(), refs->identifiers());
        }
    }
}

void tst_CorpusIdents::cleanupTestCase()
{
    if (m_fields == 0)
        return;
    qInfo("%d fields read, %lld of them not valid syntax, for example:", m_fields,
          qlonglong(m_unreadable.size()));
    // first() must not be asked for more than the list holds, hence the minimum; at most 20
    // examples are printed, each folded field on one line.
    for (const QByteArray &field : m_unreadable.first(qMin<qsizetype>(m_unreadable.size(), 20)))
        qInfo("  %s", field.simplified().constData());
}

QTEST_GUILESS_MAIN(tst_CorpusIdents)
#include "tst_corpusidents.moc"
