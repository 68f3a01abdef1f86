/*
 * Builds the field lines of a disposition notification and looks up the sentence that describes a
 * disposition. Constant tables tie the enum values to their tokens, and the disposition table,
 * which both public functions use, also holds the English source texts. The body is one byte array
 * to which the lines are appended in a fixed order, leaving out optional fields whose input is
 * empty. A new enum value needs a row in its table, because a value without one yields an empty
 * token or a null row.
 */
#include "mdn.h"

#include "encodedwords_p.h"
#include "logging_p.h"
#include "quelm_version.h"

#include <QCoreApplication>

#include <unistd.h>

namespace Quelm {
namespace MDN {

namespace {

// Translation context of the descriptions; the catalog files use it too.
constexpr char descriptionContext[] = "DispositionModifier";

struct DispositionRow
{
    DispositionType value;
    const char *token;
    // Must stay a literal marked with QT_TRANSLATE_NOOP, which lets lupdate find the text but
    // leaves it untranslated in the table.
    const char *description; // English source text, translated at call time
};

// The context literal in each row has to equal descriptionContext; otherwise translate() finds no
// catalog entry and returns the English text. Translations must keep the ${...} placeholders,
// since the caller fills them in.
const DispositionRow dispositionTable[] = {
    { Displayed, "displayed",
      QT_TRANSLATE_NOOP("DispositionModifier",
                        "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
                        "displayed. This is no guarantee that the message has been read or "
                        "understood.") },
    { Deleted, "deleted",
      QT_TRANSLATE_NOOP("DispositionModifier",
                        "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
                        "deleted unseen. This is no guarantee that the message will not be "
                        "\"undeleted\" and nonetheless read later on.") },
    { Dispatched, "dispatched",
      QT_TRANSLATE_NOOP("DispositionModifier",
                        "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
                        "dispatched. This is no guarantee that the message will not be read later "
                        "on.") },
    { Processed, "processed",
      QT_TRANSLATE_NOOP("DispositionModifier",
                        "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
                        "processed by some automatic means.") },
    { Denied, "denied",
      QT_TRANSLATE_NOOP("DispositionModifier",
                        "The message sent on ${date} to ${to} with subject \"${subject}\" has been "
                        "acted upon. The sender does not wish to disclose more details to you than "
                        "that.") },
    { Failed, "failed",
      QT_TRANSLATE_NOOP("DispositionModifier",
                        "Generation of a Message Disposition Notification for the message sent on "
                        "${date} to ${to} with subject \"${subject}\" failed. Reason is given in "
                        "the Failure: header field below.") },
};

// Pairs an enum value with its token, for the enumerations that need no description.
template<typename Enum> struct TokenRow
{
    Enum value;
    const char *token;
};

const TokenRow<ActionMode> actionModeTable[] = {
    { ManualAction, "manual-action" },
    { AutomaticAction, "automatic-action" },
};

const TokenRow<SendingMode> sendingModeTable[] = {
    { SentManually, "MDN-sent-manually" },
    { SentAutomatically, "MDN-sent-automatically" },
};

const TokenRow<DispositionModifier> modifierTable[] = {
    { Error, "error" },
    { Warning, "warning" },
    { Superseded, "superseded" },
    { Expired, "expired" },
    { MailboxTerminated, "mailbox-terminated" },
};

// The token of value; empty for a value missing from the table.
template<typename Row, size_t N, typename Enum>
const char *tokenFor(const Row (&table)[N], Enum value)
{
    // Compares values rather than indexing, so the order of the rows does not matter and an int
    // outside the enumeration cannot read past the table.
    for (const Row &row : table) {
        if (row.value == value)
            return row.token;
    }
    return "";
}

const DispositionRow *dispositionRow(DispositionType value)
{
    for (const DispositionRow &row : dispositionTable) {
        if (row.value == value)
            return &row;
    }
    // Both callers test for null, as any int may arrive as a DispositionType.
    return nullptr;
}

QByteArray localHostName()
{
    char name[256];
    // One byte of the buffer is held back for the terminator. On failure the name becomes empty,
    // and the Reporting-UA line is still written without it.
    if (gethostname(name, sizeof(name) - 1) != 0)
        name[0] = '\0';
    name[sizeof(name) - 1] = '\0'; // a truncated name need not be terminated
    return QByteArray(name);
}

// Appends one explanation line. reason is taken by value, so shortening it leaves the caller's
// string alone.
void appendExplanation(QByteArray &body, const char *field, QString reason)
{
    // The line gets its own line feed below; keeping the one from reason as well would put a line
    // break into the encoded text.
    if (reason.endsWith(QLatin1Char('\n')))
        reason.chop(1);
    body += field;
    body += encodeRFC2047String(reason, QByteArrayLiteral("utf-8"), false);
    body += '\n';
}

} // namespace

QByteArray dispositionNotificationBodyContent(
    const QString &finalRecipient, const QByteArray &originalRecipient,
    const QByteArray &originalMessageId, DispositionType disposition, ActionMode actionMode,
    SendingMode sendingMode, const QList<DispositionModifier> &modifiers, const QString &reason)
{
    QByteArray body = "Reporting-UA: ";
    body += localHostName();
    body += "; Quelm " QUELM_VERSION_STRING "\n";

    if (!originalRecipient.isEmpty()) {
        body += "Original-Recipient: ";
        // Written as given, so the caller supplies the complete field value, including the address
        // type that Final-Recipient gets as a fixed "rfc822; " below.
        body += originalRecipient;
        body += '\n';
    }
    if (!finalRecipient.isEmpty()) {
        body += "Final-Recipient: rfc822; ";
        body += encodeRFC2047String(finalRecipient, QByteArrayLiteral("utf-8"), false);
        body += '\n';
    }
    if (!originalMessageId.isEmpty()) {
        body += "Original-Message-ID: ";
        body += originalMessageId;
        body += '\n';
    }

    // For ManualAction, SentManually, Displayed and the modifiers Error and Expired, the line
    // becomes "Disposition: manual-action/MDN-sent-manually; displayed/error,expired".
    body += "Disposition: ";
    body += tokenFor(actionModeTable, actionMode);
    body += '/';
    body += tokenFor(sendingModeTable, sendingMode);
    body += "; ";
    const DispositionRow *row = dispositionRow(disposition);
    body += row ? row->token : "";
    for (qsizetype i = 0; i < modifiers.size(); ++i) {
        // The first modifier is set off from the disposition type by a slash, later ones from each
        // other by commas; without modifiers neither appears.
        body += i == 0 ? '/' : ',';
        body += tokenFor(modifierTable, modifiers.at(i));
    }
    body += '\n';

    // At most one explanation is written, as there is a single reason: Failed wins over the Error
    // modifier, and Error over Warning, whatever their order in the list. The chosen line is
    // written even when reason is empty.
    if (disposition == Failed)
        appendExplanation(body, "Failure: ", reason);
    else if (modifiers.contains(Error))
        appendExplanation(body, "Error: ", reason);
    else if (modifiers.contains(Warning))
        appendExplanation(body, "Warning: ", reason);

    return body;
}

QString descriptionFor(DispositionType disposition, const QList<DispositionModifier> &modifiers)
{
    Q_UNUSED(modifiers)
    if (const DispositionRow *row = dispositionRow(disposition))
        return QCoreApplication::translate(descriptionContext, row->description);
    // Reached only for a value without a table row; the number is logged because there is no token
    // to show.
    qCWarning(QUELM_LOG) << "Quelm::MDN::descriptionFor(): No such disposition type:"
                         << int(disposition);
    return QString();
}

} // namespace MDN
} // namespace Quelm
