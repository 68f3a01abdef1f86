// quelm: inspects mail messages and news articles from the command line.
#include "commands.h"

#include <quelm.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Printed with fputs, so a percent sign in it needs no doubling. It describes behaviour that the
// commands implement, such as the "! KIND at OFFSET" lines of treeOf(), the "tolerated in INDEX:"
// lines of checkCommand() and the JSON member order, which follows the order of the JsonWriter
// calls. A change on one side has to be carried over to the other.
static const char usage[]
    = "Usage: quelm COMMAND [OPTIONS] [ARGUMENTS]\n"
      "       quelm --version | --help\n"
      "\n"
      "Reads messages and shows what Quelm makes of them. An INPUT is a message\n"
      "file, - for standard input, a directory (walked recursively in name order;\n"
      "a Maildir gives the messages of cur/ and new/; hidden files are skipped),\n"
      "or an mbox file (recognised by a first line that begins with \"From \"),\n"
      "which gives each of its messages. CR LF line ends are accepted.\n"
      "With several messages, plain output heads each with ==> SOURCE <==, where\n"
      "SOURCE is the path, with @OFFSET (the byte position of the message's From\n"
      "line) for a message of an mbox file.\n"
      "\n"
      "Commands:\n"
      "  headers [--json] INPUT...\n"
      "                   print each header field of the head in order: its name\n"
      "                   and its decoded value, one field per line\n"
      "  tree [--json] INPUT...\n"
      "                   first whether the message is signed, encrypted, has\n"
      "                   attachments or an invitation; then one line per part,\n"
      "                   indented by depth: its content index (1.2 is the second\n"
      "                   part of the first part), MIME type, charset, transfer\n"
      "                   encoding, disposition, file name, decoded size, the Subject\n"
      "                   and From of an enclosed message; the attachments (what\n"
      "                   extract writes) and the main body part are marked; under\n"
      "                   a part, \"! KIND at OFFSET\" for what its parse tolerated\n"
      "  check INPUT...   parse, write back and parse again; report per message\n"
      "                   whether the tree and its decoded bodies stay the same,\n"
      "                   then one \"tolerated in INDEX:\" line per defect read\n"
      "  index INPUT...   one JSON line per message (below), for search indexes and\n"
      "                   map jobs; here - reads the INPUTs from standard input, one\n"
      "                   path per line\n"
      "  cat [--text] FILE INDEX\n"
      "                   write the decoded body of the part at the content INDEX\n"
      "                   (\"root\" for the message itself); --text: its decoded text\n"
      "                   as UTF-8\n"
      "  extract FILE DIR write every attachment into DIR (an enclosed message whole),\n"
      "                   under a safe name, never replacing an existing file\n"
      "  mdn [--disposition TYPE] [--recipient ADDRESS] [--automatic] FILE\n"
      "                   write the disposition notification (multipart/report) that\n"
      "                   answers the message's read-receipt request; TYPE is one of\n"
      "                   displayed (the default), deleted, dispatched, processed,\n"
      "                   denied, failed; ADDRESS defaults to the first To address\n"
      "\n"
      "Options:\n"
      "  --max-size BYTES refuse an input larger than BYTES (a number, or one ending\n"
      "                   in K, M or G; default 1G); it may stand anywhere; in an\n"
      "                   mbox file it applies to each message, and the others are\n"
      "                   still read\n"
      "Options of headers, tree, check and index:\n"
      "  -j N, --jobs N   parse on N threads (1 to 256); output stays in input order\n"
      "  --mbox MODE      how quoted \">From \" lines of mbox files are read back:\n"
      "                   mboxrd (the default: one '>' goes from \">From \",\n"
      "                   \">>From \", ...), mboxo (only \">From \" loses its '>'), or\n"
      "                   raw (lines as they stand)\n"
      "  --json           (headers, tree) one JSON object per message and line\n"
      "On a terminal, runs longer than a second show their progress on standard\n"
      "error.\n"
      "\n"
      "JSON output: one object per message on one line, UTF-8, members in this\n"
      "order. Every object begins with \"source\" (the path, \"-\" for standard\n"
      "input) and \"offset\" (the byte position in an mbox file, else null).\n"
      "Mailboxes are {\"name\", \"address\"} objects (name \"\" when there is none);\n"
      "identifiers are written without angle brackets; dates are ISO 8601 with\n"
      "their offset, null when unreadable.\n"
      "  headers: \"headers\": [{\"name\", \"value\" (as in plain output), and by field:\n"
      "           \"addresses\" (address fields), \"date\" (Date), \"ids\" (Message-ID,\n"
      "           References, In-Reply-To, Content-ID), \"mimeType\", \"charset\",\n"
      "           \"fileName\", \"boundary\" (Content-Type), \"encoding\"\n"
      "           (Content-Transfer-Encoding), \"disposition\", \"fileName\"\n"
      "           (Content-Disposition)}]\n"
      "  tree:    \"signed\", \"encrypted\", \"hasAttachment\", \"invitation\" (booleans),\n"
      "           \"parts\": [{\"index\" (\"root\" or a content index such as \"1.2\"),\n"
      "           \"depth\", \"type\", \"charset\"*, \"encoding\"*, \"disposition\"*\n"
      "           (\"attachment\" or \"inline\"), \"fileName\"*, \"size\"* (decoded bytes,\n"
      "           leaves only), \"subject\"* and \"from\"* (enclosed messages),\n"
      "           \"attachment\", \"mainBody\" (booleans)}] (* only when present)\n"
      "  index:   \"date\", \"from\", \"to\", \"cc\" (mailbox lists), \"subject\" (null when\n"
      "           absent), \"messageId\" (null when absent), \"inReplyTo\",\n"
      "           \"references\" (identifier lists), \"attachments\": [{\"name\" (null\n"
      "           when none), \"type\", \"size\" (decoded bytes)}], \"signed\",\n"
      "           \"encrypted\", \"invitation\" (booleans)\n"
      "Errors go to standard error only, one line each: \"quelm: SOURCE: not a\n"
      "message\", \"quelm: cannot read PATH: REASON\", ...\n"
      "\n"
      "Exit status: 0 on success; 1 when a check fails, an input is not a message\n"
      "(its head has no header field at all) or extract could not write a file\n"
      "(the others are written); 2 on a usage error, an unreadable input or one\n"
      "over the size limit. With several inputs the highest status counts; every\n"
      "input is still handled.\n";

// Takes --max-size out of the arguments first, then reads what is left as a command name and that
// command's own arguments. So the option may stand before or after the command, and a bad size
// ends the run with 2 even when --help is given too. What the command's run function returns
// becomes the exit status.
int main(int argc, char **argv)
{
    // Must exist before arguments() is called, which gives the command line as QStrings; mid(1)
    // drops the program name.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --max-size BYTES or --max-size=BYTES, wherever it stands.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString value;
        // In this form the next argument is the value, whatever it looks like: "--max-size --json"
        // hands "--json" to parseSize().
        if (a == QLatin1String("--max-size")) {
            if (i + 1 == args.size()) {
                std::fputs("quelm: --max-size needs a byte count\n", stderr);
                return 2;
            }
            // Removing the value here leaves just the option at i, as in the form with "=", so one
            // removeAt() below serves both.
            value = args.takeAt(i + 1);
        } else if (a.startsWith(QLatin1String("--max-size="))) {
            // 11 is the length of "--max-size=". With nothing after the equals sign, an empty
            // value goes to parseSize().
            value = a.mid(11);
        } else {
            continue;
        }
        qint64 bytes = 0;
        if (!QuelmTool::parseSize(value, bytes)) {
            QuelmTool::printError(QLatin1String("not a byte count: ") + QuelmTool::escaped(value));
            return 2;
        }
        // The limit is not passed to the commands as an argument, so it has to be set before one
        // of them runs and reads input.
        QuelmTool::setInputLimit(bytes);
        // Stepping back makes the loop visit the argument that moves into this place. With "tree
        // --max-size 5M a.eml", i is 1: "5M" is already gone, the option goes now, i drops to 0,
        // and the next round looks at "a.eml", again at 1.
        args.removeAt(i--);
    }
    // Also reached by "quelm --max-size 1M" with no command. As a mistake in the call, this sends
    // the usage to standard error with status 2; --help sends the same text to standard output
    // with 0.
    if (args.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // A reference into args, so args must not be changed from here on.
    const QString &command = args.first();
    // Recognised only in the place of the command: in "quelm tree --help" the option is left to
    // the tree command.
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        // The first version is a macro, fixed when the tool is compiled; the second is what the
        // library answers when called.
        std::printf("quelm %s (library %s)\n", QUELM_VERSION_STRING, Quelm::version());
        return 0;
    }
    // --max-size and its value are gone by now, so they do not count towards the limits below. The
    // command's own options do: "cat --text m.eml 1.2" counts as three.
    const QStringList rest = args.mid(1);
    for (const QuelmTool::Command &c : QuelmTool::commands()) {
        if (command == QLatin1String(c.name)) {
            // A negative maxArguments means no upper limit. The check has to come before run():
            // extractCommand(), for one, reads arguments.at(0) and at(1) without looking at the
            // count itself.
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
