#include "content.h"
#include "content_p.h"
#include "identheaders.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <utility>

namespace Quelm {

void ContentPrivate::clearHeaders()
{
    const QList<Headers::Base *> old = std::exchange(headers, {});
    qDeleteAll(old);
}

int ContentPrivate::nestingDepth(const Content *q)
{
    int depth = 0;
    for (const Content *p = q->parent(); p && depth < MaxContentNestingDepth; p = p->parent())
        ++depth;
    return depth;
}

Content *ContentPrivate::enclosedContent() const
{
    // Message derives from Content alone, so the pointers are the same.
    return reinterpret_cast<Content *>(enclosedMessage.data());
}

bool ContentPrivate::hasSubContent(const Content *c) const
{
    if (enclosedMessage)
        return enclosedContent() == c;
    return childContents.contains(c);
}

Content::Content(Content *parent) : d_ptr(new ContentPrivate(parent)) { }

Content::~Content()
{
    Q_D(Content);
    // A caller that deletes a child directly must not leave its parent with
    // a dangling pointer.
    if (d->parent)
        d->parent->d_ptr->childContents.removeAll(this);
    d->clearHeaders();
    clearContents(true);
    delete d_ptr;
    d_ptr = nullptr;
}

QByteArray Content::head() const
{
    return d_ptr->head;
}

void Content::setHead(const QByteArray &h)
{
    Q_D(Content);
    d->head = h;
    if (h.isEmpty() || !h.endsWith('\n'))
        d->head.append('\n');
}

QByteArray Content::body() const
{
    return d_ptr->body;
}

void Content::setBody(const QByteArray &b)
{
    Q_D(Content);
    d->body = b;
    d->bodyIsDecoded = true;
}

void Content::setEncodedBody(const QByteArray &b)
{
    Q_D(Content);
    d->body = b;
    d->bodyIsDecoded = false;
}

QByteArray Content::preamble() const
{
    return d_ptr->preamble;
}

void Content::setPreamble(const QByteArray &preamble)
{
    d_ptr->preamble = preamble;
}

QByteArray Content::epilogue() const
{
    return d_ptr->epilogue;
}

void Content::setEpilogue(const QByteArray &epilogue)
{
    d_ptr->epilogue = epilogue;
}

void Content::setFrozen(bool frozen)
{
    d_ptr->frozen = frozen;
}

bool Content::isFrozen() const
{
    return d_ptr->frozen;
}

bool Content::hasContent() const
{
    Q_D(const Content);
    return !d->head.isEmpty() || !d->body.isEmpty() || !d->childContents.isEmpty()
        || d->enclosedMessage;
}

void Content::clear()
{
    Q_D(Content);
    d->clearHeaders();
    clearContents(true);
    d->head.clear();
    d->body.clear();
}

void Content::clearContents(bool del)
{
    Q_D(Content);
    const QList<Content *> children = std::exchange(d->childContents, {});
    if (del) {
        for (Content *c : children) {
            c->d_ptr->parent = nullptr; // already out of the list
            delete c;
        }
    }
    // A holder of the enclosed message keeps it alive; it must not point
    // back at a node that may go away before it.
    if (d->enclosedMessage) {
        Content *m = d->enclosedContent();
        if (m->d_ptr->parent == this)
            m->d_ptr->parent = nullptr;
        d->enclosedMessage.reset();
    }
}

// Header list

QList<Headers::Base *> Content::headers() const
{
    return d_ptr->headers;
}

Headers::Base *Content::headerByType(QByteArrayView name) const
{
    for (Headers::Base *h : std::as_const(d_ptr->headers)) {
        if (h->is(name))
            return h;
    }
    return nullptr;
}

QList<Headers::Base *> Content::headersByType(QByteArrayView name) const
{
    QList<Headers::Base *> result;
    for (Headers::Base *h : std::as_const(d_ptr->headers)) {
        if (h->is(name))
            result.append(h);
    }
    return result;
}

bool Content::hasHeader(QByteArrayView name) const
{
    return headerByType(name) != nullptr;
}

bool Content::removeHeader(QByteArrayView name)
{
    Q_D(Content);
    for (auto it = d->headers.begin(); it != d->headers.end(); ++it) {
        if ((*it)->is(name)) {
            Headers::Base *h = *it;
            d->headers.erase(it);
            delete h;
            return true;
        }
    }
    return false;
}

void Content::setHeader(Headers::Base *h)
{
    if (!h)
        return;
    removeHeader(h->type());
    appendHeader(h);
}

void Content::appendHeader(Headers::Base *h)
{
    if (h && !d_ptr->headers.contains(h))
        d_ptr->headers.append(h);
}

// MIME header accessors

Headers::ContentDescription *Content::contentDescription(bool create)
{
    return header<Headers::ContentDescription>(create);
}

Headers::ContentDescription *Content::contentDescription() const
{
    return header<Headers::ContentDescription>();
}

Headers::ContentLocation *Content::contentLocation(bool create)
{
    return header<Headers::ContentLocation>(create);
}

Headers::ContentLocation *Content::contentLocation() const
{
    return header<Headers::ContentLocation>();
}

Headers::ContentType *Content::contentType(bool create)
{
    return header<Headers::ContentType>(create);
}

Headers::ContentType *Content::contentType() const
{
    return header<Headers::ContentType>();
}

Headers::ContentTransferEncoding *Content::contentTransferEncoding(bool create)
{
    return header<Headers::ContentTransferEncoding>(create);
}

Headers::ContentTransferEncoding *Content::contentTransferEncoding() const
{
    return header<Headers::ContentTransferEncoding>();
}

Headers::ContentDisposition *Content::contentDisposition(bool create)
{
    return header<Headers::ContentDisposition>(create);
}

Headers::ContentDisposition *Content::contentDisposition() const
{
    return header<Headers::ContentDisposition>();
}

// End of MIME header accessors

// Identifier accessors

Headers::ContentID *Content::contentID(bool create)
{
    return header<Headers::ContentID>(create);
}

Headers::ContentID *Content::contentID() const
{
    return header<Headers::ContentID>();
}

// End of identifier accessors

// Tree

QList<Content *> Content::contents() const
{
    Q_D(const Content);
    if (d->enclosedMessage)
        return { d->enclosedContent() };
    return d->childContents;
}

Content *Content::parent()
{
    return d_ptr->parent;
}

const Content *Content::parent() const
{
    return d_ptr->parent;
}

bool Content::isTopLevel() const
{
    return !d_ptr->parent;
}

Content *Content::topLevel()
{
    Content *top = this;
    while (top->d_ptr->parent)
        top = top->d_ptr->parent;
    return top;
}

const Content *Content::topLevel() const
{
    return const_cast<Content *>(this)->topLevel();
}

void Content::setParent(Content *p)
{
    Q_D(Content);
    // Taking the node out of a parent it would be put back into would drop
    // an only child from the tree.
    if (p == d->parent)
        return;
    if (d->parent && d->parent->d_ptr->hasSubContent(this))
        d->parent->takeContent(this);
    d->parent = p;
    if (p && !p->contents().isEmpty() && !p->d_ptr->hasSubContent(this))
        p->appendContent(this);
}

// Whether c may become a child of q: not null, and neither q itself nor one
// of its ancestors, which would make the tree a cycle.
static bool canAdopt(const Content *q, const Content *c)
{
    if (!c)
        return false;
    for (const Content *a = q; a; a = a->parent()) {
        if (a == c)
            return false;
    }
    return true;
}

void Content::appendContent(Content *c)
{
    Q_D(Content);
    if (!canAdopt(this, c))
        return;
    // A node listed twice would be deleted twice.
    d->childContents.removeAll(c);
    d->childContents.append(c);
    if (c->d_ptr->parent != this)
        c->setParent(this);
}

void Content::prependContent(Content *c)
{
    Q_D(Content);
    if (!canAdopt(this, c))
        return;
    d->childContents.removeAll(c);
    d->childContents.prepend(c);
    if (c->d_ptr->parent != this)
        c->setParent(this);
}

Content *Content::takeContent(Content *c)
{
    Q_D(Content);
    if (!c || d->childContents.removeAll(c) == 0)
        return nullptr;
    c->d_ptr->parent = nullptr;
    return c;
}

void Content::replaceContent(Content *oldContent, Content *newContent)
{
    Q_D(Content);
    if (!oldContent || oldContent == newContent || !d->childContents.contains(oldContent))
        return;
    d->childContents.removeAll(oldContent);
    oldContent->d_ptr->parent = nullptr;
    delete oldContent;
    appendContent(newContent);
}

qsizetype Content::storageSize() const
{
    Q_D(const Content);
    qsizetype size = d->head.size();
    const QList<Content *> subContents = contents();
    if (subContents.isEmpty())
        return size + d->body.size();
    for (const Content *c : subContents)
        size += c->storageSize();
    return size;
}

} // namespace Quelm
