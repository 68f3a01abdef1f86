/*
 * Provides the table of subcommands, the input size limit, the reading of one message, helpers
 * that turn header values into text or JSON, and the headers command. That command parses its
 * arguments into options and inputs, then hands headersOf to runBatch, which prints what it
 * returns. headersOf splits off the head and walks its fields; displayValue gives a field's text
 * for both output forms, and typedMembers adds the structured form for JSON only. The limit is
 * shared by the whole process: setInputLimit changes it and readMessage consults it on each call.
 */
#include "commands.h"

#include "batch.h"
#include "json.h"

#include <quelm.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace QuelmTool {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The two numbers are the fewest and the most arguments: cat takes 2 or 3, extract
// exactly 2.
const QList<Command> &commands()
{
    static const QList<Command> list = {
        { "headers", 1, -1, headersCommand }, { "tree", 1, -1, treeCommand },
        { "index", 1, -1, indexCommand },     { "cat", 2, 3, catCommand },
        { "extract", 2, 2, extractCommand },  { "check", 1, -1, checkCommand },
        { "mdn", 1, 6, mdnCommand },
    };
    return list;
}

namespace {

// A plain variable without a lock, so it has to be set before any thread that reads it starts.
qint64 limit = DefaultInputLimit;

} // namespace

void setInputLimit(qint64 bytes)
{
    limit = bytes;
}

qint64 inputLimit()
{
    return limit;
}

// Reads 64K as 64 with a shift of 10, giving 65536; the suffix may be in either case. Text without
// a suffix keeps shift 0 and counts plain bytes. On failure bytes keeps its old value.
bool parseSize(const QString &text, qint64 &bytes)
{
    QString digits = text.trimmed();
    int shift = 0;
    if (!digits.isEmpty()) {
        switch (digits.back().toUpper().unicode()) {
        case 'K':
            shift = 10;
            break;
        case 'M':
            shift = 20;
            break;
        case 'G':
            shift = 30;
            break;
        default:
            break;
        }
        if (shift)
            digits.chop(1);
    }
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    // Comparing with the maximum shifted right catches an overflow before it can happen: with G
    // the largest n accepted is 8589934591, since one more would not fit once shifted by 30.
    if (!ok || n < 0 || n > (std::numeric_limits<qint64>::max() >> shift))
        return false;
    bytes = n << shift;
    return true;
}

bool readMessage(const QString &path, QByteArray &data)
{
    QFile file;
    bool opened;
    if (path == QLatin1String("-"))
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    const auto fail = [&](const QString &why) {
        printError(QLatin1String("cannot read ") + escaped(path) + QLatin1String(": ") + why);
        return false;
    };
    if (!opened)
        return fail(file.errorString());
    const auto tooLarge = [&] {
        return fail(QLatin1String("larger than the limit of ") + QString::number(limit)
                    + QLatin1String(" bytes (see --max-size)"));
    };
    // A regular file says its size; a pipe or a device such as /dev/zero is
    // read in pieces, and no further than one byte past the limit.
    if (!file.isSequential() && file.size() > limit)
        return tooLarge();
    data.clear();
    constexpr qint64 piece = 1 << 20;
    for (;;) {
        // Asks for one byte more than the limit leaves room for, since only reading that byte
        // shows that an input is too large. With a limit of 10 and 10 bytes held, want is 1:
        // getting 0 means the input fits exactly, getting 1 makes the size 11 and refuses it.
        const qint64 want = qMin(piece, limit - data.size() + 1);
        const qsizetype old = data.size();
        data.resize(old + want);
        const qint64 got = file.read(data.data() + old, want);
        if (got < 0) {
            data.clear();
            return fail(file.errorString());
        }
        // A read may deliver less than was asked for, so the buffer is cut to what came; otherwise
        // filler bytes would count as part of the message.
        data.resize(old + got);
        if (data.size() > limit) {
            data.clear();
            return tooLarge();
        }
        if (got == 0)
            break; // end of input
    }
    data.squeeze();
    // The limit was applied to the bytes as read, before this shortens CRLF pairs.
    data = Quelm::CRLFtoLF(data);
    return true;
}

void writeSource(JsonWriter &json, const Input &input)
{
    json.member("source", input.source);
    json.key("offset");
    // 0 is a real offset, that of a message at the very start of an mbox file, so only negative
    // values become null.
    if (input.offset >= 0)
        json.value(input.offset);
    else
        json.null();
}

void writeMailboxes(JsonWriter &json, const QList<Quelm::Types::Mailbox> &list)
{
    json.beginArray();
    for (const Quelm::Types::Mailbox &m : list) {
        json.beginObject();
        json.member("name", m.name());
        json.member("address", m.addrSpec().asString());
        json.endObject();
    }
    json.endArray();
}

void writeIdentifiers(JsonWriter &json, const QList<QByteArray> &ids)
{
    json.beginArray();
    for (const QByteArray &id : ids)
        json.value(QString::fromLatin1(id));
    json.endArray();
}

void writeDate(JsonWriter &json, const Quelm::Headers::Date *date)
{
    // A missing header and one whose date cannot be read both end as an invalid QDateTime, and so
    // as null.
    const QDateTime dt = date ? date->dateTime() : QDateTime();
    if (dt.isValid())
        json.value(dt.toString(Qt::ISODate));
    else
        json.null();
}

QString dispositionName(const Quelm::Headers::ContentDisposition *cd)
{
    switch (cd ? cd->disposition() : Quelm::Headers::DispositionNone) {
    case Quelm::Headers::DispositionAttachment:
        return QStringLiteral("attachment");
    case Quelm::Headers::DispositionInline:
        return QStringLiteral("inline");
    default:
        return QString();
    }
}

// The value as a reader wants it: address fields in their display form, the
// date in ISO 8601 with its offset, message identifiers without brackets;
// other fields decoded as they stand.
QString displayValue(const Quelm::Headers::Base *h)
{
    using namespace Quelm::Headers;
    auto mailboxList = [](const QList<Quelm::Types::Mailbox> &list) {
        QStringList parts;
        for (const Quelm::Types::Mailbox &m : list)
            parts << m.prettyAddress();
        return parts.join(QLatin1String(", "));
    };
    // h must not be null: every cast would then fail and the last line would call through it.
    if (const auto *l = dynamic_cast<const Generics::MailboxList *>(h))
        return mailboxList(l->mailboxes());
    if (const auto *l = dynamic_cast<const Generics::AddressList *>(h))
        return mailboxList(l->mailboxes());
    if (const auto *m = dynamic_cast<const Generics::SingleMailbox *>(h))
        return m->isEmpty() ? QString() : m->mailbox().prettyAddress();
    if (const auto *d = dynamic_cast<const Date *>(h)) {
        const QDateTime dt = d->dateTime();
        // An unreadable date falls back to the text of the field, so a person still sees what was
        // sent; writeDate gives null in that case.
        return dt.isValid() ? dt.toString(Qt::ISODate) : h->asUnicodeString();
    }
    if (const auto *i = dynamic_cast<const Generics::Ident *>(h)) {
        QStringList ids;
        for (const QByteArray &id : i->identifiers())
            ids << QString::fromLatin1(id);
        return ids.join(QLatin1Char(' '));
    }
    if (const auto *i = dynamic_cast<const Generics::SingleIdent *>(h))
        return QString::fromLatin1(i->identifier());
    return h->asUnicodeString();
}

// The typed value of a header as JSON members: addresses, the date,
// identifiers, or the parts of the MIME headers.
static void typedMembers(JsonWriter &json, const Quelm::Headers::Base *h)
{
    using namespace Quelm::Headers;
    // The branches add members to the object that the caller has open, and a field of any other
    // type adds none. The addresses and ids members are arrays even for fields that hold a single
    // value, so a consumer has one shape to handle; an empty field gives an empty array.
    if (const auto *l = dynamic_cast<const Generics::MailboxList *>(h)) {
        json.key("addresses");
        writeMailboxes(json, l->mailboxes());
    } else if (const auto *l = dynamic_cast<const Generics::AddressList *>(h)) {
        json.key("addresses");
        writeMailboxes(json, l->mailboxes());
    } else if (const auto *m = dynamic_cast<const Generics::SingleMailbox *>(h)) {
        json.key("addresses");
        writeMailboxes(json,
                       m->isEmpty() ? QList<Quelm::Types::Mailbox>()
                                    : QList<Quelm::Types::Mailbox> { m->mailbox() });
    } else if (const auto *d = dynamic_cast<const Date *>(h)) {
        json.key("date");
        writeDate(json, d);
    } else if (const auto *i = dynamic_cast<const Generics::Ident *>(h)) {
        json.key("ids");
        writeIdentifiers(json, i->identifiers());
    } else if (const auto *i = dynamic_cast<const Generics::SingleIdent *>(h)) {
        json.key("ids");
        writeIdentifiers(json,
                         i->identifier().isEmpty() ? QList<QByteArray>()
                                                   : QList<QByteArray> { i->identifier() });
    } else if (const auto *ct = dynamic_cast<const ContentType *>(h)) {
        json.member("mimeType", QString::fromLatin1(ct->mimeType()));
        if (!ct->charset().isEmpty())
            json.member("charset", QString::fromLatin1(ct->charset()));
        if (!ct->name().isEmpty())
            json.member("fileName", ct->name());
        if (!ct->boundary().isEmpty())
            json.member("boundary", QString::fromLatin1(ct->boundary()));
    } else if (const auto *cte = dynamic_cast<const ContentTransferEncoding *>(h)) {
        json.member("encoding", Quelm::nameForEncoding(cte->encoding()));
    } else if (const auto *cd = dynamic_cast<const ContentDisposition *>(h)) {
        if (const QString name = dispositionName(cd); !name.isEmpty())
            json.member("disposition", name);
        if (!cd->filename().isEmpty())
            json.member("fileName", cd->filename());
    }
}

namespace {

Output headersOf(const Input &input, bool json)
{
    Output out;
    // The conversion runs only when there is a CR; otherwise data shares the input's bytes without
    // a copy.
    QByteArray data = input.data.contains('\r') ? Quelm::CRLFtoLF(input.data) : input.data;
    QByteArray head, body;
    Quelm::HeaderParsing::extractHeaderAndBody(data, head, body);
    // A view into head, which parseNextHeader moves past each field it returns; head must stay
    // alive and unchanged while the loops run.
    QByteArrayView rest(head);
    if (json) {
        JsonWriter w;
        w.beginObject();
        writeSource(w, input);
        w.key("headers").beginArray();
        while (auto header = Quelm::HeaderParsing::parseNextHeader(rest)) {
            w.beginObject();
            w.member("name", QString::fromLatin1(header->type()));
            w.member("value", displayValue(header.get()));
            typedMembers(w, header.get());
            w.endObject();
        }
        w.endArray().endObject();
        out.out = w.data() + '\n';
        return out;
    }
    if (input.labelled)
        out.line(QLatin1String("==> ") + escaped(input.label()) + QLatin1String(" <=="));
    // Both the name and the value come from the message, so both are escaped before they are
    // printed.
    while (auto header = Quelm::HeaderParsing::parseNextHeader(rest))
        out.line(escaped(QString::fromLatin1(header->type())) + QLatin1String(": ")
                 + escaped(displayValue(header.get())));
    if (input.labelled)
        out.out += '\n';
    return out;
}

} // namespace

int headersCommand(const QStringList &arguments)
{
    BatchOptions options;
    QStringList inputs;
    if (!parseBatchArguments("headers", arguments, true, options, inputs))
        return 2;
    // Capturing options by reference works because runBatch hands back the final status only when
    // the work is done, while options is still alive.
    return runBatch(options, inputs,
                    [&options](const Input &input) { return headersOf(input, options.json); });
}

} // namespace QuelmTool
