/*
 * Keeps one date-time, read from the RFC 2822 form or else a numeric one, and written only while
 * it is valid.
 */
#include "dateheader.h"

#include "datetime_p.h"
#include "headerbase_p.h"

#include <QLocale>

namespace Quelm {
namespace Headers {

class DatePrivate : public Generics::StructuredPrivate
{
public:
    QDateTime dateTime;
};

QUELM_DEFINE_HEADER(Date, Generics::Structured, DatePrivate, "Date")

QByteArray Date::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Date);
    QByteArray result;
    if (withHeaderType)
        result = typeIntro();
    // Qt::RFC2822Date gives no day name, so it goes in front, in English through the C locale.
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
    // The first parser may move cursor, so the fallback needs the saved start.
    const char *start = cursor;
    QDateTime dateTime;
    if (HeaderParsing::parseDateTime(cursor, end, dateTime, isCRLF)
        || HeaderParsing::parseNumericDateTime(start, end, dateTime, isCRLF)) {
        d->dateTime = dateTime;
        return true;
    }
    // The old value is dropped here; takeValue() gets it back by parsing its written form.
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
    Q_D(Date);
    d->dateTime = dt;
}

} // namespace Headers
} // namespace Quelm
