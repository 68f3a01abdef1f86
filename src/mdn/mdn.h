#ifndef QUELM_MDN_H
#define QUELM_MDN_H

#include "quelm_global.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quelm {

/**
 * Message disposition notifications (RFC 3798): the machine-readable body of
 * the message/disposition-notification part and the sentence for the text part.
 * The functions keep no state and are thread-safe.
 */
namespace MDN {

// The enumerations have int as their fixed type, so that any int a caller
// converts to them is a valid value (one outside the tables writes no token).

/** What happened to the message. */
enum DispositionType : int {
    Displayed = 0, ///< shown to the recipient
    Deleted = 1, ///< deleted, whether shown or not
    Dispatched = 2, ///< printed, faxed or forwarded without being shown
    Processed = 3, ///< handled by rules or a server without being shown
    Denied = 4, ///< the recipient does not want the sender told
    Failed = 5 ///< a failure kept a proper notification from being made
};

/** Whether the disposition was the recipient's doing or automatic. */
enum ActionMode : int {
    ManualAction = 0, ///< "manual-action"
    AutomaticAction = 1 ///< "automatic-action"
};

/** Whether the recipient sent the notification or the program did. */
enum SendingMode : int {
    SentManually = 0, ///< "MDN-sent-manually"
    SentAutomatically = 1 ///< "MDN-sent-automatically"
};

/** Qualifiers of the disposition. */
enum DispositionModifier : int {
    Error = 0, ///< "error": an Error line gives the reason
    Warning = 1, ///< "warning": a Warning line gives the reason
    Superseded = 2, ///< "superseded"
    Expired = 3, ///< "expired"
    MailboxTerminated = 4 ///< "mailbox-terminated"
};

/**
 * The notification fields, one per LF-terminated line: Reporting-UA, the
 * optional Original-Recipient, Final-Recipient and Original-Message-ID, the
 * Disposition line and at most one Failure, Error or Warning line carrying
 * reason. originalRecipient and originalMessageId are written unchanged;
 * finalRecipient and reason leave as RFC 2047 text in utf-8.
 */
QUELM_EXPORT QByteArray dispositionNotificationBodyContent(
    const QString &finalRecipient, const QByteArray &originalRecipient,
    const QByteArray &originalMessageId, DispositionType disposition, ActionMode actionMode,
    SendingMode sendingMode, const QList<DispositionModifier> &modifiers = {},
    const QString &reason = {});

/**
 * The translated description of disposition, with the placeholders ${date},
 * ${to} and ${subject} left for the caller. modifiers is not used. Null, with
 * a warning, for a value that is no disposition type.
 */
QUELM_EXPORT QString descriptionFor(DispositionType disposition,
                                    const QList<DispositionModifier> &modifiers = {});

} // namespace MDN
} // namespace Quelm

#endif // QUELM_MDN_H
