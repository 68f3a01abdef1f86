#ifndef QUELM_CONTENTTREEUTIL_H
#define QUELM_CONTENTTREEUTIL_H

#include "content.h"
#include "contentwalker.h"
#include "message.h"
#include "mimeheaders.h"

#include <QByteArray>
#include <QList>

#include <memory>

// Content trees for the tests: parsed from bytes, and walked without
// recursion, so deep trees cost no call stack.

namespace QuelmTest {

// A node of class T (a Content or a Message) parsed from input.
template<typename T = Quelm::Content>
std::unique_ptr<T> parsed(const QByteArray &input, bool frozen = false)
{
    auto c = std::make_unique<T>();
    c->setContent(input);
    c->setFrozen(frozen);
    c->parse();
    return c;
}

// Every node of the tree in depth-first order, enclosed messages included.
inline QList<Quelm::Content *> allNodes(Quelm::Content *root)
{
    QList<Quelm::Content *> nodes;
    Quelm::ContentWalker walker(root);
    while (Quelm::Content *c = walker.next())
        nodes.append(c);
    return nodes;
}

// The tree as text, one line per node indented by its depth: its MIME headers
// as written, and the decoded body of a leaf. Compared as lists, so a
// failure shows the node that differs.
inline QList<QByteArray> describeTree(const Quelm::Content *root)
{
    QList<QByteArray> lines;
    Quelm::ContentWalker walker(root);
    while (const Quelm::Content *c = walker.next()) {
        QByteArray line(walker.depth() * 2, ' ');
        for (const char *name :
             { "Content-Type", "Content-Transfer-Encoding", "Content-Disposition" }) {
            const Quelm::Headers::Base *h = c->headerByType(name);
            if (h && !h->isEmpty()) // an empty header is not written
                line += h->as7BitString(true) + " | ";
        }
        if (c->contents().isEmpty())
            line += "body: " + c->decodedContent().toHex();
        lines.append(line);
    }
    return lines;
}

// What a round trip must keep, one line per node in tree order: the MIME
// type, the disposition, the file name and, for a leaf, the decoded bytes.
inline QList<QByteArray> roundTripSignature(const Quelm::Content *root)
{
    QList<QByteArray> lines;
    QList<std::pair<const Quelm::Content *, int>> pending = { { root, 0 } };
    while (!pending.isEmpty()) {
        const auto [c, depth] = pending.takeLast();
        QByteArray line(depth * 2, ' ');
        QString fileName;
        if (const auto *ct = c->contentType()) {
            line += ct->mimeType();
            fileName = ct->name();
        }
        // A disposition that could not be read is none: it is not written.
        if (const auto *cd = c->contentDisposition();
            cd && cd->disposition() != Quelm::Headers::DispositionNone) {
            line += " disposition=" + QByteArray::number(int(cd->disposition()));
            if (!cd->filename().isEmpty())
                fileName = cd->filename();
        }
        line += " name=" + fileName.toUtf8();
        const QList<Quelm::Content *> subs = c->contents();
        if (subs.isEmpty())
            line += " body=" + c->decodedContent().toHex();
        lines.append(line);
        for (auto it = subs.crbegin(); it != subs.crend(); ++it)
            pending.append({ *it, depth + 1 });
    }
    return lines;
}

// A written message parsed and written again: the tree of the first parse
// and of the second are the same (roundTripSignature), and the second
// writing is the first byte for byte. Gives the first difference, or an
// empty array when the round trip holds.
template<typename T = Quelm::Message> QByteArray roundTripProblem(const QByteArray &input)
{
    T first;
    first.setContent(input);
    first.parse();
    const QList<QByteArray> tree = roundTripSignature(&first);
    first.assemble();
    const QByteArray written = first.encodedContent();

    T second;
    second.setContent(written);
    second.parse();
    const QList<QByteArray> again = roundTripSignature(&second);
    for (qsizetype i = 0; i < qMax(tree.size(), again.size()); ++i) {
        if (tree.value(i) != again.value(i))
            return "node " + QByteArray::number(i) + ": " + tree.value(i).left(200) + "\nbecomes "
                + again.value(i).left(200);
    }
    second.assemble();
    const QByteArray rewritten = second.encodedContent();
    if (rewritten != written) {
        qsizetype at = 0;
        while (at < written.size() && at < rewritten.size() && written[at] == rewritten[at])
            ++at;
        return "written again, differs at byte " + QByteArray::number(at) + ": "
            + written.mid(at, 60).toPercentEncoding(" ") + "\nbecomes "
            + rewritten.mid(at, 60).toPercentEncoding(" ");
    }
    return QByteArray();
}

// A message of depth multiparts of one part each down to a text/plain leaf
// holding text, assembled.
inline std::unique_ptr<Quelm::Message> nestedTextMessage(int depth, const QByteArray &text)
{
    auto m = std::make_unique<Quelm::Message>();
    Quelm::Content *node = m.get();
    for (int i = 0; i < depth; ++i) {
        auto *ct = node->contentType(true);
        ct->setMimeType("multipart/mixed");
        ct->setBoundary("level" + QByteArray::number(i));
        auto *part = new Quelm::Content;
        node->appendContent(part);
        node = part;
    }
    node->contentType(true)->setMimeType("text/plain");
    node->setBody(text);
    m->assemble();
    return m;
}

} // namespace QuelmTest

#endif // QUELM_CONTENTTREEUTIL_H
