// Commands over many messages: the inputs they take (files, directories,
// Maildirs, mbox files, standard input), parsing on several threads, and
// output in input order.
#ifndef QUELM_TOOL_BATCH_H
#define QUELM_TOOL_BATCH_H

#include <quelm.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace QuelmTool {

// One message to handle, or an input that could not be read.
struct Input
{
    QString source; // the path; "-" for standard input
    qint64 offset = -1; // where the message begins in an mbox file; -1 otherwise
    QByteArray data; // the message as read, line ends as they are
    QString error; // why the input could not be read, escaped; empty when it was
    bool labelled = false; // one of several messages: outputs name it

    // The source, with "@offset" for a message of an mbox file.
    QString label() const;
};

// What handling one input printed, and its exit status.
struct Output
{
    QByteArray out; // for standard output
    QByteArray err; // for standard error
    int status = 0;

    // Appends line and a line end to out.
    void line(const QString &line);
    // Appends "quelm: " line and a line end to err and raises the status.
    void error(const QString &line, int status);
};

struct BatchOptions
{
    bool json = false;
    int jobs = 1;
    qint64 maxSize = -1; // per message; the tool's --max-size
    Quelm::MboxReader::Quoting quoting = Quelm::MboxReader::MboxRd;
    bool pathsFromStdin = false; // "-" names a list of paths, not a message
};

// Splits arguments into options and inputs; prints the problem and returns
// false on a usage error. allowJson: the command takes --json.
bool parseBatchArguments(const char *command, const QStringList &arguments, bool allowJson,
                         BatchOptions &options, QStringList &inputs);

// Runs work over every message of the inputs, on options.jobs threads, and
// prints the outputs in input order. Inputs that are no message (not one
// header field) are reported without calling work. Returns the highest exit
// status.
int runBatch(const BatchOptions &options, const QStringList &inputs,
             const std::function<Output(const Input &)> &work);

// The message in its parsed form, line ends made LF.
void parseInput(const Input &input, Quelm::Message &message);

} // namespace QuelmTool

#endif // QUELM_TOOL_BATCH_H
