// Building a message in a few calls: text, alternative, related and
// attachment parts and forwarded messages, with the multipart structure
// made as the parts are added; and the reading helpers that go with them.

#include "content.h"
#include "content_p.h"
#include "contentwalker.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"

#include "headerbase_p.h"
#include "logging_p.h"
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace Quelm {

namespace {

// The header fields that describe a MIME entity rather than the message.
bool isContentField(QByteArrayView name)
{
    return name.size() > 8 && qstrnicmp(name.data(), 8, "Content-", 8) == 0;
}

bool isEmptyLeaf(const Content *c)
{
    const ContentPrivate *d = ContentPrivate::get(c);
    const auto *ct = c->contentType();
    return d->body.isEmpty() && d->childContents().isEmpty() && !d->enclosedMessage()
        && (!ct || ct->isEmpty());
}

void makeMultipart(Content *c, const char *subtype)
{
    auto *ct = c->contentType(true);
    ct->setMimeType(QByteArray("multipart/") + subtype);
    ct->setBoundary(multiPartBoundary());
}

// Moves the MIME entity of q (its Content-* fields, body, parts or
// enclosed message) into a new node, which is returned; q keeps its other
// fields and is left without content.
Content *moveEntityDown(Content *q)
{
    ContentPrivate *d = ContentPrivate::get(q);
    auto *child = new Content;
    ContentPrivate *cd = ContentPrivate::get(child);
    QList<qsizetype> moved;
    for (qsizetype i = 0; i < d->headers.size(); ++i) {
        const Headers::Base *h = d->headers.at(i);
        // A field the factory does not know has no class to copy it into;
        // it stays where it is.
        Headers::Base *copy
            = isContentField(h->type()) ? Headers::createHeader(h->type()) : nullptr;
        if (!copy)
            continue;
        copy->from7BitString(h->as7BitString(false));
        copy->setRFC2047Charset(h->rfc2047Charset());
        cd->headers.append(copy);
        moved.append(i);
    }
    for (qsizetype i = moved.size() - 1; i >= 0; --i)
        d->headers.removeAt(moved.at(i));
    cd->body = std::exchange(d->body, {});
    cd->fileCoding = std::exchange(d->fileCoding, ContentPrivate::FileCoding::None);
    cd->bodyIsDecoded = d->bodyIsDecoded;
    d->bodyIsDecoded = true;
    cd->bodyFromCaller = d->bodyFromCaller;
    d->bodyFromCaller = false;
    cd->crlf = d->crlf;
    d->crlf = false;
    if (d->rare().preamble.size() || d->rare().epilogue.size()) {
        cd->rareForWriting().preamble = std::exchange(d->rareForWriting().preamble, {});
        cd->rareForWriting().epilogue = std::exchange(d->rareForWriting().epilogue, {});
    }
    cd->lineEndBeforeParts = d->lineEndBeforeParts;
    d->lineEndBeforeParts = false;
    if (!d->childContents().isEmpty())
        cd->childContentsForWriting() = d->takeChildContents();
    for (Content *c : cd->childContents())
        ContentPrivate::get(c)->parent = child;
    if (d->enclosedMessage()) {
        cd->setEnclosedMessage(d->enclosedMessage());
        d->setEnclosedMessage({});
        ContentPrivate::get(cd->enclosedMessage().data())->parent = child;
    }
    d->bodyState = ContentPrivate::BodyState::AsRead;
    // Both heads are made from their objects when written.
    d->headIsSet = false;
    return child;
}

// The multipart/<subtype> node that a part added next to q's content goes
// into: q itself when it already is one or is empty; otherwise q's content
// gets a multipart of its own, put in q's place among its parent's parts, or
// (for a top-level node or an enclosed message, which must stay where they
// are) made of q's content moved into a first part.
Content *multipartFor(Content *q, const char *subtype)
{
    const auto *ct = q->contentType();
    if (ct && ct->isMultipart() && ct->isSubtype(subtype))
        return q;
    // The root of a related multipart adds to it.
    if (Content *parent = q->parent(); parent && !ContentPrivate::get(q)->enclosed) {
        const auto *pt = parent->contentType();
        if (pt && pt->isMultipart() && pt->isSubtype(subtype) && qstrcmp(subtype, "related") == 0
            && parent->contents().value(0) == q)
            return parent;
    }
    if (isEmptyLeaf(q)) {
        makeMultipart(q, subtype);
        return q;
    }
    ContentPrivate *d = ContentPrivate::get(q);
    Content *parent = d->parent;
    if (parent && !d->enclosed && ContentPrivate::get(parent)->childContents().contains(q)) {
        auto *multipart = new Content;
        makeMultipart(multipart, subtype);
        QList<Content *> &siblings = ContentPrivate::get(parent)->childContentsForWriting();
        siblings[siblings.indexOf(q)] = multipart;
        ContentPrivate::get(multipart)->parent = parent;
        d->parent = multipart;
        ContentPrivate::get(multipart)->childContentsForWriting().append(q);
        return multipart;
    }
    Content *moved = moveEntityDown(q);
    makeMultipart(q, subtype);
    q->appendContent(moved);
    return q;
}

void setText(Content *c, const QString &text, const QByteArray &subtype)
{
    auto *ct = c->contentType(true);
    ct->setMimeType("text/" + subtype);
    ct->setCharset("UTF-8");
    c->fromUnicodeString(text);
}

Content *newTextPart(const QString &text, const QByteArray &subtype)
{
    auto *part = new Content;
    setText(part, text, subtype);
    return part;
}

// A part holding data, labelled with its type and file name.
Content *newDataPart(const QByteArray &data, const QByteArray &mimeType, const QString &fileName,
                     Headers::contentDisposition disposition)
{
    auto *part = new Content;
    auto *ct = part->contentType(true);
    if (!ct->setMimeType(mimeType.toLower()))
        ct->setMimeType("application/octet-stream");
    auto *cd = part->contentDisposition(true);
    cd->setDisposition(disposition);
    if (!fileName.isEmpty()) {
        cd->setFilename(fileName);
        // Readers that look only at the type's parameters find it there too.
        ct->setName(fileName);
    }
    part->setBody(data);
    return part;
}

} // namespace

Content *Content::addTextPart(const QString &text, const QByteArray &subtype)
{
    if (isEmptyLeaf(this)) {
        setText(this, text, subtype);
        return this;
    }
    Content *part = newTextPart(text, subtype);
    multipartFor(this, "mixed")->appendContent(part);
    return part;
}

Content *Content::addAlternativeParts(const QString &plainText, const QString &html)
{
    Content *alternative = this;
    if (!isEmptyLeaf(this)) {
        alternative = new Content;
        multipartFor(this, "mixed")->appendContent(alternative);
    }
    makeMultipart(alternative, "alternative");
    alternative->appendContent(newTextPart(plainText, "plain"));
    alternative->appendContent(newTextPart(html, "html"));
    return alternative;
}

Content *Content::addAttachment(const QByteArray &data, const QByteArray &mimeType,
                                const QString &fileName)
{
    Content *part = newDataPart(data, mimeType, fileName, Headers::DispositionAttachment);
    multipartFor(this, "mixed")->appendContent(part);
    return part;
}

Content *Content::addAttachmentFromFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(QUELM_LOG).nospace()
            << "Cannot attach \"" << filePath << "\": " << file.errorString();
        return nullptr;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCWarning(QUELM_LOG).nospace()
            << "Cannot attach \"" << filePath << "\": " << file.errorString();
        return nullptr;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(filePath, data);
    return addAttachment(data, type.name().toLatin1(), QFileInfo(filePath).fileName());
}

Content *Content::addRelatedPart(const QByteArray &data, const QByteArray &mimeType,
                                 const QString &fileName)
{
    Content *related = multipartFor(this, "related");
    // The root is the first part; readers want its type named.
    if (const Content *root = related->contents().value(0)) {
        if (const auto *rootType = root->contentType(); rootType && !rootType->isEmpty())
            related->contentType()->setParameter("type", QString::fromLatin1(rootType->mimeType()));
    }
    Content *part = newDataPart(data, mimeType, fileName, Headers::DispositionInline);
    part->contentID(true)->setIdentifier(makeUniqueId() + "@quelm.invalid");
    related->appendContent(part);
    return part;
}

Content *Content::addMessagePart(const QSharedPointer<Message> &message)
{
    if (!message)
        return nullptr;
    ContentPrivate *md = ContentPrivate::get(message.data());
    // A message in a tree already, or one that holds this node, cannot be
    // enclosed here as well.
    if (md->parent || md->enclosed)
        return nullptr;
    for (const Content *a = this; a; a = a->parent()) {
        if (a == message.data())
            return nullptr;
    }
    auto *part = new Content;
    part->contentType(true)->setMimeType("message/rfc822");
    ContentPrivate *pd = ContentPrivate::get(part);
    pd->setEnclosedMessage(message);
    md->parent = part;
    md->enclosed = true;
    multipartFor(this, "mixed")->appendContent(part);
    return part;
}

QString Content::fileName() const
{
    if (const auto *cd = contentDisposition(); cd && !cd->filename().isEmpty())
        return cd->filename();
    if (const auto *ct = contentType())
        return ct->name();
    return QString();
}

QString Content::safeFileName() const
{
    return Quelm::safeFileName(fileName());
}

namespace {

// The first part of type mimeType in tree order that is no attachment, for
// a message whose main body part (down the first parts) is not of that type.
const Content *firstBodyPart(const Message *m, const char *mimeType)
{
    ContentWalker walker(m);
    while (const Content *c = walker.next()) {
        const auto *ct = c->contentType();
        if (c->bodyIsMessage()) {
            walker.skipChildren(); // a forwarded message's text is not this one's
            continue;
        }
        const auto *cd = c->contentDisposition();
        if (ct && ct->isMimeType(mimeType)
            && !(cd && cd->disposition() == Headers::DispositionAttachment))
            return c;
    }
    return nullptr;
}

} // namespace

QString Message::textBody() const
{
    const Content *part = mainBodyPart("text/plain");
    if (!part && !contentType())
        part = this; // a message without a type is plain text
    if (!part)
        part = firstBodyPart(this, "text/plain");
    return part ? part->decodedText() : QString();
}

QString Message::htmlBody() const
{
    const Content *part = mainBodyPart("text/html");
    if (!part)
        part = firstBodyPart(this, "text/html"); // e.g. the root of a related multipart
    return part ? part->decodedText() : QString();
}

} // namespace Quelm
