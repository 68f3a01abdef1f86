// quelm: inspects mail messages and news articles from the command line.
#include "commands.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

static const char usage[]
    = "Usage: quelm COMMAND [ARGUMENTS]\n"
      "\n"
      "Reads a message (FILE, or - for standard input; CR LF line ends are accepted)\n"
      "and shows what Quelm makes of it.\n"
      "\n"
      "Commands:\n"
      "  headers FILE     print each header field of the message's head in order:\n"
      "                   its name and its decoded value, one field per line\n"
      "  tree FILE        first whether the message is signed, encrypted, has\n"
      "                   attachments or an invitation; then one line per part,\n"
      "                   indented by depth: its content index (1.2 is the second\n"
      "                   part of the first part), MIME type, charset, transfer\n"
      "                   encoding, disposition, file name, decoded size, the Subject\n"
      "                   and From of an enclosed message; the attachments (what\n"
      "                   extract writes) and the main body part are marked\n"
      "  cat [--text] FILE INDEX\n"
      "                   write the decoded body of the part at the content INDEX\n"
      "                   (\"root\" for the message itself); --text: its decoded text\n"
      "                   as UTF-8\n"
      "  extract FILE DIR write every attachment into DIR (an enclosed message whole),\n"
      "                   under a safe name, never replacing an existing file\n"
      "  check FILE...    parse, write back and parse again; report per message\n"
      "                   whether the tree and its decoded bodies stay the same\n"
      "  mdn [--disposition TYPE] [--recipient ADDRESS] [--automatic] FILE\n"
      "                   write the disposition notification (multipart/report) that\n"
      "                   answers the message's read-receipt request; TYPE is one of\n"
      "                   displayed (the default), deleted, dispatched, processed,\n"
      "                   denied, failed; ADDRESS defaults to the first To address\n"
      "  --help           show this text\n"
      "\n"
      "Options:\n"
      "  --max-size BYTES refuse an input larger than BYTES (a number, or one ending\n"
      "                   in K, M or G; default 1G); it may stand anywhere before FILE\n"
      "\n"
      "Exit status: 0 on success; 1 when a check fails or extract could not write\n"
      "a file (the others are written); 2 on a usage error, an unreadable file or\n"
      "one over the size limit.\n";

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --max-size BYTES or --max-size=BYTES, wherever it stands.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString value;
        if (a == QLatin1String("--max-size")) {
            if (i + 1 == args.size()) {
                std::fputs("quelm: --max-size needs a byte count\n", stderr);
                return 2;
            }
            value = args.takeAt(i + 1);
        } else if (a.startsWith(QLatin1String("--max-size="))) {
            value = a.mid(11);
        } else {
            continue;
        }
        qint64 bytes = 0;
        if (!QuelmTool::parseSize(value, bytes)) {
            QuelmTool::printError(QLatin1String("not a byte count: ") + QuelmTool::escaped(value));
            return 2;
        }
        QuelmTool::setInputLimit(bytes);
        args.removeAt(i--);
    }
    if (args.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString command = args.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    const QStringList rest = args.mid(1);
    for (const QuelmTool::Command &c : QuelmTool::commands()) {
        if (command == QLatin1String(c.name)) {
            if (rest.size() < c.minArguments
                || (c.maxArguments >= 0 && rest.size() > c.maxArguments)) {
                std::fprintf(stderr, "quelm: wrong number of arguments for %s; see quelm --help\n",
                             c.name);
                return 2;
            }
            return c.run(rest);
        }
    }
    QuelmTool::printError(QLatin1String("unknown command ") + QuelmTool::escaped(command)
                          + QLatin1String("; see quelm --help"));
    return 2;
}
