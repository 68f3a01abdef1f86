// quelm index: one JSON line per message, for search indexes and map jobs.
#include "commands.h"

#include <quelm.h>

namespace QuelmTool {

namespace {

// A missing field gives an empty array, the same as one without mailboxes.
void writeMailboxMember(JsonWriter &json, const char *name,
                        const Quelm::Headers::Generics::AddressList *list)
{
    json.key(name);
    writeMailboxes(json, list ? list->mailboxes() : QList<Quelm::Types::Mailbox>());
}

// Each key is written for every message, with null for a missing single value and an empty array
// for a missing list, so that a consumer can rely on the same members in each line.
Output indexOf(const Input &input)
{
    Quelm::Message message;
    parseInput(input, message);
    JsonWriter w;
    w.beginObject();
    writeSource(w, input);
    w.key("date");
    writeDate(w, message.date());
    w.key("from");
    writeMailboxes(w,
                   message.from() ? message.from()->mailboxes() : QList<Quelm::Types::Mailbox>());
    writeMailboxMember(w, "to", message.to());
    writeMailboxMember(w, "cc", message.cc());
    w.key("subject");
    // A subject that is there but empty keeps its own value; null means there is no such field.
    if (const auto *subject = message.subject())
        w.value(subject->asUnicodeString());
    else
        w.null();
    w.key("messageId");
    // Unlike the subject, an empty identifier counts as missing and gives null.
    if (const auto *id = message.messageID(); id && !id->identifier().isEmpty())
        w.value(QString::fromLatin1(id->identifier()));
    else
        w.null();
    w.key("inReplyTo");
    writeIdentifiers(
        w, message.inReplyTo() ? message.inReplyTo()->identifiers() : QList<QByteArray>());
    w.key("references");
    writeIdentifiers(
        w, message.references() ? message.references()->identifiers() : QList<QByteArray>());
    w.key("attachments").beginArray();
    for (Quelm::Content *c : message.attachments()) {
        w.beginObject();
        w.key("name");
        if (const QString name = fileNameOf(c); !name.isEmpty())
            w.value(name);
        else
            w.null();
        w.member("type", mimeTypeOf(c));
        // The size is taken after transfer decoding: a base64 body of QUJD counts as 3 bytes, not
        // 4.
        w.member("size", qint64(c->decodedContent().size()));
        w.endObject();
    }
    w.endArray();
    w.member("signed", Quelm::isSigned(&message));
    w.member("encrypted", Quelm::isEncrypted(&message));
    w.member("invitation", Quelm::hasInvitation(&message));
    w.endObject();
    Output out;
    out.out = w.data() + '\n';
    return out;
}

} // namespace

int indexCommand(const QStringList &arguments)
{
    BatchOptions options;
    // Standard input then carries paths, so another program's file list can be piped in.
    options.pathsFromStdin = true;
    QStringList inputs;
    // JSON is the only output form here, so --json is not accepted as an option.
    if (!parseBatchArguments("index", arguments, false, options, inputs))
        return 2;
    return runBatch(options, inputs, indexOf);
}

} // namespace QuelmTool
