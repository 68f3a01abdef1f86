#ifndef QUELM_ADDRESSPARSING_P_H
#define QUELM_ADDRESSPARSING_P_H

#include "addressparsing.h"

namespace Quelm {
namespace HeaderParsing {

// local-part "@" domain; result is written only on success.
bool parseAddrSpec(const char *&cursor, const char *end, Types::AddrSpec &result,
                   bool isCRLF = false);
// A dot-atom domain (one trailing dot included) or the text of a domain
// literal without its brackets.
bool parseDomain(const char *&cursor, const char *end, QString &result, bool isCRLF = false);
// Steps over an obsolete source route up to and including its ":".
bool parseObsRoute(const char *&cursor, const char *end, bool isCRLF = false);
// "<" addr-spec ">", with an obsolete source route skipped; result is
// written only on success. "<>" is not an angle address.
bool parseAngleAddr(const char *&cursor, const char *end, Types::AddrSpec &result,
                    bool isCRLF = false);

// text (LF line ends) as an angle address or, failing that, as a bare
// address from its first byte; what follows a successful reading is ignored.
bool parseAngleOrBareAddress(QByteArrayView text, Types::AddrSpec &result);

} // namespace HeaderParsing
} // namespace Quelm

#endif // QUELM_ADDRESSPARSING_P_H
