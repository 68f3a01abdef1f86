#ifndef QUELM_TOOL_COMMANDS_H
#define QUELM_TOOL_COMMANDS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace QuelmTool {

struct Command
{
    const char *name;
    int minArguments;
    int maxArguments; // -1: no limit
    int (*run)(const QStringList &arguments);
};

const QList<Command> &commands();

// Reads a message file ("-" is standard input) with its line ends turned into
// LF; on failure prints one line to standard error and returns false.
bool readMessage(const QString &path, QByteArray &data);

int headersCommand(const QStringList &arguments);
int treeCommand(const QStringList &arguments);
int catCommand(const QStringList &arguments);
int extractCommand(const QStringList &arguments);
int checkCommand(const QStringList &arguments);
int mdnCommand(const QStringList &arguments);

// A file name from a message made safe to create inside a directory: no path
// separators, control characters or leading dots; empty when nothing is left.
QString safeFileName(const QString &untrusted);

} // namespace QuelmTool

#endif // QUELM_TOOL_COMMANDS_H
