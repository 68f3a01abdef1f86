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
        { "check", 1, -1, checkCommand },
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
                  + header->asUnicodeString());
    return 0;
}

} // namespace QuelmTool
