#ifndef QUELM_ADDRESSPARSING_H
#define QUELM_ADDRESSPARSING_H

#include "mailbox.h"
#include "quelm_global.h"

#include <QList>

namespace Quelm {
namespace HeaderParsing {

// The address grammar. Each parser reads from cursor up to end, advances
// cursor past what it read on success, and returns whether it succeeded.
// White space and comments may stand between any two pieces.

/**
 * A phrase followed by an angle address, or a bare address optionally
 * followed by a comment that then gives the display name.
 */
QUELM_EXPORT bool parseMailbox(const char *&cursor, const char *end, Types::Mailbox &result,
                               bool isCRLF = false);
/**
 * A phrase, ":", mailboxes separated by commas, ";". Sets the group name of
 * result and appends the members to it as they are read.
 */
QUELM_EXPORT bool parseGroup(const char *&cursor, const char *end, Types::Address &result,
                             bool isCRLF = false);
/** A mailbox (stored as an address with an empty group name) or a group. */
QUELM_EXPORT bool parseAddress(const char *&cursor, const char *end, Types::Address &result,
                               bool isCRLF = false);
/**
 * Addresses separated by commas; every address read is appended at once, so
 * result holds the ones before a failure. A blank input is an empty list.
 */
QUELM_EXPORT bool parseAddressList(const char *&cursor, const char *end,
                                   QList<Types::Address> &result, bool isCRLF = false);

} // namespace HeaderParsing
} // namespace Quelm

#endif // QUELM_ADDRESSPARSING_H
