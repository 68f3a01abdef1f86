#include "commands.h"

#include <quelm.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    if (!opened) {
        std::fprintf(stderr, "quelm: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "quelm: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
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

static void printLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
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
        printLine(QString::fromLatin1(header->type()) + QLatin1String(": ")
                  + displayValue(header.get()));
    return 0;
}

} // namespace QuelmTool
