// The commands that parse a whole message: tree, cat, extract, check.
#include "commands.h"

#include <quelm.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstdio>

namespace QuelmTool {

namespace {

struct Node
{
    Quelm::Content *content;
    int depth;
    QString position; // the content index as text, "root" for the root
};

// A defect as "kind at offset", with the field name or boundary it names.
QString describeDefect(const Quelm::ContentDefect &d)
{
    QString s = QString::fromLatin1(Quelm::ContentDefect::kindName(d.kind)) + QLatin1String(" at ")
        + QString::number(d.offset);
    if (!d.detail.isEmpty())
        s += QLatin1String(" (") + escaped(QString::fromLatin1(d.detail), true) + QLatin1Char(')');
    return s;
}

// Every node of the tree in document order.
QList<Node> walk(Quelm::Content *root)
{
    QList<Node> nodes;
    Quelm::ContentWalker walker(root);
    while (Quelm::Content *c = walker.next()) {
        const int depth = walker.depth();
        nodes.append({ c, depth, depth ? walker.index().toString() : QStringLiteral("root") });
    }
    return nodes;
}

bool parseMessage(const QString &path, Quelm::Message &message)
{
    QByteArray data;
    if (!readMessage(path, data))
        return false;
    message.setContent(data);
    message.parse();
    return true;
}

// "root" and the empty text name the root; anything else must be a valid index.
bool parsePosition(const QString &text, Quelm::ContentIndex &index)
{
    if (text.isEmpty() || text == QLatin1String("root")) {
        index = Quelm::ContentIndex();
        return true;
    }
    index = Quelm::ContentIndex(text);
    return index.isValid();
}

} // namespace

// The file name a part carries: Content-Disposition filename, else
// Content-Type name.
QString fileNameOf(const Quelm::Content *c)
{
    return c->fileName();
}

QString mimeTypeOf(const Quelm::Content *c)
{
    const auto *ct = c->contentType();
    return ct && !ct->isEmpty() ? QString::fromLatin1(ct->mimeType())
                                : QStringLiteral("text/plain");
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// The enclosed message a message/rfc822 node presents as its sub-content.
const Quelm::Message *enclosedMessage(const Quelm::Content *c)
{
    const Quelm::Content *parent = c->parent();
    return parent && parent->bodyAsMessage().data() == c ? static_cast<const Quelm::Message *>(c)
                                                         : nullptr;
}

namespace {

// The parts a reader lists as attachments: those of the message and of each
// enclosed message, one walk each. Asking isAttachment() node by node would
// search for the message's text part once per node.
QSet<const Quelm::Content *> attachedParts(Quelm::Message &message, const QList<Node> &nodes)
{
    QSet<const Quelm::Content *> attached;
    for (const Node &n : nodes) {
        if (n.content == &message || enclosedMessage(n.content)) {
            const QList<Quelm::Content *> listed = n.content->attachments();
            attached.unite(QSet<const Quelm::Content *>(listed.cbegin(), listed.cend()));
        }
    }
    return attached;
}

QByteArray charsetOf(const Quelm::Content *c)
{
    const auto *ct = c->contentType();
    return ct && ct->isText() && !ct->isMultipart() ? ct->charset() : QByteArray();
}

Output treeOf(const Input &input, bool json)
{
    Output out;
    Quelm::Message message;
    parseInput(input, message);
    const Quelm::Content *mainBody = message.mainBodyPart();
    const QList<Node> nodes = walk(&message);
    const QSet<const Quelm::Content *> attached = attachedParts(message, nodes);
    const bool isSigned = Quelm::isSigned(&message);
    const bool isEncrypted = Quelm::isEncrypted(&message);
    const bool hasAttachment = Quelm::hasAttachment(&message);
    const bool hasInvitation = Quelm::hasInvitation(&message);

    if (json) {
        JsonWriter w;
        w.beginObject();
        writeSource(w, input);
        w.member("signed", isSigned).member("encrypted", isEncrypted);
        w.member("hasAttachment", hasAttachment).member("invitation", hasInvitation);
        w.key("parts").beginArray();
        for (const Node &n : nodes) {
            const Quelm::Content *c = n.content;
            w.beginObject();
            w.member("index", n.position).member("depth", qint64(n.depth));
            w.member("type", mimeTypeOf(c));
            if (const QByteArray charset = charsetOf(c); !charset.isEmpty())
                w.member("charset", QString::fromLatin1(charset));
            if (const auto *cte = c->contentTransferEncoding())
                w.member("encoding", Quelm::nameForEncoding(cte->encoding()));
            if (const QString d = dispositionName(c->contentDisposition()); !d.isEmpty())
                w.member("disposition", d);
            if (const QString name = fileNameOf(c); !name.isEmpty())
                w.member("fileName", name);
            if (c->contents().isEmpty())
                w.member("size", qint64(c->decodedContent().size()));
            if (const Quelm::Message *enclosed = enclosedMessage(c)) {
                w.key("subject");
                if (const auto *subject = enclosed->subject())
                    w.value(subject->asUnicodeString());
                else
                    w.null();
                w.key("from");
                writeMailboxes(w,
                               enclosed->from() ? enclosed->from()->mailboxes()
                                                : QList<Quelm::Types::Mailbox>());
            }
            w.member("attachment", attached.contains(c)).member("mainBody", c == mainBody);
            if (const QList<Quelm::ContentDefect> defects = c->defects(); !defects.isEmpty()) {
                w.key("defects").beginArray();
                for (const Quelm::ContentDefect &d : defects) {
                    w.beginObject();
                    w.member("kind", QString::fromLatin1(Quelm::ContentDefect::kindName(d.kind)));
                    w.member("offset", qint64(d.offset));
                    if (!d.detail.isEmpty())
                        w.member("detail", QString::fromLatin1(d.detail));
                    w.endObject();
                }
                w.endArray();
            }
            w.endObject();
        }
        w.endArray().endObject();
        out.out = w.data() + '\n';
        return out;
    }

    if (input.labelled)
        out.line(QLatin1String("==> ") + escaped(input.label()) + QLatin1String(" <=="));
    out.line(QLatin1String("signed: ") + yesNo(isSigned) + QLatin1String(", encrypted: ")
             + yesNo(isEncrypted) + QLatin1String(", attachments: ") + yesNo(hasAttachment)
             + QLatin1String(", invitation: ") + yesNo(hasInvitation));
    for (const Node &n : nodes) {
        const Quelm::Content *c = n.content;
        QString line = QString(qsizetype(n.depth) * 2, QLatin1Char(' ')) + n.position
            + QLatin1Char(' ') + escaped(mimeTypeOf(c));
        if (const auto *ct = c->contentType(); ct && ct->isText() && !ct->isMultipart())
            line += QLatin1String(" charset=") + escaped(QString::fromLatin1(ct->charset()));
        if (const auto *cte = c->contentTransferEncoding())
            line += QLatin1String(" encoding=") + Quelm::nameForEncoding(cte->encoding());
        if (const QString d = dispositionName(c->contentDisposition()); !d.isEmpty())
            line += QLatin1String(" disposition=") + d;
        const QString name = fileNameOf(c);
        if (!name.isEmpty())
            line += QLatin1String(" filename=\"") + escaped(name, true) + QLatin1Char('"');
        if (c->contents().isEmpty())
            line += QLatin1String(" size=") + QString::number(c->decodedContent().size());
        if (const Quelm::Message *enclosed = enclosedMessage(c)) {
            const auto *subject = enclosed->subject();
            const auto *from = enclosed->from();
            line += QLatin1String(" subject=\"")
                + escaped(subject ? subject->asUnicodeString() : QString(), true)
                + QLatin1String("\" from=\"")
                + escaped(from ? from->asUnicodeString() : QString(), true) + QLatin1Char('"');
        }
        if (attached.contains(c))
            line += QLatin1String(" [attachment]");
        if (c == mainBody)
            line += QLatin1String(" [main body]");
        out.line(line);
        // What parsing tolerated here, under the node.
        for (const Quelm::ContentDefect &d : c->defects())
            out.line(QString(qsizetype(n.depth) * 2 + 2, QLatin1Char(' ')) + QLatin1String("! ")
                     + describeDefect(d));
    }
    if (input.labelled)
        out.out += '\n';
    return out;
}

} // namespace

int treeCommand(const QStringList &arguments)
{
    BatchOptions options;
    QStringList inputs;
    if (!parseBatchArguments("tree", arguments, true, options, inputs))
        return 2;
    return runBatch(options, inputs,
                    [&options](const Input &input) { return treeOf(input, options.json); });
}

int catCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const bool text = args.removeAll(QStringLiteral("--text")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "quelm: usage: quelm cat [--text] FILE INDEX\n");
        return 2;
    }
    Quelm::ContentIndex index;
    if (!parsePosition(args.at(1), index)) {
        printError(QLatin1String("not a position: ") + escaped(args.at(1)));
        return 2;
    }
    Quelm::Message message;
    if (!parseMessage(args.first(), message))
        return 2;
    Quelm::Content *part = message.content(index);
    if (!part) {
        printError(QLatin1String("no part at ") + escaped(args.at(1)));
        return 2;
    }
    QByteArray out;
    if (text) {
        const QString decoded = part->decodedText();
        if (decoded.isNull()) {
            printError(QLatin1String("part ") + escaped(args.at(1))
                       + QLatin1String(" is not text"));
            return 2;
        }
        out = decoded.toUtf8();
    } else {
        out = part->decodedContent();
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

namespace {

// What an attachment holds: an enclosed message in its wire form, any other
// part its decoded body.
QByteArray attachmentData(Quelm::Content *c)
{
    if (const QSharedPointer<Quelm::Message> enclosed = c->bodyAsMessage())
        return enclosed->encodedContent();
    return c->decodedContent();
}

} // namespace

int extractCommand(const QStringList &arguments)
{
    Quelm::Message message;
    if (!parseMessage(arguments.at(0), message))
        return 2;
    QString dir = arguments.at(1);
    if (dir.startsWith(QLatin1Char(':')))
        dir.prepend(QLatin1String("./")); // a plain path, not a Qt resource
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) {
        printError(QLatin1String("cannot create directory ") + escaped(arguments.at(1)));
        return 2;
    }
    const QList<Quelm::Content *> attachments = message.attachments();
    QHash<const Quelm::Content *, QString> positions;
    for (const Node &n : walk(&message))
        positions.insert(n.content, n.position);
    // A file that cannot be written is reported and the others still are.
    FileWriter writer(dir);
    int status = 0;
    for (Quelm::Content *c : attachments) {
        const QString position = positions.value(c);
        QString name = safeFileName(fileNameOf(c));
        if (name.isEmpty())
            name = QLatin1String("part-") + position
                + (c->bodyIsMessage() ? QLatin1String(".eml") : QLatin1String(""));
        QString written;
        if (!writer.write(name, attachmentData(c), written)) {
            status = 1;
            continue;
        }
        printLine(QLatin1String("part ") + position + QLatin1String(" -> ") + escaped(written));
    }
    if (attachments.isEmpty())
        printLine(QStringLiteral("no attachments"));
    return status;
}

namespace {

// What a round trip must keep: per node its position, the Content-Type in
// wire form (MIME type and parameters), and for leaves the decoded body.
QList<QByteArray> signature(Quelm::Content *root)
{
    QList<QByteArray> sig;
    for (const Node &n : walk(root)) {
        Quelm::Content *c = n.content;
        QByteArray entry = n.position.toLatin1() + ' ';
        if (const auto *ct = c->contentType())
            entry += ct->mimeType();
        // A disposition that could not be read is none: it is not written.
        if (const auto *cd = c->contentDisposition();
            cd && cd->disposition() != Quelm::Headers::DispositionNone)
            entry += " disposition=" + QByteArray::number(int(cd->disposition()));
        entry += " name=" + fileNameOf(c).toUtf8();
        if (c->contents().isEmpty())
            entry += '\n' + c->decodedContent();
        sig.append(entry);
    }
    return sig;
}

// The header fields of a node as "name: value", unfolded, and a CR in it
// taken as the space it is written as.
QList<QByteArray> fieldsOf(const Quelm::Content *c)
{
    QList<QByteArray> fields;
    const QByteArray head = c->head();
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = head.indexOf('\n', start);
        while (end >= 0 && end + 1 < head.size() && (head[end + 1] == ' ' || head[end + 1] == '\t'))
            end = head.indexOf('\n', end + 1);
        if (end < 0)
            end = head.size();
        QByteArray field = head.mid(start, end - start);
        field.replace('\r', ' ');
        field.replace('\n', ""); // unfolding takes out the line breaks
        field = field.trimmed();
        if (!field.isEmpty())
            fields.append(field);
        start = end + 1;
    }
    return fields;
}

// Empty when the round trip holds, else why not: the tree read from what is
// written is the tree first read (types, dispositions, file names, decoded
// leaves, header fields), and writing it again gives the same bytes.
QString roundTripProblem(const QByteArray &data)
{
    Quelm::Message first;
    first.setContent(data);
    first.parse();
    const QList<QByteArray> before = signature(&first);
    first.assemble();
    const QByteArray written = first.encodedContent();

    Quelm::Message second;
    second.setContent(written);
    second.parse();
    const QList<QByteArray> after = signature(&second);
    if (before.size() != after.size())
        return QStringLiteral("%1 nodes become %2").arg(before.size()).arg(after.size());
    const QList<Node> firstNodes = walk(&first);
    const QList<Node> secondNodes = walk(&second);
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QByteArray pos = before.at(i).left(before.at(i).indexOf(' '));
        const QString node = QLatin1String("node ")
            + QString::fromLatin1(pos.isEmpty() ? QByteArray("root") : pos);
        if (before.at(i) != after.at(i))
            return node + QLatin1String(" differs");
        // Every header field is there again, in order, with its value.
        if (fieldsOf(firstNodes.at(i).content) != fieldsOf(secondNodes.at(i).content))
            return node + QLatin1String(": header fields differ");
    }
    second.assemble();
    if (second.encodedContent() != written)
        return QStringLiteral("written again, the bytes differ");

    // Frozen, a message with a blank line after its head is written back as
    // read, with the line ends it came with.
    const bool crlf = data.contains("\r\n");
    const bool allCrlf = crlf && data.count('\n') == data.count("\r\n");
    if (data.startsWith('\n') || data.contains(allCrlf ? "\r\n\r\n" : "\n\n")) {
        Quelm::Content frozen;
        frozen.setFrozen(true);
        frozen.setContent(data);
        frozen.parse();
        frozen.assemble();
        if ((!crlf || allCrlf) && frozen.encodedContent(allCrlf) != data)
            return QStringLiteral("frozen copy is not written back byte for byte");
    }
    return QString();
}

} // namespace

int checkCommand(const QStringList &arguments)
{
    BatchOptions options;
    QStringList inputs;
    if (!parseBatchArguments("check", arguments, false, options, inputs))
        return 2;
    return runBatch(options, inputs, [](const Input &input) {
        Output out;
        const QString problem = roundTripProblem(input.data);
        if (problem.isEmpty()) {
            out.line(escaped(input.label()) + QLatin1String(": ok"));
        } else {
            out.line(escaped(input.label()) + QLatin1String(": FAILED: ") + problem);
            out.status = 1;
        }
        // What parsing tolerated; reported, never a failure.
        Quelm::Message message;
        message.setContent(input.data);
        message.parse();
        for (const Node &n : walk(&message)) {
            for (const Quelm::ContentDefect &d : n.content->defects())
                out.line(QLatin1String("  tolerated in ") + n.position + QLatin1String(": ")
                         + describeDefect(d));
        }
        return out;
    });
}

} // namespace QuelmTool
