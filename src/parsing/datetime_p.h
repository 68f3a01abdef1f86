#ifndef QUELM_DATETIME_P_H
#define QUELM_DATETIME_P_H

#include <QDateTime>

namespace Quelm {
namespace HeaderParsing {

// Reads a run of ASCII digits into result and returns how many were read.
// A run whose value does not fit an int is not read: 0 is returned, result
// is 0 and the cursor stays where it was.
int parseDigits(const char *&cursor, const char *end, int &result);
// The first three bytes as a month name (any ASCII case); result is 0-11.
bool parseMonthName(const char *&cursor, const char *end, int &result);
// A time of day with an optional zone (numeric offset or name).
bool parseTime(const char *&cursor, const char *end, int &hour, int &minute, int &second,
               long &secsEastOfUtc, bool isCRLF = false);
// A whole date-time in RFC 2822 form, also RFC 822 and asctime orders.
bool parseDateTime(const char *&cursor, const char *end, QDateTime &result, bool isCRLF = false);
// The fallback form "dd/MM/yy HH:mm:ss" in local time, years 2000-2099.
bool parseNumericDateTime(const char *&cursor, const char *end, QDateTime &result,
                          bool isCRLF = false);

} // namespace HeaderParsing
} // namespace Quelm

#endif // QUELM_DATETIME_P_H
