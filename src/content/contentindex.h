#ifndef QUELM_CONTENTINDEX_H
#define QUELM_CONTENTINDEX_H

#include "quelm_global.h"

#include <QDebug>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>

namespace Quelm {

class ContentIndexPrivate;

/**
 * The path of a node from the root of its tree, written as dotted 1-based
 * positions among the sub-contents ("2.1.3"). The empty index is invalid and
 * stands for the root itself.
 *
 * A value type, implicitly shared; reentrant: copies may be used in
 * different threads at once.
 */
class QUELM_EXPORT ContentIndex
{
public:
    /** The empty, invalid index: the root itself. */
    ContentIndex();
    /**
     * Parses a dotted text; any part that is not a 32-bit unsigned decimal
     * number makes the whole index invalid.
     */
    explicit ContentIndex(QStringView index);
    /** A shallow copy of other. */
    ContentIndex(const ContentIndex &other);
    /** Takes other's numbers, leaving other empty. */
    ContentIndex(ContentIndex &&other) noexcept;
    /** Releases this copy. */
    ~ContentIndex();
    /** Makes this a shallow copy of other. */
    ContentIndex &operator=(const ContentIndex &other);
    /** Takes other's numbers. */
    ContentIndex &operator=(ContentIndex &&other) noexcept;

    /** Whether the index holds at least one number. */
    bool isValid() const;
    /** Puts index in front: it becomes the outermost number. */
    void push(unsigned int index);
    /** Removes and returns the outermost number; the index must be valid. */
    unsigned int pop();
    /**
     * Removes and returns the innermost number, leaving the parent's index;
     * the index must be valid.
     */
    unsigned int up();
    /** The dotted text, such as "2.1.3"; empty for the empty index. */
    QString toString() const;

    /** Whether both hold the same numbers in the same order. */
    bool operator==(const ContentIndex &other) const;
    /** Whether the numbers differ. */
    bool operator!=(const ContentIndex &other) const;

private:
    QSharedDataPointer<ContentIndexPrivate> d;
};

/** A hash of the numbers of index, for QHash and QSet. */
QUELM_EXPORT size_t qHash(const ContentIndex &index, size_t seed = 0);

/** Writes the index for debugging, as ContentIndex("1.2"). */
QUELM_EXPORT QDebug operator<<(QDebug debug, const ContentIndex &index);

} // namespace Quelm

#endif // QUELM_CONTENTINDEX_H
