#ifndef QUELM_CONTENT_P_H
#define QUELM_CONTENT_P_H

#include "content.h"

namespace Quelm {

// How many levels of multipart parts and enclosed messages parsing descends
// below a top-level node. A node this deep keeps its body unsplit, so parsing
// hostile input recurses a bounded number of times whatever its nesting.
constexpr int MaxContentNestingDepth = 64;

class ContentPrivate
{
public:
    explicit ContentPrivate(Content *parent) : parent(parent) { }

    static ContentPrivate *get(Content *q) { return q->d_func(); }
    static const ContentPrivate *get(const Content *q) { return q->d_func(); }

    // Deletes the header objects and empties the list.
    void clearHeaders();
    // The number of ancestors of q, counted up to MaxContentNestingDepth.
    static int nestingDepth(const Content *q);
    // The enclosed message as a node, or null.
    Content *enclosedContent() const;
    // Whether c is among the sub-contents.
    bool hasSubContent(const Content *c) const;

    QByteArray head; // header lines with LF line ends
    QByteArray body; // decoded or transfer-encoded, as bodyIsDecoded says
    QByteArray savedBody; // the body as read by a parse of a frozen node
    QByteArray preamble;
    QByteArray epilogue;
    Content *parent = nullptr; // not owning
    QList<Content *> childContents; // owned
    QSharedPointer<Message> enclosedMessage;
    QList<Headers::Base *> headers; // owned, header-block order
    bool frozen = false;
    bool bodyIsDecoded = true;
};

} // namespace Quelm

#endif // QUELM_CONTENT_P_H
