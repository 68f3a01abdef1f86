#include "commands.h"

#include <quelm.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace QuelmTool {

const QList<Command> &commands()
{
    static const QList<Command> list = {
        { "headers", 1, 1, headersCommand }, { "tree", 1, 1, treeCommand },
        { "cat", 2, 3, catCommand },         { "extract", 2, 2, extractCommand },
        { "check", 1, -1, checkCommand },    { "mdn", 1, 6, mdnCommand },
    };
    return list;
}

namespace {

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
        const qint64 want = qMin(piece, limit - data.size() + 1);
        const qsizetype old = data.size();
        data.resize(old + want);
        const qint64 got = file.read(data.data() + old, want);
        if (got < 0) {
            data.clear();
            return fail(file.errorString());
        }
        data.resize(old + got);
        if (data.size() > limit) {
            data.clear();
            return tooLarge();
        }
        if (got == 0)
            break; // end of input
    }
    data.squeeze();
    data = Quelm::CRLFtoLF(data);
    return true;
}

// The value as a reader wants it: address fields in their display form, the
// date in ISO 8601 with its offset, message identifiers without brackets;
// other fields decoded as they stand.
static QString displayValue(const Quelm::Headers::Base *h)
{
    using namespace Quelm::Headers;
    auto mailboxList = [](const QList<Quelm::Types::Mailbox> &list) {
        QStringList parts;
        for (const Quelm::Types::Mailbox &m : list)
            parts << m.prettyAddress();
        return parts.join(QLatin1String(", "));
    };
    if (const auto *l = dynamic_cast<const Generics::MailboxList *>(h))
        return mailboxList(l->mailboxes());
    if (const auto *l = dynamic_cast<const Generics::AddressList *>(h))
        return mailboxList(l->mailboxes());
    if (const auto *m = dynamic_cast<const Generics::SingleMailbox *>(h))
        return m->isEmpty() ? QString() : m->mailbox().prettyAddress();
    if (const auto *d = dynamic_cast<const Date *>(h)) {
        const QDateTime dt = d->dateTime();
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

int headersCommand(const QStringList &arguments)
{
    QByteArray data;
    if (!readMessage(arguments.first(), data))
        return 2;
    QByteArray head, body;
    Quelm::HeaderParsing::extractHeaderAndBody(data, head, body);
    QByteArrayView rest(head);
    while (auto header = Quelm::HeaderParsing::parseNextHeader(rest))
        printLine(escaped(QString::fromLatin1(header->type())) + QLatin1String(": ")
                  + escaped(displayValue(header.get())));
    return 0;
}

} // namespace QuelmTool
