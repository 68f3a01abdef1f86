#include "datetime_p.h"

#include "logging_p.h"
#include "scanner_p.h"

#include <QLocale>
#include <QTimeZone>

#include <climits>

namespace Quelm {
namespace HeaderParsing {

namespace {

constexpr const char dayNames[7][4] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr const char monthNames[12][4]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

struct TimeZoneName
{
    const char *name;
    int secsEastOfUtc;
};

// Named zones, the single letters being the military zones with the signs
// RFC 822 gave them (A-I and K-M west, N-Y east). The US zones come with
// their daylight-saving names, which old mail uses as often as the others.
constexpr TimeZoneName timeZoneNames[] = {
    { "GMT", 0 },       { "UT", 0 },        { "EDT", -14400 }, { "EST", -18000 }, { "CST", -21600 },
    { "MDT", -21600 },  { "MST", -25200 },  { "PDT", -25200 }, { "PST", -28800 }, { "CET", 3600 },
    { "MET", 3600 },    { "UTC", 0 },       { "CEST", 7200 },  { "BST", 3600 },   { "Z", 0 },
    { "A", -3600 },     { "B", -7200 },     { "C", -10800 },   { "D", -14400 },   { "E", -18000 },
    { "F", -21600 },    { "G", -25200 },    { "H", -28800 },   { "I", -32400 },   { "K", -36000 },
    { "L", -39600 },    { "M", -43200 },    { "N", 3600 },     { "O", 7200 },     { "P", 10800 },
    { "Q", 14400 },     { "R", 18000 },     { "S", 21600 },    { "T", 25200 },    { "U", 28800 },
    { "V", 32400 },     { "W", 36000 },     { "X", 39600 },    { "Y", 43200 },    { "CDT", -18000 },
    { "AKST", -32400 }, { "AKDT", -28800 }, { "HST", -36000 }, { "HDT", -32400 },
};

constexpr int maxZoneOffset = 16 * 3600;

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Setting bit 5 turns an ASCII capital into its small letter and leaves
// every byte that is not a letter different from every small letter.
inline char foldCase(char c)
{
    return char(c | 0x20);
}

// Whether the first three bytes at p are the name, in any ASCII case.
inline bool isThreeLetterName(const char *p, const char *name)
{
    return foldCase(p[0]) == foldCase(name[0]) && foldCase(p[1]) == foldCase(name[1])
        && foldCase(p[2]) == foldCase(name[2]);
}

bool parseDayName(const char *&cursor, const char *end)
{
    if (end - cursor < 3)
        return false;
    for (const char *name : dayNames) {
        if (isThreeLetterName(cursor, name)) {
            cursor += 3;
            return true;
        }
    }
    return false;
}

bool lookupTimeZone(QByteArrayView token, long &secsEastOfUtc)
{
    for (const TimeZoneName &zone : timeZoneNames) {
        if (qstrnicmp(token.data(), token.size(), zone.name, qsizetype(qstrlen(zone.name))) == 0) {
            secsEastOfUtc = zone.secsEastOfUtc;
            return true;
        }
    }
    return false;
}

// Two-digit and three-digit years as RFC 2822's obsolete syntax reads them.
bool mapYear(int &year)
{
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    else if (year < 1900)
        return false;
    return true;
}

} // namespace

int parseDigits(const char *&cursor, const char *end, int &result)
{
    result = 0;
    const char *p = cursor;
    int value = 0;
    for (; p != end && isDigit(*p); ++p) {
        const int digit = *p - '0';
        if (value > (INT_MAX - digit) / 10)
            return 0; // does not fit an int: nothing read, cursor unchanged
        value = value * 10 + digit;
    }
    const int count = int(p - cursor);
    cursor = p;
    result = value;
    return count;
}

bool parseMonthName(const char *&cursor, const char *end, int &result)
{
    if (end - cursor < 3)
        return false;
    for (int i = 0; i < 12; ++i) {
        if (isThreeLetterName(cursor, monthNames[i])) {
            result = i;
            cursor += 3;
            return true;
        }
    }
    return false;
}

bool parseTime(const char *&cursor, const char *end, int &hour, int &minute, int &second,
               long &secsEastOfUtc, bool isCRLF)
{
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || !parseDigits(cursor, end, hour))
        return false;
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || *cursor != ':')
        return false;
    ++cursor;
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || !parseDigits(cursor, end, minute))
        return false;

    eatCFWS(cursor, end, isCRLF);
    second = 0;
    if (cursor != end && *cursor == ':') {
        ++cursor;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end || !parseDigits(cursor, end, second))
            return false;
    }

    eatCFWS(cursor, end, isCRLF);
    secsEastOfUtc = 0;
    if (cursor == end || isDigit(*cursor))
        return true; // no zone; a digit is the year of the asctime form

    if (*cursor == '+' || *cursor == '-') {
        const bool west = *cursor == '-';
        if (++cursor == end)
            return false;
        int hours = 0;
        int minutes = 0;
        int value = 0;
        const int count = parseDigits(cursor, end, value);
        if (count == 4 || count == 3) {
            // Three digits are H MM with the leading zero left out ("-600").
            hours = value / 100;
            minutes = value % 100;
        } else if (count == 2 && cursor != end && *cursor == ':') {
            hours = value;
            ++cursor;
            if (parseDigits(cursor, end, minutes) != 2)
                return false;
        } else {
            return false;
        }
        secsEastOfUtc = (hours * 60L + minutes) * 60L;
        if (west)
            secsEastOfUtc = -secsEastOfUtc;
        return true;
    }

    const bool quoted = *cursor == '"';
    if (quoted && ++cursor == end)
        return false;
    QByteArrayView token;
    if (!parseToken(cursor, end, token))
        return false;
    if (lookupTimeZone(token, secsEastOfUtc)) {
        if (quoted && cursor != end && *cursor == '"')
            ++cursor;
    } else {
        QUELM_TOKENIZER_WARNING << "unknown time zone: \"" << token.toByteArray().constData()
                                << "\"";
        secsEastOfUtc = 0;
    }
    return true;
}

bool parseDateTime(const char *&cursor, const char *end, QDateTime &result, bool isCRLF)
{
    result = QDateTime();

    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;

    if (parseDayName(cursor, end)) {
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return false;
        if (*cursor == ',') {
            ++cursor;
            eatCFWS(cursor, end, isCRLF);
        }
    }

    int month = -1;
    bool monthKnown = false;
    if (cursor != end && !isDigit(*cursor) && parseMonthName(cursor, end, month)) {
        eatCFWS(cursor, end, isCRLF);
        monthKnown = true;
    }

    int day = 0;
    if (cursor == end || !parseDigits(cursor, end, day))
        return false;

    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;
    if (*cursor == ',')
        ++cursor;

    if (!monthKnown && !parseMonthName(cursor, end, month))
        return false;
    if (cursor == end)
        return false;

    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;

    int year = 0;
    const bool timeFirst = end - cursor >= 4 && (cursor[1] == ':' || cursor[2] == ':');
    if (!timeFirst && !parseDigits(cursor, end, year))
        return false;

    int hour = 0;
    int minute = 0;
    int second = 0;
    long secsEastOfUtc = 0;
    eatCFWS(cursor, end, isCRLF);
    if (cursor != end) {
        if (!parseTime(cursor, end, hour, minute, second, secsEastOfUtc, isCRLF))
            return false;
        if (timeFirst) {
            eatCFWS(cursor, end, isCRLF);
            if (cursor == end || !parseDigits(cursor, end, year))
                return false;
        }
    }

    if (!mapYear(year))
        return false;
    const QDate date(year, month + 1, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return false;
    if (secsEastOfUtc < -maxZoneOffset || secsEastOfUtc > maxZoneOffset)
        return false; // no such zone

    if (secsEastOfUtc == 0)
        result = QDateTime(date, time, Qt::UTC);
    else
        result = QDateTime(date, time, Qt::OffsetFromUTC, int(secsEastOfUtc));
    return result.isValid();
}

bool parseNumericDateTime(const char *&cursor, const char *end, QDateTime &result, bool isCRLF)
{
    result = QDateTime();
    eatCFWS(cursor, end, isCRLF);
    if (end - cursor < 17)
        return false;
    // The shape is checked first: the conversion below is costly, and most
    // values that reach this fallback are not dates at all.
    static constexpr char shape[] = "00/00/00 00:00:00";
    for (int i = 0; i < 17; ++i) {
        if (shape[i] == '0' ? !isDigit(cursor[i]) : cursor[i] != shape[i])
            return false;
    }
    // Two-digit years are 2000-2099. Reading them with a four-digit century
    // prefix, rather than as 1900-1999 moved by a century, keeps 29/02/00.
    QString text = QString::fromLatin1(cursor, 17);
    text.insert(6, QLatin1String("20"));
    result = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return result.isValid();
}

} // namespace HeaderParsing
} // namespace Quelm
