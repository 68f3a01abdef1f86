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

void printUtf8(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

struct Node
{
    Quelm::Content *content;
    int depth;
    QString position; // the content index as text, "root" for the root
};

// Every node of the tree in document order, without recursion. Positions are
// counted on the way: asking each node for its index would search its
// parent's list of parts once per node.
QList<Node> walk(Quelm::Content *root)
{
    QList<Node> nodes;
    QList<Node> stack { { root, 0, QStringLiteral("root") } };
    while (!stack.isEmpty()) {
        const Node n = stack.takeLast();
        nodes.append(n);
        const QList<Quelm::Content *> subs = n.content->contents();
        const QString prefix = n.depth ? n.position + QLatin1Char('.') : QString();
        for (qsizetype i = subs.size() - 1; i >= 0; --i)
            stack.append({ subs.at(i), n.depth + 1, prefix + QString::number(i + 1) });
    }
    return nodes;
}

// The file name a part carries: Content-Disposition filename, else
// Content-Type name.
QString fileNameOf(const Quelm::Content *c)
{
    if (const auto *cd = c->contentDisposition(); cd && !cd->filename().isEmpty())
        return cd->filename();
    if (const auto *ct = c->contentType())
        return ct->name();
    return QString();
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

QString yesNo(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// The enclosed message a message/rfc822 node presents as its sub-content.
const Quelm::Message *enclosedMessage(const Quelm::Content *c)
{
    const Quelm::Content *parent = c->parent();
    return parent && const_cast<Quelm::Content *>(parent)->bodyAsMessage().data() == c
        ? static_cast<const Quelm::Message *>(c)
        : nullptr;
}

int treeCommand(const QStringList &arguments)
{
    Quelm::Message message;
    if (!parseMessage(arguments.first(), message))
        return 2;
    printUtf8(QLatin1String("signed: ") + yesNo(Quelm::isSigned(&message))
              + QLatin1String(", encrypted: ") + yesNo(Quelm::isEncrypted(&message))
              + QLatin1String(", attachments: ") + yesNo(Quelm::hasAttachment(&message))
              + QLatin1String(", invitation: ") + yesNo(Quelm::hasInvitation(&message)));
    const Quelm::Content *mainBody = message.mainBodyPart();
    const QList<Node> nodes = walk(&message);
    // The parts a reader lists as attachments: those of the message and of
    // each enclosed message, one walk each. Asking isAttachment() node by
    // node would search for the message's text part once per node.
    QSet<const Quelm::Content *> attached;
    for (const Node &n : nodes) {
        if (n.content == &message || enclosedMessage(n.content)) {
            const QList<Quelm::Content *> listed = n.content->attachments();
            attached.unite(QSet<const Quelm::Content *>(listed.cbegin(), listed.cend()));
        }
    }
    for (const Node &n : nodes) {
        const Quelm::Content *c = n.content;
        QString line = QString(n.depth * 2, QLatin1Char(' ')) + n.position;
        const auto *ct = c->contentType();
        line += QLatin1Char(' ')
            + (ct && !ct->isEmpty() ? QString::fromLatin1(ct->mimeType())
                                    : QStringLiteral("text/plain"));
        if (ct && ct->isText() && !ct->isMultipart())
            line += QLatin1String(" charset=") + QString::fromLatin1(ct->charset());
        if (const auto *cte = c->contentTransferEncoding())
            line += QLatin1String(" encoding=") + Quelm::nameForEncoding(cte->encoding());
        if (const auto *cd = c->contentDisposition()) {
            if (cd->disposition() == Quelm::Headers::DispositionAttachment)
                line += QLatin1String(" disposition=attachment");
            else if (cd->disposition() == Quelm::Headers::DispositionInline)
                line += QLatin1String(" disposition=inline");
        }
        const QString name = fileNameOf(c);
        if (!name.isEmpty())
            line += QLatin1String(" filename=\"") + name + QLatin1Char('"');
        if (c->contents().isEmpty())
            line += QLatin1String(" size=") + QString::number(c->decodedContent().size());
        if (const Quelm::Message *enclosed = enclosedMessage(c)) {
            const auto *subject = enclosed->subject();
            const auto *from = enclosed->from();
            line += QLatin1String(" subject=\"")
                + (subject ? subject->asUnicodeString() : QString()) + QLatin1String("\" from=\"")
                + (from ? from->asUnicodeString() : QString()) + QLatin1Char('"');
        }
        if (attached.contains(c))
            line += QLatin1String(" [attachment]");
        if (c == mainBody)
            line += QLatin1String(" [main body]");
        printUtf8(line);
    }
    return 0;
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
        std::fprintf(stderr, "quelm: not a position: %s\n", qPrintable(args.at(1)));
        return 2;
    }
    Quelm::Message message;
    if (!parseMessage(args.first(), message))
        return 2;
    Quelm::Content *part = message.content(index);
    if (!part) {
        std::fprintf(stderr, "quelm: no part at %s\n", qPrintable(args.at(1)));
        return 2;
    }
    QByteArray out;
    if (text) {
        const QString decoded = part->decodedText();
        if (decoded.isNull()) {
            std::fprintf(stderr, "quelm: part %s is not text\n", qPrintable(args.at(1)));
            return 2;
        }
        out = decoded.toUtf8();
    } else {
        out = part->decodedContent();
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// A name taken from a message is untrusted: keep only its last path
// component, drop control characters and leading dots, and bound its length.
QString safeFileName(const QString &untrusted)
{
    QString name = untrusted;
    const qsizetype sep
        = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (sep >= 0)
        name = name.mid(sep + 1);
    QString clean;
    clean.reserve(name.size());
    for (const QChar ch : std::as_const(name)) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)
            || ch.category() == QChar::Other_Format)
            continue;
        clean += ch;
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // File systems limit names to 255 bytes.
    while (clean.toUtf8().size() > 200)
        clean.chop(1);
    return clean.trimmed();
}

namespace {

// Creates a new file in dir (never replacing one), trying "name", "name-1.ext", ...
bool writeNewFile(const QDir &dir, const QString &name, const QByteArray &data, QString &written)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 0; n < 10000; ++n) {
        const QString candidate = n ? stem + QLatin1Char('-') + QString::number(n) + ext : name;
        QFile file(dir.filePath(candidate));
        // NewOnly creates the file exclusively: an existing file or a
        // symbolic link of that name is never written through.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists() || QFileInfo(file.fileName()).isSymLink())
                continue;
            std::fprintf(stderr, "quelm: cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return false;
        }
        if (file.write(data) != data.size()) {
            std::fprintf(stderr, "quelm: cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return false;
        }
        written = file.fileName();
        return true;
    }
    std::fprintf(stderr, "quelm: too many files named %s\n", qPrintable(name));
    return false;
}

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
    QDir dir(arguments.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "quelm: cannot create directory %s\n", qPrintable(arguments.at(1)));
        return 2;
    }
    const QList<Quelm::Content *> attachments = message.attachments();
    QHash<const Quelm::Content *, QString> positions;
    for (const Node &n : walk(&message))
        positions.insert(n.content, n.position);
    for (Quelm::Content *c : attachments) {
        const QString position = positions.value(c);
        QString name = safeFileName(fileNameOf(c));
        if (name.isEmpty())
            name = QLatin1String("part-") + position
                + (c->bodyIsMessage() ? QLatin1String(".eml") : QLatin1String(""));
        QString written;
        if (!writeNewFile(dir, name, attachmentData(c), written))
            return 2;
        printUtf8(QLatin1String("part ") + position + QLatin1String(" -> ") + written);
    }
    if (attachments.isEmpty())
        printUtf8(QStringLiteral("no attachments"));
    return 0;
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
            entry += ct->as7BitString(false);
        if (c->contents().isEmpty())
            entry += '\n' + c->decodedContent();
        sig.append(entry);
    }
    return sig;
}

// Empty when the round trip holds, else why not.
QString roundTripProblem(const QByteArray &data)
{
    Quelm::Content first;
    first.setContent(data);
    first.parse();
    const QList<QByteArray> before = signature(&first);
    first.assemble();
    const QByteArray written = first.encodedContent();

    Quelm::Content second;
    second.setContent(written);
    second.parse();
    const QList<QByteArray> after = signature(&second);
    if (before.size() != after.size())
        return QStringLiteral("%1 nodes become %2").arg(before.size()).arg(after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i) != after.at(i)) {
            const QByteArray pos = before.at(i).left(before.at(i).indexOf(' '));
            return QLatin1String("node ")
                + QString::fromLatin1(pos.isEmpty() ? QByteArray("root") : pos)
                + QLatin1String(" differs");
        }
    }

    // Frozen, a message with a blank line after its head is written back as read.
    if (data.startsWith('\n') || data.contains("\n\n")) {
        Quelm::Content frozen;
        frozen.setFrozen(true);
        frozen.setContent(data);
        frozen.parse();
        frozen.assemble();
        if (frozen.encodedContent() != data)
            return QStringLiteral("frozen copy is not written back byte for byte");
    }
    return QString();
}

} // namespace

int checkCommand(const QStringList &arguments)
{
    int status = 0;
    for (const QString &path : arguments) {
        QByteArray data;
        if (!readMessage(path, data)) {
            status = 2;
            continue;
        }
        const QString problem = roundTripProblem(data);
        if (problem.isEmpty()) {
            printUtf8(path + QLatin1String(": ok"));
        } else {
            printUtf8(path + QLatin1String(": FAILED: ") + problem);
            if (status == 0)
                status = 1;
        }
    }
    return status;
}

} // namespace QuelmTool
