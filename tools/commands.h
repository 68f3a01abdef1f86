#ifndef QUELM_TOOL_COMMANDS_H
#define QUELM_TOOL_COMMANDS_H

#include "batch.h"
#include "json.h"

#include <QByteArray>
#include <QHash>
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

// Input larger than the limit is refused before it is read whole.
constexpr qint64 DefaultInputLimit = qint64(1) << 30;
void setInputLimit(qint64 bytes);
qint64 inputLimit();
// A byte count such as 4096, 64K, 100M or 1G (binary multiples); false when
// the text is none.
bool parseSize(const QString &text, qint64 &bytes);

// Reads a message file ("-" is standard input) with its line ends turned into
// LF; on failure, an input over the limit included, prints one line to
// standard error and returns false.
bool readMessage(const QString &path, QByteArray &data);

// Text from a message or the command line made safe to print: control and
// format characters as escapes (\x1b, \r, \u202e), a backslash doubled, and
// with quoted set a double quote escaped, so that a value printed between
// quotes ends where the tool ends it.
QString escaped(QStringView text, bool quoted = false);
// One line of UTF-8 on standard output; the caller escapes what it holds.
void printLine(const QString &line);
// "quelm: " and the line on standard error; the caller escapes what it holds.
void printError(const QString &line);
// JSON pieces shared by the commands: the "source" and "offset" members, a
// list of mailboxes as {"name","address"} objects, identifiers without
// brackets, a date in ISO 8601 (null when unreadable).
void writeSource(JsonWriter &json, const Input &input);
void writeMailboxes(JsonWriter &json, const QList<Quelm::Types::Mailbox> &list);
void writeIdentifiers(JsonWriter &json, const QList<QByteArray> &ids);
void writeDate(JsonWriter &json, const Quelm::Headers::Date *date);
// "attachment", "inline", or empty for none.
QString dispositionName(const Quelm::Headers::ContentDisposition *cd);
// A header's value as a reader wants it: addresses in display form, the
// date in ISO 8601, identifiers without brackets, other fields decoded.
QString displayValue(const Quelm::Headers::Base *h);

int headersCommand(const QStringList &arguments);
int treeCommand(const QStringList &arguments);
int catCommand(const QStringList &arguments);
int extractCommand(const QStringList &arguments);
int checkCommand(const QStringList &arguments);
int mdnCommand(const QStringList &arguments);
int indexCommand(const QStringList &arguments);

// The file name a part carries: Content-Disposition filename, else
// Content-Type name.
QString fileNameOf(const Quelm::Content *c);
// The MIME type of a part; text/plain when it has none.
QString mimeTypeOf(const Quelm::Content *c);

// Quelm::safeFileName(): a name from a message made safe to create inside a
// directory, at most MaxFileNameBytes of UTF-8.
constexpr qsizetype MaxFileNameBytes = Quelm::MaxSafeFileNameBytes;
QString safeFileName(const QString &untrusted);

// Creates files in one directory under names that exist in none of them yet,
// never replacing or writing through an existing file: "name", then
// "name-1.ext", "name-2.ext", ... with one counter per name, so that n files
// of one name cost n opens, not n * n / 2.
class FileWriter
{
public:
    explicit FileWriter(const QString &dir);
    // Writes data under name (or a numbered form of it) and gives the path
    // written; on failure prints one line to standard error and returns false.
    bool write(const QString &name, const QByteArray &data, QString &written);

private:
    QString m_prefix; // the directory and a separator
    QHash<QString, int> m_next; // per name, the next number to try
};

} // namespace QuelmTool

#endif // QUELM_TOOL_COMMANDS_H
