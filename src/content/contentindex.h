#ifndef QUELM_CONTENTINDEX_H
#define QUELM_CONTENTINDEX_H

#include "quelm_global.h"

#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>

namespace Quelm {

class ContentIndexPrivate;

// The path of a node from the root of its tree, written as dotted 1-based
// positions among the sub-contents ("2.1.3"). The empty index is invalid and
// stands for the root itself. Implicitly shared.
class QUELM_EXPORT ContentIndex
{
public:
    ContentIndex();
    // Parses a dotted text; any part that is not a 32-bit unsigned decimal
    // number makes the whole index invalid.
    explicit ContentIndex(QStringView index);
    ContentIndex(const ContentIndex &other);
    ContentIndex(ContentIndex &&other) noexcept;
    ~ContentIndex();
    ContentIndex &operator=(const ContentIndex &other);
    ContentIndex &operator=(ContentIndex &&other) noexcept;

    bool isValid() const;
    // Puts index in front: it becomes the outermost number.
    void push(unsigned int index);
    // Removes and returns the outermost number; the index must be valid.
    unsigned int pop();
    // Removes and returns the innermost number, leaving the parent's index;
    // the index must be valid.
    unsigned int up();
    QString toString() const;

    bool operator==(const ContentIndex &other) const;
    bool operator!=(const ContentIndex &other) const;

private:
    QSharedDataPointer<ContentIndexPrivate> d;
};

QUELM_EXPORT size_t qHash(const ContentIndex &index, size_t seed = 0);

} // namespace Quelm

#endif // QUELM_CONTENTINDEX_H
