#ifndef QUELM_DATEHEADER_H
#define QUELM_DATEHEADER_H

#include "headerbase.h"

#include <QDateTime>

namespace Quelm {
namespace Headers {

class DatePrivate;

/** The Date header: one date-time, null until set or parsed. Reentrant, as Base. */
class QUELM_EXPORT Date : public Generics::Structured
{
    QUELM_DECLARE_HEADER(Date)

public:
    /**
     * Empty when the value is null or invalid; otherwise the day name and the
     * RFC 2822 date-time, e.g. "Sun, 06 Nov 1994 08:49:37 +0000".
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    /** The RFC 2822 form, or "dd/MM/yy HH:mm:ss" in local time as a fallback. */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The date-time read or set; null until then, and invalid after a failed parse. */
    QDateTime dateTime() const;
    /** Stores dt as it is; a null or invalid one makes the header empty. */
    void setDateTime(const QDateTime &dt);

private:
    QUELM_DECLARE_PRIVATE(Date)
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_DATEHEADER_H
