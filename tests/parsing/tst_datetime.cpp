/*
 * Tests date reading and writing at two levels: the HeaderParsing functions, which move a cursor
 * over raw bytes, and Headers::Date, which turns a header body into a QDateTime and back. Most
 * tests run over a table: a slot ending in _data fills the rows, and the slot of the same name
 * without the suffix runs once for each row. Two small helpers build the expected values from
 * fields in UTC or at a fixed offset. The tests share no state except the logging rule set before
 * the first of them runs.
 */
#include "dateheader.h"
#include "datetime_p.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

using namespace Quelm;

class tst_DateTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these slots by name through the meta-object, so a test and its _data slot have
    // to be renamed together.
    void initTestCase();
    void parseDigits_data();
    void parseDigits();
    void parseDateTime_data();
    void parseDateTime();
    void unknownZone();
    void parseNumericDateTime_data();
    void parseNumericDateTime();
    void dateHeaderParse_data();
    void dateHeaderParse();
    void dateHeaderWrite();
    void dateHeaderWritesAsQt();
};

static QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The fields are wall time at the offset, which is in seconds, positive to the east: 8:49 with
// 3600 is 7:49 UTC.
static QDateTime withOffset(int y, int mo, int d, int h, int mi, int s, int offset)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, offset);
}

void tst_DateTime::initTestCase()
{
    // unknownZone waits for a debug message, and an expected message that never comes fails the
    // test, so debug output must be on.
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
}

void tst_DateTime::parseDigits_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    // count is the return value and consumed is how far the cursor moved; a failed read leaves the
    // cursor at the start.
    QTest::addColumn<int>("consumed");

    QTest::newRow("none") << QByteArray("x1") << 0 << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0;
    QTest::newRow("stops at non-digit") << QByteArray("42x") << 2 << 42 << 2;
    // Fifteen characters but the value 7: the length of a run does not decide whether it fits.
    QTest::newRow("leading zeros") << QByteArray("000000000000007") << 15 << 7 << 15;
    QTest::newRow("int max") << QByteArray("2147483647") << 10 << 2147483647 << 10;
    // A value that does not fit is not read at all, rather than wrapped.
    QTest::newRow("int max + 1") << QByteArray("2147483648") << 0 << 0 << 0;
    // Twenty digits exceed 64 bits too, so a wider accumulator alone would not catch this one.
    QTest::newRow("long run") << QByteArray("99999999999999999999 ") << 0 << 0 << 0;
}

void tst_DateTime::parseDigits()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);
    QFETCH(int, value);
    QFETCH(int, consumed);

    const char *cursor = input.constData();
    // No row expects -1, so the zeros of the failing rows must have been written by the parser.
    int result = -1;
    QCOMPARE(HeaderParsing::parseDigits(cursor, input.constData() + input.size(), result), count);
    QCOMPARE(result, value);
    QCOMPARE(cursor - input.constData(), consumed);
}

void tst_DateTime::parseDateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDateTime>("expected");
    // Seconds east of UTC, held apart from expected because comparing two QDateTime values does
    // not compare their offsets.
    QTest::addColumn<int>("offset");

    // One instant in many spellings; the rows that share it differ only in syntax.
    const QDateTime sample = utc(1994, 11, 6, 8, 49, 37);
    QTest::newRow("rfc2822") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << true << sample << 0;
    QTest::newRow("no day name") << QByteArray("06 Nov 1994 08:49:37 GMT") << true << sample << 0;
    QTest::newRow("lower case") << QByteArray("sun, 06 nov 1994 08:49:37 gmt") << true << sample
                                << 0;
    QTest::newRow("comments and folding")
        << QByteArray("Sun,(x) 06\n Nov (y) 1994 08:49:37 +0000 (UTC)") << true << sample << 0;
    // Here the month precedes the day, the year comes last and there is no zone, which reads as
    // UTC.
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << true << sample << 0;
    // One-digit day and hour, two-digit year and no seconds, which then count as 0.
    QTest::newRow("short forms") << QByteArray("6 Nov 94 8:49 +0100") << true
                                 << withOffset(1994, 11, 6, 8, 49, 0, 3600) << 3600;
    QTest::newRow("colon offset") << QByteArray("6 Nov 94 8:49 +01:00") << true
                                  << withOffset(1994, 11, 6, 8, 49, 0, 3600) << 3600;
    // The sign covers the minutes as well: -(8 * 3600 + 30 * 60) = -30600.
    QTest::newRow("negative offset") << QByteArray("06 Nov 1994 08:49:37 -0830") << true
                                     << withOffset(1994, 11, 6, 8, 49, 37, -30600) << -30600;
    QTest::newRow("minus zero") << QByteArray("06 Nov 1994 08:49:37 -0000") << true << sample << 0;
    // Offset minutes may exceed 59: 99 minutes are 5940 seconds.
    QTest::newRow("minutes unchecked") << QByteArray("06 Nov 1994 08:49:37 +0099") << true
                                       << withOffset(1994, 11, 6, 8, 49, 37, 99 * 60) << 99 * 60;
    // Three digits are read as H MM: "-600" is six hours west.
    QTest::newRow("three-digit offset after year")
        << QByteArray("Tue, 7 Jun 1994 13:30:57 -600") << true
        << withOffset(1994, 6, 7, 13, 30, 57, -21600) << -21600;
    QTest::newRow("three-digit positive offset") << QByteArray("6 Nov 94 8:49 +100") << true
                                                 << withOffset(1994, 11, 6, 8, 49, 0, 3600) << 3600;
    QTest::newRow("five-digit offset")
        << QByteArray("6 Nov 94 8:49 +01000") << false << QDateTime() << 0;
    // Sixteen hours, 57600 seconds, is the last offset accepted; one minute more, in the next row,
    // fails the whole parse.
    QTest::newRow("offset 16h") << QByteArray("06 Nov 1994 08:49:37 -1600") << true
                                << withOffset(1994, 11, 6, 8, 49, 37, -57600) << -57600;
    QTest::newRow("offset beyond 16h")
        << QByteArray("06 Nov 1994 08:49:37 +1601") << false << QDateTime() << 0;
    QTest::newRow("EST") << QByteArray("06 Nov 1994 08:49:37 EST") << true
                         << withOffset(1994, 11, 6, 8, 49, 37, -18000) << -18000;
    QTest::newRow("MST") << QByteArray("06 Nov 1994 08:49:37 MST") << true
                         << withOffset(1994, 11, 6, 8, 49, 37, -25200) << -25200;
    // Central daylight time is five hours west, the same -18000 as EST above.
    QTest::newRow("CDT") << QByteArray("Sun, 7 Jun 92 14:02 CDT") << true
                         << withOffset(1992, 6, 7, 14, 2, 0, -18000) << -18000;
    QTest::newRow("AKDT") << QByteArray("7 Jun 92 14:02 AKDT") << true
                          << withOffset(1992, 6, 7, 14, 2, 0, -28800) << -28800;
    QTest::newRow("HST") << QByteArray("7 Jun 92 14:02 hst") << true
                         << withOffset(1992, 6, 7, 14, 2, 0, -36000) << -36000;
    QTest::newRow("military N") << QByteArray("06 Nov 1994 08:49:37 n") << true
                                << withOffset(1994, 11, 6, 8, 49, 37, 3600) << 3600;
    QTest::newRow("quoted zone") << QByteArray("06 Nov 1994 08:49:37 \"GMT\"") << true << sample
                                 << 0;
    // Without a time the result is midnight UTC.
    QTest::newRow("date only") << QByteArray("06 Nov 1994") << true << utc(1994, 11, 6) << 0;
    QTest::newRow("date only, short year")
        << QByteArray("06 Nov 94") << true << utc(1994, 11, 6) << 0;
    // Two-digit years turn at 50: 49 gives 2049 and 50 gives 1950. Three-digit years have 1900
    // added, so 150 gives 2050.
    QTest::newRow("year 49") << QByteArray("1 Jan 49 00:00 GMT") << true << utc(2049, 1, 1) << 0;
    QTest::newRow("year 50") << QByteArray("1 Jan 50 00:00 GMT") << true << utc(1950, 1, 1) << 0;
    QTest::newRow("year 150") << QByteArray("1 Jan 150 00:00 GMT") << true << utc(2050, 1, 1) << 0;
    QTest::newRow("year 1850") << QByteArray("1 Jan 1850 00:00 GMT") << false << QDateTime() << 0;
    QTest::newRow("full day name")
        << QByteArray("Sunday, 06 Nov 1994 08:49:37 GMT") << false << QDateTime() << 0;
    QTest::newRow("full month name")
        << QByteArray("06 November 1994 08:49:37 GMT") << false << QDateTime() << 0;
    // 31 is a possible day number but not in February, so the date has to be checked as a whole.
    QTest::newRow("day out of range")
        << QByteArray("31 Feb 1994 08:49:37 GMT") << false << QDateTime() << 0;
    QTest::newRow("hour out of range")
        << QByteArray("06 Nov 1994 24:00:00 GMT") << false << QDateTime() << 0;
    QTest::newRow("missing minute")
        << QByteArray("06 Nov 1994 08: GMT") << false << QDateTime() << 0;
    QTest::newRow("month missing") << QByteArray("06") << false << QDateTime() << 0;
    QTest::newRow("blank") << QByteArray("  ") << false << QDateTime() << 0;
    // Digit runs beyond int range fail instead of wrapping to a valid value
    // (4294967302 would wrap to 6, 4294967297 to 1).
    QTest::newRow("day overflow") << QByteArray("4294967302 Nov 1994 08:49:37 GMT") << false
                                  << QDateTime() << 0;
    // 4294969290 is 2^32 + 1994, so a wrapped year would look right.
    QTest::newRow("year overflow")
        << QByteArray("06 Nov 4294969290 08:49:37 GMT") << false << QDateTime() << 0;
    QTest::newRow("hour overflow")
        << QByteArray("06 Nov 1994 4294967297:49:37 GMT") << false << QDateTime() << 0;
}

void tst_DateTime::parseDateTime()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QDateTime, expected);
    QFETCH(int, offset);

    const char *cursor = input.constData();
    QDateTime result = utc(2000, 1, 1); // must be reset
    QCOMPARE(HeaderParsing::parseDateTime(cursor, input.constData() + input.size(), result), ok);
    // In failing rows expected and offset are only fillers. What counts is that the earlier value
    // is gone.
    if (!ok) {
        QVERIFY(!result.isValid());
        return;
    }
    QCOMPARE(result, expected);
    // QDateTime equality compares instants, so 8:49 +0100 equals 7:49 UTC and a lost offset would
    // pass the line above.
    QCOMPARE(result.offsetFromUtc(), offset);
}

void tst_DateTime::unknownZone()
{
    const QByteArray input("06 Nov 1994 08:49:37 XYZ");
    const char *cursor = input.constData();
    QDateTime result;
    // Has to be registered before the parse, and the text must match exactly, including the spaces
    // inside the quotes.
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: unknown time zone: \" XYZ \"");
    QVERIFY(HeaderParsing::parseDateTime(cursor, input.constData() + input.size(), result));
    // An unknown zone is not an error: the time is taken as UTC and the name is still consumed.
    QCOMPARE(result, utc(1994, 11, 6, 8, 49, 37));
    QCOMPARE(cursor, input.constData() + input.size());
}

void tst_DateTime::parseNumericDateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QDateTime>("expected");

    // The order is day, month, year, and 2000 is added to the year: 94 gives 2094 here, but 1994
    // in parseDateTime. The leading blank is skipped.
    QTest::newRow("two-digit year")
        << QByteArray(" 06/11/94 08:49:37")
        << QDateTime(QDate(2094, 11, 6), QTime(8, 49, 37), Qt::LocalTime);
    QTest::newRow("later bytes ignored")
        << QByteArray("06/11/94 08:49:37 trailing")
        << QDateTime(QDate(2094, 11, 6), QTime(8, 49, 37), Qt::LocalTime);
    // 2000 is a leap year although 1900 was not.
    QTest::newRow("leap day 2000") << QByteArray("29/02/00 12:00:00")
                                   << QDateTime(QDate(2000, 2, 29), QTime(12, 0, 0), Qt::LocalTime);
    QTest::newRow("too short") << QByteArray("06/11/94 08:49:3") << QDateTime();
    QTest::newRow("wrong separators") << QByteArray("06-11-94 08:49:37") << QDateTime();
    // With 17 characters this is as long as a good input, so a length check alone would let it
    // through.
    QTest::newRow("three-digit year") << QByteArray("06/11/945 08:49:3") << QDateTime();
}

void tst_DateTime::parseNumericDateTime()
{
    QFETCH(QByteArray, input);
    QFETCH(QDateTime, expected);

    const char *cursor = input.constData();
    QDateTime result;
    // The table has no ok column; a valid expected value stands for success.
    QCOMPARE(HeaderParsing::parseNumericDateTime(cursor, input.constData() + input.size(), result),
             expected.isValid());
    QCOMPARE(result.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(result, expected);
        // Equality ignores the time spec, so on a machine set to UTC a UTC result would pass the
        // comparison above.
        QCOMPARE(result.timeSpec(), Qt::LocalTime);
    }
}

void tst_DateTime::dateHeaderParse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("rfc2822") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT")
                             << utc(1994, 11, 6, 8, 49, 37);
    // The mail form does not match, so the header falls back to the numeric one, with its year
    // 2094 and local time.
    QTest::newRow("numeric fallback")
        << QByteArray("06/11/94 08:49:37")
        << QDateTime(QDate(2094, 11, 6), QTime(8, 49, 37), Qt::LocalTime);
    QTest::newRow("garbage") << QByteArray("not a date at all") << QDateTime();
    QTest::newRow("empty") << QByteArray() << QDateTime();
}

void tst_DateTime::dateHeaderParse()
{
    QFETCH(QByteArray, input);
    QFETCH(QDateTime, expected);

    Headers::Date date;
    date.setDateTime(utc(2001, 2, 3)); // replaced by whatever the parse gives
    const char *cursor = input.constData();
    QCOMPARE(date.parse(cursor, input.constData() + input.size()), expected.isValid());
    // A failed parse empties the header, although it held a date before.
    QCOMPARE(date.isEmpty(), !expected.isValid());
    if (expected.isValid())
        QCOMPARE(date.dateTime(), expected);
    else
        QVERIFY(date.as7BitString().isEmpty());

    // The same through the factory-facing entry point.
    Headers::Date viaString;
    // This header starts out empty and the other one held a date, so equal results also show that
    // no old value leaks through.
    viaString.from7BitString(input);
    QCOMPARE(viaString.dateTime(), date.dateTime());
}

void tst_DateTime::dateHeaderWrite()
{
    Headers::Date date;
    QCOMPARE(date.type(), "Date");
    QVERIFY(date.isEmpty());
    // Without a date nothing is written, not even the header name.
    QVERIFY(date.as7BitString(true).isEmpty());

    date.setDateTime(utc(1994, 11, 6, 8, 49, 37));
    QVERIFY(!date.isEmpty());
    QCOMPARE(date.as7BitString(false), QByteArray("Sun, 06 Nov 1994 08:49:37 +0000"));
    QCOMPARE(date.as7BitString(true), QByteArray("Date: Sun, 06 Nov 1994 08:49:37 +0000"));

    // The day name is that of the date in the value's own offset.
    date.setDateTime(withOffset(1994, 11, 5, 23, 30, 0, -7200));
    QCOMPARE(date.as7BitString(false), QByteArray("Sat, 05 Nov 1994 23:30:00 -0200"));

    Headers::Date reread;
    reread.from7BitString(date.as7BitString(false));
    QCOMPARE(reread.dateTime(), date.dateTime());
    // Checked apart from the instant, which would also match if the header came back in UTC.
    QCOMPARE(reread.dateTime().offsetFromUtc(), -7200);
}

// The written form is the C locale's day name and Qt's RFC 2822 form, for
// any date, time and offset.
void tst_DateTime::dateHeaderWritesAsQt()
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator rng(2822);
    // Includes half-hour zones and 45 seconds, which a form with only hours and minutes cannot
    // show.
    const QList<int> offsets { 0, 60, -60, 3600, -3600, 19800, -34200, 50400, -43200, 45, -5400 };
    // Edge cases: years on both sides of the four-digit range, a leap day in local time, and
    // 359940 seconds, which is 99:59, the most that four offset digits can hold.
    const QList<QDateTime> fixed {
        utc(999, 12, 31, 23, 59, 59),
        utc(1000, 1, 1),
        utc(9999, 12, 31, 23, 59, 59),
        utc(10000, 1, 1),
        QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::LocalTime),
        withOffset(2024, 1, 1, 0, 0, 0, 359940),
        withOffset(2024, 1, 1, 0, 0, 0, -359940),
    };
    QList<QDateTime> values = fixed;
    for (int i = 0; i < 2000; ++i) {
        // 9000 * 365 days are about 8994 years, so random dates stay below year 10000.
        const QDate date = QDate(1000, 1, 1).addDays(rng.bounded(9000 * 365));
        const QTime time = QTime(0, 0).addSecs(int(rng.bounded(86400)));
        values.append(QDateTime(date, time, Qt::OffsetFromUTC, offsets.at(i % offsets.size())));
        values.append(QDateTime(date, time, Qt::UTC));
    }
    for (const QDateTime &value : values) {
        Headers::Date date;
        date.setDateTime(value);
        // Qt's RFC 2822 output has no day name, so it is put in front, from the C locale to keep
        // it English on any system.
        const QByteArray expected
            = (QLocale::c().toString(value, u"ddd, ") + value.toString(Qt::RFC2822Date)).toLatin1();
        QCOMPARE(date.as7BitString(false), expected);
    }
}

// No application object is created; the tests need no event loop.
QTEST_APPLESS_MAIN(tst_DateTime)
#include "tst_datetime.moc"
