#ifndef QUELM_CONTENTWALKER_H
#define QUELM_CONTENTWALKER_H

#include "content.h"
#include "contentindex.h"

#include <QList>

#include <type_traits>
#include <utility>

namespace Quelm {

/**
 * Walks a content tree depth first, in document order: a node, then each of
 * its sub-contents (as contents() lists them, so the enclosed message of a
 * message/rfc822 node too) with everything below it.
 *
 * One position is kept per level entered, so a deep tree costs no call stack.
 * A node's sub-contents are read when the walk goes below it, that is at the
 * call of next() after the node was returned: the caller may change the node
 * it was given, but no list of sub-contents the walk has entered.
 *
 * The walker owns nothing; the tree must outlive it. Node is Content or
 * const Content; construction from a Message or NewsArticle pointer picks
 * the matching one.
 */
template<typename Node> class ContentWalker
{
    static_assert(std::is_same_v<std::remove_const_t<Node>, Content>,
                  "ContentWalker walks Content or const Content");

public:
    /** A walk that returns top first. A null top gives an empty walk. */
    explicit ContentWalker(Node *top) : first(top) { }

    /** The next node of the walk, or null once every node was returned. */
    Node *next()
    {
        if (first) {
            current = std::exchange(first, nullptr);
            return current;
        }
        if (current && descend)
            levels.append({ current->contents(), 0 });
        descend = true;
        current = nullptr;
        while (!levels.isEmpty()) {
            Level &level = levels.last();
            if (level.next < level.subs.size()) {
                current = level.subs.at(level.next++);
                break;
            }
            levels.removeLast();
        }
        return current;
    }

    /** Leaves out every node below the one next() returned last. */
    void skipChildren() { descend = false; }

    /** The depth of the node next() returned last: 0 for top. */
    int depth() const { return int(levels.size()); }

    /**
     * The position of the node next() returned last, counted from top as
     * Content::content() takes it; invalid for top itself.
     */
    ContentIndex index() const
    {
        ContentIndex result;
        for (qsizetype i = levels.size() - 1; i >= 0; --i)
            result.push(unsigned(levels.at(i).next));
        return result;
    }

private:
    struct Level
    {
        QList<Content *> subs;
        qsizetype next; // 1-based position of the node taken last from subs
    };
    QList<Level> levels;
    Node *first;
    Node *current = nullptr;
    bool descend = true;
};

/** Walks a Content, Message or NewsArticle as Content, keeping its constness. */
template<typename T>
ContentWalker(T *) -> ContentWalker<std::conditional_t<std::is_const_v<T>, const Content, Content>>;

} // namespace Quelm

#endif // QUELM_CONTENTWALKER_H
