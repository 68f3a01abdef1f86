/*
 * Holds the path of a node in a content tree as a list of 1-based positions, and converts between
 * such paths, their dotted text and the nodes themselves. A path is built from the inside out, by
 * climbing parents and pushing each position in front, and followed from the outside in, by
 * popping the front while descending. Copies share one list until one of them is changed.
 */
#include "contentindex.h"

#include "content.h"
#include "contentwalker.h"

#include <QHash>
#include <QStringTokenizer>

#include <algorithm>
#include <utility>

namespace Quelm {

class ContentIndexPrivate : public QSharedData
{
public:
    QList<unsigned int> index; // outermost first
};

ContentIndex::ContentIndex() : d(new ContentIndexPrivate) { }

ContentIndex::ContentIndex(QStringView index) : d(new ContentIndexPrivate)
{
    // Empty parts are kept so that "1..2" fails in toUInt() and is rejected rather than read as
    // "1.2".
    for (const QStringView part :
         QStringTokenizer(index, u'.', Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        bool ok = false;
        const unsigned int n = part.toUInt(&ok);
        if (!ok) {
            d->index.clear();
            return;
        }
        d->index.append(n);
    }
}

ContentIndex::ContentIndex(const ContentIndex &other) = default;
ContentIndex::ContentIndex(ContentIndex &&other) noexcept = default;
ContentIndex::~ContentIndex() = default;
ContentIndex &ContentIndex::operator=(const ContentIndex &other) = default;
ContentIndex &ContentIndex::operator=(ContentIndex &&other) noexcept = default;

bool ContentIndex::isValid() const
{
    // d is null once the index has been moved from; that counts as empty.
    return d && !d->index.isEmpty();
}

void ContentIndex::push(unsigned int index)
{
    d->index.prepend(index);
}

unsigned int ContentIndex::pop()
{
    return d->index.takeFirst();
}

unsigned int ContentIndex::up()
{
    return d->index.takeLast();
}

QString ContentIndex::toString() const
{
    QString s;
    if (!d)
        return s;
    for (qsizetype i = 0; i < d->index.size(); ++i) {
        if (i)
            s += QLatin1Char('.');
        s += QString::number(d->index.at(i));
    }
    return s;
}

bool ContentIndex::operator==(const ContentIndex &other) const
{
    if (d == other.d)
        return true;
    // A moved-from index equals an empty one, and both hash alike because toString() gives no text
    // for either.
    if (!d || !other.d)
        return isValid() == other.isValid() && !isValid();
    return d->index == other.d->index;
}

bool ContentIndex::operator!=(const ContentIndex &other) const
{
    return !(*this == other);
}

size_t qHash(const ContentIndex &index, size_t seed)
{
    return qHash(index.toString(), seed);
}

ContentIndex Content::index() const
{
    return topLevel()->indexForContent(this);
}

// Gives the empty index for a null c, for this node itself and for a node not found below it, so
// the caller can't tell these apart by the result.
ContentIndex Content::indexForContent(const Content *c) const
{
    ContentIndex result;
    if (!c || c == this)
        return result;
    // A node's parent pointer normally names the node that lists it, so the
    // path is found by climbing from c; each step is checked against the
    // parent's sub-contents.
    for (const Content *node = c; node != this;) {
        const Content *p = node->parent();
        if (!p)
            break;
        const QList<Content *> siblings = p->contents();
        const auto pos = std::find(siblings.cbegin(), siblings.cend(), node);
        if (pos == siblings.cend())
            break;
        // For the third child of this node's second child, 3 is pushed first and 2 goes in front
        // of it, giving "2.3".
        result.push(unsigned(pos - siblings.cbegin() + 1));
        node = p;
        if (node == this)
            return result;
    }

    // A node whose parent pointers do not lead here may still be listed below
    // this node: search the whole tree.
    ContentWalker walker(this);
    while (const Content *node = walker.next()) {
        if (node == c)
            return walker.index();
    }
    return ContentIndex();
}

namespace {

template<typename Node> Node *nodeAt(Node *top, const ContentIndex &index)
{
    // pop() consumes the path, so it works on a copy and the caller's index stays whole.
    ContentIndex rest = index;
    Node *node = top;
    while (rest.isValid()) {
        const unsigned int n = rest.pop();
        const QList<Content *> subs = node->contents();
        // A position of 0 wraps to the largest unsigned value, so this one test rejects it
        // together with positions past the end: among 3 nodes, 3 passes as 2 and 4 fails as 3.
        if (n - 1u >= unsigned(subs.size()))
            return nullptr;
        node = subs.at(n - 1u);
    }
    return node;
}

} // namespace

Content *Content::content(const ContentIndex &index)
{
    return nodeAt(this, index);
}

const Content *Content::content(const ContentIndex &index) const
{
    return nodeAt(this, index);
}

} // namespace Quelm
