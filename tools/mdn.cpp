// quelm mdn: the disposition notification a mail program would send for a message.
#include "commands.h"

#include <quelm.h>

#include <QDateTime>
#include <QSysInfo>

#include <cstdio>
#include <memory>

namespace QuelmTool {

namespace {

// Pairs a word accepted by --disposition with the library's value for it.
struct DispositionName
{
    const char *name;
    Quelm::MDN::DispositionType type;
};

// The words are compared with case, so "Displayed" is refused. The usage text in main.cpp lists
// the same six and has to follow a change here.
const DispositionName dispositions[] = {
    { "displayed", Quelm::MDN::Displayed },   { "deleted", Quelm::MDN::Deleted },
    { "dispatched", Quelm::MDN::Dispatched }, { "processed", Quelm::MDN::Processed },
    { "denied", Quelm::MDN::Denied },         { "failed", Quelm::MDN::Failed },
};

// Returns a new part with its MIME type set and no body yet. The caller fills it and hands it to
// appendContent(); mdnCommand() does not delete it itself.
Quelm::Content *newPart(const QByteArray &mimeType)
{
    auto *part = new Quelm::Content;
    part->contentType(true)->setMimeType(mimeType);
    return part;
}

// Where the notification goes: Disposition-Notification-To, else the sender.
QString notificationAddress(const Quelm::Message &original)
{
    if (const auto *h = original.headerByType("Disposition-Notification-To"))
        return h->asUnicodeString();
    if (const auto *from = original.from())
        return from->asUnicodeString();
    return QString();
}

} // namespace

// Parses the original, builds a multipart/report with three parts in the order the format lays
// down (text for people, fields for programs, the original head) and writes it to standard output.
// Failures return 2 before that write, so standard output holds either nothing or the report. A
// read-receipt request is not required: without one the report goes to the sender.
int mdnCommand(const QStringList &arguments)
{
    QString file;
    QString recipient;
    Quelm::MDN::DispositionType disposition = Quelm::MDN::Displayed;
    bool automatic = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--automatic")) {
            // One switch for both the action mode and the sending mode set further down, so the
            // two cannot be mixed from the command line.
            automatic = true;
        } else if ((a == QLatin1String("--recipient") || a == QLatin1String("--disposition"))
                   && i + 1 < arguments.size()) {
            // An option in last place has no value; it fails the test above, is no file name
            // either because of its "--", and ends in the usage message.
            const QString &value = arguments.at(++i);
            if (a == QLatin1String("--recipient")) {
                recipient = value;
                continue;
            }
            bool known = false;
            for (const DispositionName &d : dispositions) {
                if (value == QLatin1String(d.name)) {
                    disposition = d.type;
                    known = true;
                }
            }
            if (!known) {
                printError(QLatin1String("unknown disposition ") + escaped(value));
                return 2;
            }
        } else if (file.isEmpty()
                   && (a == QLatin1String("-") || !a.startsWith(QLatin1String("--")))) {
            // A lone "-" is accepted and passed to readMessage(). A second file name ends in the
            // usage message, since file is no longer empty.
            file = a;
        } else {
            std::fprintf(stderr,
                         "quelm: usage: quelm mdn [--disposition TYPE] [--recipient ADDRESS] "
                         "[--automatic] FILE\n");
            return 2;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr,
                     "quelm: usage: quelm mdn [--disposition TYPE] [--recipient ADDRESS] "
                     "[--automatic] FILE\n");
        return 2;
    }

    QByteArray data;
    if (!readMessage(file, data))
        return 2;
    Quelm::Message original;
    original.setContent(data);
    original.parse();

    // The recipient who answers: given, or the first addressee of the message.
    if (recipient.isEmpty()) {
        // Only the bare address is taken, without the display name. An empty --recipient value
        // also ends up here.
        if (const auto *to = original.to(); to && !to->mailboxes().isEmpty())
            recipient = QString::fromUtf8(to->mailboxes().first().address());
    }
    if (recipient.isEmpty()) {
        std::fprintf(stderr,
                     "quelm: no recipient: the message has no To address; use --recipient\n");
        return 2;
    }
    // These fields may be absent and are then null; the notification fields below get an empty
    // byte array instead.
    const auto *originalId = original.messageID();
    const auto *originalRecipient = original.headerByType("Original-Recipient");
    const QString subject = original.subject() ? original.subject()->asUnicodeString() : QString();

    Quelm::Message report;
    report.from(true)->fromUnicodeString(recipient);
    report.to(true)->fromUnicodeString(notificationAddress(original));
    report.subject(true)->fromUnicodeString(QLatin1String("Disposition notification: ") + subject);
    const QDateTime now = QDateTime::currentDateTime();
    // The same moment, but tied to a fixed offset from UTC instead of the local time zone.
    report.date(true)->setDateTime(now.toOffsetFromUtc(now.offsetFromUtc()));
    QByteArray host = QSysInfo::machineHostName().toLatin1();
    if (host.isEmpty())
        host = "localhost";
    report.messageID(true)->generate(host);
    auto *type = report.contentType(true);
    type->setMimeType("multipart/report");
    // Names the subtype of the second part, message/disposition-notification, so the two must
    // agree.
    type->setParameter("report-type", QStringLiteral("disposition-notification"));
    type->setBoundary(Quelm::multiPartBoundary());

    // The human-readable part, with the placeholders filled in.
    QString text = Quelm::MDN::descriptionFor(disposition);
    const auto *originalDate = original.date();
    text.replace(QLatin1String("${date}"),
                 originalDate ? originalDate->asUnicodeString() : QString());
    text.replace(QLatin1String("${to}"), recipient);
    // The subject goes in last, so one that itself contains "${to}" or "${date}" is left as
    // written.
    text.replace(QLatin1String("${subject}"), subject);
    Quelm::Content *textPart = newPart("text/plain");
    // The text carries the original's decoded subject, which can be in any script.
    textPart->contentType(true)->setCharset("utf-8");
    textPart->fromUnicodeString(text + QLatin1Char('\n'));
    report.appendContent(textPart);

    const Quelm::MDN::ActionMode action
        = automatic ? Quelm::MDN::AutomaticAction : Quelm::MDN::ManualAction;
    const Quelm::MDN::SendingMode sending
        = automatic ? Quelm::MDN::SentAutomatically : Quelm::MDN::SentManually;
    Quelm::Content *fields = newPart("message/disposition-notification");
    fields->setBody(Quelm::MDN::dispositionNotificationBodyContent(
        recipient, originalRecipient ? originalRecipient->as7BitString(false) : QByteArray(),
        originalId ? originalId->as7BitString(false) : QByteArray(), disposition, action, sending));
    report.appendContent(fields);

    // The original head, so the sender can match the notification.
    Quelm::Content *headers = newPart("text/rfc822-headers");
    headers->setBody(original.head());
    report.appendContent(headers);

    // The encoding is picked from the bytes of each body, so this runs after the bodies are set
    // and before assemble(). If no encoding is offered, the part is left as it is.
    for (Quelm::Content *part : report.contents()) {
        const QByteArray body = part->body();
        const auto encodings = Quelm::encodingsForData(body);
        if (!encodings.isEmpty())
            part->contentTransferEncoding(true)->setEncoding(encodings.first());
    }
    report.assemble();
    const QByteArray out = report.encodedContent();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

} // namespace QuelmTool
