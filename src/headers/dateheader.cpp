/*
 * Keeps one QDateTime as the value of a header field and converts it to and from text. Writing
 * tries a hand-built fixed-width form first and falls back to Qt's formatting; reading tries two
 * syntaxes in turn. Non-const access to the private data counts as a change, which the header list
 * uses to detect edited fields.
 */
#include "dateheader.h"

#include "datetime_p.h"
#include "headerbase_p.h"

#include <QLocale>

#include <cstdlib>
#include <cstring>

namespace Quelm {
namespace Headers {

class DatePrivate : public Generics::StructuredPrivate
{
public:
    QDateTime dateTime;
};

QUELM_DEFINE_HEADER(Date, Generics::Structured, DatePrivate, "Date")

namespace {

// "ddd, dd MMM yyyy hh:mm:ss +hhmm" in the value's own offset, as the C
// locale and Qt::RFC2822Date write it; false for what they would write
// otherwise (years of other than four digits, offsets in seconds, local
// time), which is left to them.
bool appendDateFast(QByteArray &out, const QDateTime &dateTime)
{
    const Qt::TimeSpec zone = dateTime.timeSpec();
    if (zone != Qt::UTC && zone != Qt::OffsetFromUTC)
        return false;
    const int offset = dateTime.offsetFromUtc();
    // The sign is written from offset, so only the magnitude is split: -12600 seconds gives 210
    // minutes, written as "-0330".
    const int minutes = std::abs(offset) / 60;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    if (date.year() < 1000 || date.year() > 9999 || offset % 60 != 0 || minutes / 60 > 99)
        return false;
    static constexpr char days[] = "MonTueWedThuFriSatSun";
    static constexpr char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Exactly the 31 characters of "Sun, 06 Nov 1994 08:49:37 +0000", with no terminating NUL,
    // hence the append with an explicit size.
    char buf[31];
    const auto two = [&buf](int at, int n) {
        buf[at] = char('0' + n / 10);
        buf[at + 1] = char('0' + n % 10);
    };
    // dayOfWeek() runs from 1 (Monday) to 7, so Sunday copies from index 18.
    std::memcpy(buf, days + 3 * (date.dayOfWeek() - 1), 3);
    buf[3] = ',';
    buf[4] = ' ';
    two(5, date.day());
    buf[7] = ' ';
    std::memcpy(buf + 8, months + 3 * (date.month() - 1), 3);
    buf[11] = ' ';
    two(12, date.year() / 100);
    two(14, date.year() % 100);
    buf[16] = ' ';
    two(17, time.hour());
    buf[19] = ':';
    two(20, time.minute());
    buf[22] = ':';
    two(23, time.second());
    buf[25] = ' ';
    buf[26] = offset < 0 ? '-' : '+';
    two(27, minutes / 60);
    two(29, minutes % 60);
    out.append(buf, sizeof buf);
    return true;
}

} // namespace

QByteArray Date::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Date);
    QByteArray result;
    if (withHeaderType)
        result = typeIntro();
    // On false nothing has been appended, so the fallback continues right after the intro.
    if (appendDateFast(result, d->dateTime))
        return result;
    // Qt::RFC2822Date writes no day name; the C locale keeps it English.
    result += QLocale::c().toString(d->dateTime, u"ddd, ").toLatin1();
    result += d->dateTime.toString(Qt::RFC2822Date).toLatin1();
    return result;
}

bool Date::isEmpty() const
{
    Q_D(const Date);
    return d->dateTime.isNull() || !d->dateTime.isValid();
}

bool Date::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Date);
    // The second attempt must begin at the original position, even if the first moved cursor.
    const char *start = cursor;
    QDateTime dateTime;
    if (HeaderParsing::parseDateTime(cursor, end, dateTime, isCRLF)
        || HeaderParsing::parseNumericDateTime(start, end, dateTime, isCRLF)) {
        d->dateTime = dateTime;
        return true;
    }
    // A failed parse discards the old value; takeValue() restores it by parsing the text it saved
    // beforehand.
    d->dateTime = QDateTime();
    return false;
}

QDateTime Date::dateTime() const
{
    Q_D(const Date);
    return d->dateTime;
}

void Date::setDateTime(const QDateTime &dt)
{
    // Counts as a change even when dt equals the stored value; the list then compares the written
    // forms.
    Q_D(Date);
    d->dateTime = dt;
}

} // namespace Headers
} // namespace Quelm
