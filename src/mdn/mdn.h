#ifndef QUELM_MDN_H
#define QUELM_MDN_H

#include "quelm_global.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quelm {

// Message disposition notifications (RFC 3798): the machine-readable body of
// the message/disposition-notification part and the sentence for the text part.
namespace MDN {

// The enumerations have int as their fixed type, so that any int a caller
// converts to them is a valid value (one outside the tables writes no token).
enum DispositionType : int {
    Displayed = 0,
    Deleted = 1,
    Dispatched = 2,
    Processed = 3,
    Denied = 4,
    Failed = 5
};

enum ActionMode : int { ManualAction = 0, AutomaticAction = 1 };

enum SendingMode : int { SentManually = 0, SentAutomatically = 1 };

enum DispositionModifier : int {
    Error = 0,
    Warning = 1,
    Superseded = 2,
    Expired = 3,
    MailboxTerminated = 4
};

// The notification fields, one per LF-terminated line: Reporting-UA, the
// optional Original-Recipient, Final-Recipient and Original-Message-ID, the
// Disposition line and at most one Failure, Error or Warning line carrying
// reason. originalRecipient and originalMessageId are written unchanged;
// finalRecipient and reason leave as RFC 2047 text in utf-8.
QUELM_EXPORT QByteArray dispositionNotificationBodyContent(
    const QString &finalRecipient, const QByteArray &originalRecipient,
    const QByteArray &originalMessageId, DispositionType disposition, ActionMode actionMode,
    SendingMode sendingMode, const QList<DispositionModifier> &modifiers = {},
    const QString &reason = {});

// The translated description of disposition, with the placeholders ${date},
// ${to} and ${subject} left for the caller. modifiers is not used. Null, with
// a warning, for a value that is no disposition type.
QUELM_EXPORT QString descriptionFor(DispositionType disposition,
                                    const QList<DispositionModifier> &modifiers = {});

} // namespace MDN
} // namespace Quelm

#endif // QUELM_MDN_H
