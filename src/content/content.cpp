#include "content.h"
#include "content_p.h"
#include "contentwalker.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include "bodyparsers_p.h"
#include "headerblock_p.h"
#include "tarnel_p.h"
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <new>
#include <utility>

namespace Quelm {

const ContentPrivate::Rare ContentPrivate::noRare;
const QList<Content *> ContentPrivate::noChildren;
const QSharedPointer<Message> ContentPrivate::noMessage;

void ContentPrivate::clearHeaders()
{
    headers.clearFields();
    // With no field left, the list holds the head.
    if (headApart) {
        headers.setBytes(m_rare->head, m_rare->headInCrlf);
        headApart = false;
        clearRare(&Rare::head);
    }
}

void ContentPrivate::setHeadBytes(const QByteArray &h, bool inCrlf)
{
    const QByteArray &own = headers.bytes();
    if (headers.size() == 0) {
        headers.setBytes(h, inCrlf);
    } else if (inCrlf != headers.bytesInCrlf()
               || ((h.constData() != own.constData() || h.size() != own.size()) && h != own)) {
        // Other bytes than those the fields stand in.
        setHeadApart(h, inCrlf);
        return;
    }
    headApart = false;
    clearRare(&Rare::head);
}

void ContentPrivate::setHeadApart(const QByteArray &h, bool inCrlf)
{
    Rare &r = rareForWriting();
    r.head = h;
    r.headInCrlf = inCrlf;
    headApart = true;
}

void ContentPrivate::assembleHead(Content *q)
{
    ContentPrivate *d = get(q);
    // Assembling changes the list's bytes, which may be the head.
    const QByteArray before = d->headBytes();
    const bool beforeInCrlf = d->headInCrlf();
    QByteArray h;
    {
        d->assemblingHead = true;
        const auto done = qScopeGuard([d] { d->assemblingHead = false; });
        h = q->assembleHeaders();
    }
    d->noteHeadReplaced(before, beforeInCrlf, h);
    d->setHeadBytes(h, false);
    d->headIsSet = true;
}

void ContentPrivate::setEntity(const QByteArray &s, bool enclosingCrLf)
{
    qsizetype headEnd = 0;
    qsizetype bodyStart = 0;
    headSplit = findBlankLine(s, headEnd, bodyStart);
    blankLine = headSplit == HeadSplit::BlankLine;
    bodyOffset = bodyStart;
    // The head is kept as read, and shown with LF line ends when asked.
    const QByteArray head = sharedSlice(s, 0, headEnd);
    headCrlf = hasCrLf(head);
    setHeadBytes(head, headCrlf);
    body = sharedSlice(s, bodyStart, s.size() - bodyStart);
    // The line that ends the head says how the body's lines end: under an
    // LF one the body is its bytes, a CR LF in it a CR and a line end, as
    // the writer puts them there, unless every line of it ends in CR LF (a
    // CR LF message whose head a program added LF lines to). A head without
    // a blank line goes by its own line ends, an entity without a head by
    // those of the body around it.
    bool crlfEnds = enclosingCrLf;
    if (headSplit == HeadSplit::BlankLine)
        crlfEnds = bodyStart - headEnd == 2;
    else if (headSplit == HeadSplit::NoBlankLine && headEnd > 0)
        crlfEnds = headCrlf;
    crlf = crlfEnds ? hasCrLf(body) : hasOnlyCrLf(body);
}

namespace {

// Whether lf is crlf with each CR LF read as LF, as CRLFtoLF() gives it.
bool sameAsLf(QByteArrayView crlf, QByteArrayView lf)
{
    const char *p = crlf.data();
    const char *const end = p + crlf.size();
    qsizetype at = 0; // in lf
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        qsizetype length = (nl ? nl : end) - p;
        if (nl && length > 0 && nl[-1] == '\r')
            --length;
        if (lf.size() - at < length || std::memcmp(lf.data() + at, p, size_t(length)) != 0)
            return false;
        at += length;
        if (!nl)
            break;
        if (at >= lf.size() || lf[at] != '\n')
            return false;
        ++at;
        p = nl + 1;
    }
    return at == lf.size();
}

} // namespace

void ContentPrivate::setLfHead(const QByteArray &h)
{
    // The head the last parse read is kept once it is replaced: a parse
    // after a change of the head must not restore what it read before.
    noteHeadReplaced(headBytes(), headInCrlf(), h);
    setHeadBytes(h, false);
}

void ContentPrivate::noteHeadReplaced(const QByteArray &old, bool oldInCrlf, const QByteArray &h)
{
    if (!headReplaced && (oldInCrlf ? !sameAsLf(old, h) : old != h)) {
        Rare &r = rareForWriting();
        r.headAtParse = old;
        r.headAtParseInCrlf = oldInCrlf;
        headReplaced = true;
    }
    // A head other than the one a conversion wrote is the caller's.
    if (headFromConversion && (oldInCrlf || old != h))
        headFromConversion = false;
}

bool ContentPrivate::isBinary(const Content *q)
{
    const auto *cte = q->header<Headers::ContentTransferEncoding>();
    return cte && cte->encoding() == Headers::EncodingBinary;
}

QByteArray ContentPrivate::asLf(const QByteArray &bytes) const
{
    return crlf ? CRLFtoLF(bytes) : bytes;
}

QByteArray ContentPrivate::bodyAsLf(const Content *q) const
{
    if (fileCoding != FileCoding::None)
        return decodedFile();
    return crlf && !isBinary(q) ? CRLFtoLF(body) : body;
}

QByteArray ContentPrivate::decodedFile() const
{
    switch (fileCoding) {
    case FileCoding::Uuencode:
        return Tarnel::uudecode(body);
    case FileCoding::Yenc:
    case FileCoding::YencCrLf:
        return YencScanner::decode(body, fileCoding == FileCoding::YencCrLf);
    case FileCoding::None:
        break;
    }
    return body;
}

qsizetype ContentPrivate::decodedFileSize() const
{
    switch (fileCoding) {
    case FileCoding::Uuencode:
        return Tarnel::uudecodedSize(body);
    case FileCoding::Yenc:
    case FileCoding::YencCrLf:
        return YencScanner::decodedSize(body, fileCoding == FileCoding::YencCrLf);
    case FileCoding::None:
        break;
    }
    return body.size();
}

void ContentPrivate::settleFile()
{
    if (fileCoding == FileCoding::None)
        return;
    body = decodedFile();
    fileCoding = FileCoding::None;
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
    return enclosedMessage().data();
}

bool ContentPrivate::hasSubContent(const Content *c) const
{
    if (enclosedMessage())
        return enclosedContent() == c;
    return childContents().contains(c);
}

Content::Content(Content *parent) : d_ptr(new ContentPrivate(parent)) { }

Content::~Content()
{
    Q_D(Content);
    // A caller that deletes a child directly must not leave its parent with
    // a dangling pointer.
    if (d->parent)
        ContentPrivate::get(d->parent)->removeChildContent(this);
    d->clearHeaders();
    clearContents(true);
    delete d_ptr;
    d_ptr = nullptr;
}

void Content::setContent(const QByteArray &s)
{
    Q_D(Content);
    try {
        d->setContentOutOfMemory = false;
        d->setEntity(s);
    } catch (const std::bad_alloc &) {
        // Nothing of a huge input is kept; defects() tells why.
        d->clearHead();
        d->body = QByteArray();
        d->setContentOutOfMemory = true;
    }
    d->fileCoding = ContentPrivate::FileCoding::None;
    d->bodyFromCaller = false;
    d->headIsSet = true;
    d->bodyState = ContentPrivate::BodyState::AsRead;
}

QByteArray Content::head() const
{
    Q_D(const Content);
    return d->lfHead();
}

void Content::setHead(const QByteArray &h)
{
    Q_D(Content);
    d->setLfHead(h.isEmpty() || !h.endsWith('\n') ? h + '\n' : h);
    d->headIsSet = true;
}

QByteArray Content::body() const
{
    Q_D(const Content);
    return d->bodyAsLf(this);
}

void Content::setBody(const QByteArray &b)
{
    Q_D(Content);
    d->body = b;
    d->fileCoding = ContentPrivate::FileCoding::None;
    d->bodyIsDecoded = true;
    d->bodyFromCaller = true;
    d->crlf = false;
    d->bodyState = ContentPrivate::BodyState::AsRead;
}

void Content::setEncodedBody(const QByteArray &b)
{
    Q_D(Content);
    d->body = b;
    d->fileCoding = ContentPrivate::FileCoding::None;
    d->bodyIsDecoded = false;
    d->bodyFromCaller = false;
    d->crlf = false;
    d->bodyState = ContentPrivate::BodyState::AsRead;
}

QByteArray Content::preamble() const
{
    Q_D(const Content);
    return d->asLf(d->rare().preamble);
}

void Content::setPreamble(const QByteArray &preamble)
{
    Q_D(Content);
    d->rareForWriting().preamble = preamble;
}

QByteArray Content::epilogue() const
{
    Q_D(const Content);
    return d->asLf(d->rare().epilogue);
}

void Content::setEpilogue(const QByteArray &epilogue)
{
    Q_D(Content);
    d->rareForWriting().epilogue = epilogue;
}

void Content::setFrozen(bool frozen)
{
    Q_D(Content);
    d->frozen = frozen;
}

bool Content::isFrozen() const
{
    Q_D(const Content);
    return d->frozen;
}

bool Content::hasContent() const
{
    Q_D(const Content);
    return !d->headBytes().isEmpty() || !d->body.isEmpty() || !d->childContents().isEmpty()
        || d->enclosedMessage();
}

void Content::clear()
{
    Q_D(Content);
    d->clearHeaders();
    clearContents(true);
    d->clearHead();
    d->body.clear();
    d->fileCoding = ContentPrivate::FileCoding::None;
    d->crlf = false;
    d->blankLine = true;
    d->headSplit = HeadSplit::BlankLine;
    d->bodyState = ContentPrivate::BodyState::AsRead;
}

void Content::clearContents(bool del)
{
    Q_D(Content);
    QList<Content *> pending = d->takeChildContents();
    if (del) {
        // Each node's children are taken before it is deleted, so a deep
        // tree is deleted without a destructor call per level of nesting.
        while (!pending.isEmpty()) {
            Content *c = pending.takeLast();
            ContentPrivate::get(c)->parent = nullptr; // already out of the list
            pending += ContentPrivate::get(c)->takeChildContents();
            delete c;
        }
    }
    // A holder of the enclosed message keeps it alive; it must not point
    // back at a node that may go away before it.
    if (d->enclosedMessage()) {
        Content *m = d->enclosedContent();
        if (ContentPrivate::get(m)->parent == this)
            ContentPrivate::get(m)->parent = nullptr;
        d->setEnclosedMessage({});
    }
    d->dropEmptySub();
}

// --- Header list ---

QList<Headers::Base *> Content::headers()
{
    Q_D(Content);
    return d->headers.objects();
}

QList<const Headers::Base *> Content::headers() const
{
    Q_D(const Content);
    const QList<Headers::Base *> objects = d->headers.objects();
    return QList<const Headers::Base *>(objects.cbegin(), objects.cend());
}

Headers::Base *Content::headerByType(QByteArrayView name)
{
    Q_D(Content);
    const qsizetype i = d->headers.indexOf(name);
    return i < 0 ? nullptr : d->headers.at(i);
}

const Headers::Base *Content::headerByType(QByteArrayView name) const
{
    Q_D(const Content);
    const qsizetype i = d->headers.indexOf(name);
    return i < 0 ? nullptr : d->headers.at(i);
}

QList<Headers::Base *> Content::headersByType(QByteArrayView name)
{
    Q_D(Content);
    QList<Headers::Base *> result;
    const HeaderList &list = d->headers;
    for (qsizetype i = list.indexOf(name); i >= 0; i = list.indexOf(name, i + 1))
        result.append(list.at(i));
    return result;
}

QList<const Headers::Base *> Content::headersByType(QByteArrayView name) const
{
    Q_D(const Content);
    QList<const Headers::Base *> result;
    const HeaderList &list = d->headers;
    for (qsizetype i = list.indexOf(name); i >= 0; i = list.indexOf(name, i + 1))
        result.append(list.at(i));
    return result;
}

bool Content::hasHeader(QByteArrayView name) const
{
    Q_D(const Content);
    return d->headers.indexOf(name) >= 0;
}

bool Content::removeHeader(QByteArrayView name)
{
    Q_D(Content);
    const qsizetype i = d->headers.indexOf(name);
    if (i < 0)
        return false;
    d->headers.removeAt(i);
    return true;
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
    Q_D(Content);
    if (h && d->headers.indexOf(h) < 0)
        d->headers.append(h);
}

// --- MIME header accessors ---

Headers::ContentDescription *Content::contentDescription(bool create)
{
    return header<Headers::ContentDescription>(create);
}

Headers::ContentDescription *Content::contentDescription()
{
    return header<Headers::ContentDescription>();
}

const Headers::ContentDescription *Content::contentDescription() const
{
    return header<Headers::ContentDescription>();
}

Headers::ContentLocation *Content::contentLocation(bool create)
{
    return header<Headers::ContentLocation>(create);
}

Headers::ContentLocation *Content::contentLocation()
{
    return header<Headers::ContentLocation>();
}

const Headers::ContentLocation *Content::contentLocation() const
{
    return header<Headers::ContentLocation>();
}

Headers::ContentType *Content::contentType(bool create)
{
    return header<Headers::ContentType>(create);
}

Headers::ContentType *Content::contentType()
{
    return header<Headers::ContentType>();
}

const Headers::ContentType *Content::contentType() const
{
    return header<Headers::ContentType>();
}

Headers::ContentTransferEncoding *Content::contentTransferEncoding(bool create)
{
    return header<Headers::ContentTransferEncoding>(create);
}

Headers::ContentTransferEncoding *Content::contentTransferEncoding()
{
    return header<Headers::ContentTransferEncoding>();
}

const Headers::ContentTransferEncoding *Content::contentTransferEncoding() const
{
    return header<Headers::ContentTransferEncoding>();
}

Headers::ContentDisposition *Content::contentDisposition(bool create)
{
    return header<Headers::ContentDisposition>(create);
}

Headers::ContentDisposition *Content::contentDisposition()
{
    return header<Headers::ContentDisposition>();
}

const Headers::ContentDisposition *Content::contentDisposition() const
{
    return header<Headers::ContentDisposition>();
}

// --- Identifier accessors ---

Headers::ContentID *Content::contentID(bool create)
{
    return header<Headers::ContentID>(create);
}

Headers::ContentID *Content::contentID()
{
    return header<Headers::ContentID>();
}

const Headers::ContentID *Content::contentID() const
{
    return header<Headers::ContentID>();
}

// --- Tree ---

QList<Content *> Content::contents() const
{
    Q_D(const Content);
    if (d->enclosedMessage())
        return { d->enclosedContent() };
    return d->childContents();
}

Content *Content::parent()
{
    Q_D(Content);
    return d->parent;
}

const Content *Content::parent() const
{
    Q_D(const Content);
    return d->parent;
}

bool Content::isTopLevel() const
{
    Q_D(const Content);
    return !d->parent;
}

namespace {

template<typename Node> Node *rootOf(Node *node)
{
    while (Node *up = node->parent())
        node = up;
    return node;
}

// The first text-like node in tree order.
template<typename Node> Node *firstTextLike(Node *top)
{
    ContentWalker walker(top);
    while (Node *c = walker.next()) {
        if (ContentPrivate::isTextLike(c))
            return c;
    }
    return nullptr;
}

} // namespace

Content *Content::topLevel()
{
    return rootOf(this);
}

const Content *Content::topLevel() const
{
    return rootOf(this);
}

void Content::setParent(Content *p)
{
    Q_D(Content);
    // Taking the node out of a parent it would be put back into would drop
    // an only child from the tree. An enclosed message keeps the node that
    // encloses it as its parent.
    if (p == d->parent || d->enclosed)
        return;
    if (d->parent && ContentPrivate::get(d->parent)->hasSubContent(this))
        d->parent->takeContent(this);
    d->parent = p;
    if (p && !p->contents().isEmpty() && !ContentPrivate::get(p)->hasSubContent(this))
        p->appendContent(this);
}

// Whether c may become a child of q: not null, no enclosed message (which
// its shared pointers own), and neither q itself nor one of its ancestors,
// which would make the tree a cycle.
static bool canAdopt(const Content *q, const Content *c)
{
    if (!c || ContentPrivate::get(c)->enclosed)
        return false;
    for (const Content *a = q; a; a = a->parent()) {
        if (a == c)
            return false;
    }
    return true;
}

// Takes c out of the child list that holds it and makes q its parent, so
// that q can list it once (a node listed twice would be deleted twice). Only
// a node's parent lists it, so a node of another parent or of none costs no
// search of q's list: building a node of many children stays linear.
static void detachForAdoption(Content *q, Content *c)
{
    Content *old = c->parent();
    if (old == q)
        ContentPrivate::get(q)->removeChildContent(c);
    else if (old)
        old->takeContent(c);
    ContentPrivate::get(c)->parent = q;
}

void Content::appendContent(Content *c)
{
    Q_D(Content);
    if (!canAdopt(this, c))
        return;
    detachForAdoption(this, c);
    d->childContentsForWriting().append(c);
}

void Content::prependContent(Content *c)
{
    Q_D(Content);
    if (!canAdopt(this, c))
        return;
    detachForAdoption(this, c);
    d->childContentsForWriting().prepend(c);
}

Content *Content::takeContent(Content *c)
{
    Q_D(Content);
    if (!c || d->removeChildContent(c) == 0)
        return nullptr;
    ContentPrivate::get(c)->parent = nullptr;
    return c;
}

void Content::replaceContent(Content *oldContent, Content *newContent)
{
    Q_D(Content);
    if (!oldContent || oldContent == newContent || !d->childContents().contains(oldContent))
        return;
    d->removeChildContent(oldContent);
    ContentPrivate::get(oldContent)->parent = nullptr;
    delete oldContent;
    appendContent(newContent);
}

qsizetype Content::storageSize() const
{
    qsizetype size = 0;
    ContentWalker walker(this);
    while (const Content *c = walker.next()) {
        const ContentPrivate *d = ContentPrivate::get(c);
        size += d->lfHead().size();
        if (d->childContents().isEmpty() && !d->enclosedMessage())
            size += d->body.size();
    }
    return size;
}

// --- Writing and decoding ---

bool ContentPrivate::decodeBodyForText(const Content *q)
{
    const auto *ct = q->header<Headers::ContentType>();
    if (ct && !ct->isMediatype("text") && !ct->isEmpty())
        return false;
    if (bodyIsDecoded)
        return true;
    if (bodyState == BodyState::AsRead) {
        rareForWriting().unconvertedBody = body;
        rareForWriting().unconvertedCrlf = crlf;
        bodyState = BodyState::DecodedInPlace;
    }
    body = decodedBody(q);
    crlf = false;
    if (!body.endsWith('\n'))
        body.append('\n');
    bodyIsDecoded = true;
    return true;
}

void Content::assemble()
{
    // Each node's head is rebuilt before the nodes below it are visited; a
    // frozen node keeps its own head and those below it.
    ContentWalker walker(this);
    while (Content *c = walker.next()) {
        if (ContentPrivate::get(c)->frozen) {
            walker.skipChildren();
        } else {
            ContentPrivate::prepareForWriting(c);
            ContentPrivate::assembleHead(c);
        }
    }
}

QByteArray Content::assembleHeaders()
{
    Q_D(Content);
    // The fields then stand in the block assembled; the head stays what it
    // was unless it is to become that block.
    if (!d->assemblingHead && !d->headApart)
        d->setHeadApart(d->headers.bytes(), d->headers.bytesInCrlf());
    return d->headers.assemble();
}

Headers::contentEncoding ContentPrivate::chooseEncoding(QByteArrayView data)
{
    // 8bit is not offered: it needs a transport that carries it.
    const QList<Headers::contentEncoding> usable = encodingsForData(data);
    if (usable.first() == Headers::Encoding7Bit)
        return Headers::Encoding7Bit;
    for (const Headers::contentEncoding e : usable) {
        if (e != Headers::Encoding8Bit)
            return e;
    }
    return Headers::EncodingBase64;
}

void ContentPrivate::prepareForWriting(Content *q)
{
    ContentPrivate *d = get(q);
    if (!d->childContents().isEmpty()) {
        // Without a boundary no reader finds the parts.
        // A type the caller chose is kept; parts without one are a
        // multipart/mixed.
        auto *ct = q->header<Headers::ContentType>(true);
        if (ct->isEmpty())
            ct->setMimeType("multipart/mixed");
        if (ct->isMultipart() && ct->boundary().isEmpty())
            ct->setBoundary(multiPartBoundary());
        return;
    }
    if (!d->bodyFromCaller || !d->bodyIsDecoded || d->body.isEmpty() || d->enclosedMessage())
        return;
    auto *cte = q->header<Headers::ContentTransferEncoding>();
    const Headers::contentEncoding given = cte ? cte->encoding() : Headers::Encoding7Bit;
    // Only the labels that promise lines of text are checked: 7bit (also
    // meant by no label) and 8bit. The other encodings make any data safe,
    // and a token the library does not know is the caller's business.
    if ((cte && !cte->token().isEmpty())
        || (given != Headers::Encoding7Bit && given != Headers::Encoding8Bit))
        return;
    const auto *ct = q->header<Headers::ContentType>();
    const bool isText = !ct || ct->isEmpty() || ct->isText();
    // An enclosed message may only be 7bit, 8bit or binary.
    if (ct && ct->isMediatype("message"))
        return;
    const QByteArray data = d->bodyAsLf(q); // the body itself: set by the caller
    const QList<Headers::contentEncoding> usable = encodingsForData(data);
    if (isText && usable.contains(given) && (given == Headers::Encoding7Bit || cte))
        return; // 7bit text unlabelled, or 8-bit text the caller labelled 8bit
    // Data other than text goes in base64: as lines, its line ends would be
    // read back as CR LF by some readers and as LF by others.
    const Headers::contentEncoding chosen = isText ? chooseEncoding(data) : Headers::EncodingBase64;
    if (chosen == Headers::Encoding7Bit && !cte)
        return;
    q->header<Headers::ContentTransferEncoding>(true)->setEncoding(chosen);
}

void ContentPrivate::assembleIfChanged(Content *q)
{
    ContentPrivate *d = get(q);
    if (d->frozen)
        return;
    prepareForWriting(q);
    if ((!d->headIsSet && d->headBytes().isEmpty()) || d->headers.hasChanges())
        assembleHead(q);
}

namespace {

// Writes a node, or its body alone, into one buffer: the nodes below it are
// written in place as they come, so no byte is copied once per level, and a
// position is kept in each list of parts, so no call stack is used per level
// either. Enclosed messages are written on the same stack.
class ContentWriter
{
public:
    ContentWriter(QByteArray &out, bool useCrLf) : out(out), useCrLf(useCrLf) { }

    // Head, blank line and body.
    void writeContent(const Content *c)
    {
        enter(c);
        while (!levels.isEmpty())
            step();
    }

    // The body as an unfrozen node writes it, whether or not c is frozen.
    void writeBody(const Content *c)
    {
        levels.append({ c, false, 0, {} });
        while (!levels.isEmpty())
            step();
    }

private:
    // A node whose body is being written.
    struct Level
    {
        const Content *node;
        bool ownBodyDone = false; // the enclosed message or body bytes
        qsizetype nextPart = 0;
        QByteArray delimiter;
    };

    void enter(const Content *c)
    {
        // A head left behind by changed header objects is brought up to
        // date first; the node's content stays the same.
        ContentPrivate::assembleIfChanged(const_cast<Content *>(c));
        const ContentPrivate *d = ContentPrivate::get(c);
        const QByteArray head = d->lfHead();
        append(head);
        const QByteArray &frozenBody = d->frozenBody();
        // Exactly one blank line ends the head, so the body is read back as
        // it is; an entity read without one, with nothing after its head,
        // is written without one if its head reads back whole so.
        const bool empty = d->frozen
            ? frozenBody.isEmpty()
            : d->body.isEmpty() && d->childContents().isEmpty() && !d->enclosedMessage();
        // An entity read without a head is its body alone.
        const bool headless = d->readWithoutHead();
        if ((d->blankLine || !empty || (!d->frozen && !readsAsWholeHead(head))) && !headless) {
            if (!head.isEmpty() && !head.endsWith('\n'))
                append("\n\n");
            else if (!head.endsWith("\n\n"))
                append("\n");
        }
        if (d->frozen) {
            appendAsRead(c, frozenBody, d->frozenBodyCrlf());
            return;
        }
        levels.append({ c, false, 0, {} });
    }

    // Whether a reader takes all of head, written without a blank line after
    // it, for the head: a line in it that is neither a field nor a
    // continuation line (a field whose name lost its leading blank) would
    // begin the body.
    static bool readsAsWholeHead(const QByteArray &head)
    {
        qsizetype headEnd = 0;
        qsizetype bodyStart = 0;
        return findBlankLine(head, headEnd, bodyStart) == HeadSplit::NoBlankLine
            && headEnd == head.size();
    }

    void step()
    {
        Level &level = levels.last();
        const Content *q = level.node;
        const ContentPrivate *d = ContentPrivate::get(q);
        if (!level.ownBodyDone) {
            level.ownBodyDone = true;
            if (d->enclosedMessage() && q->bodyIsMessage()) {
                // Under a node read without a head (a part of a digest), an
                // enclosed message needs the blank line before it: its head
                // (a conversion may have given it one) would be read as the
                // node's, and a blank line it begins with as the node's end
                // of head.
                if (d->readWithoutHead())
                    append("\n");
                enter(d->enclosedContent()); // level may be gone now
            } else if (!d->body.isEmpty()) {
                const qsizetype start = out.size();
                appendEncodedBody(q, d);
                keepHeadless(q, start);
            }
            return;
        }
        if (!d->childContents().isEmpty()) {
            if (level.nextPart == 0) {
                const auto *ct = q->header<Headers::ContentType>();
                level.delimiter = "\n--" + (ct ? ct->boundary() : QByteArray());
                appendAsRead(q, d->rare().preamble, d->crlf, false);
                // The blank line after the head begins the body: the first
                // delimiter line needs a line end before it only after a
                // preamble.
                if (d->rare().preamble.isEmpty() && !d->lineEndBeforeParts)
                    append(QByteArrayView(level.delimiter).sliced(1));
                else
                    append(level.delimiter);
            } else {
                append(level.delimiter);
            }
            if (level.nextPart < d->childContents().size()) {
                append("\n");
                enter(d->childContents().at(level.nextPart++));
                return;
            }
            append("--\n");
            appendAsRead(q, d->rare().epilogue, d->crlf, false);
        }
        levels.removeLast();
    }

    // A body read without a head was read so because its first line is no
    // blank one; written with LF line ends, a CR before its first CR LF
    // makes it one ("\r\r\n" becomes "\r\n"), and a reader would take it
    // for the end of an empty head. A blank line before it is that head.
    void keepHeadless(const Content *q, qsizetype start)
    {
        const ContentPrivate *d = ContentPrivate::get(q);
        if (!d->readWithoutHead())
            return;
        const QByteArrayView body = QByteArrayView(out).sliced(start);
        if (body.startsWith('\n') || body.startsWith("\r\n"))
            out.insert(start, useCrLf ? "\r\n" : "\n");
    }

    void appendEncodedBody(const Content *q, const ContentPrivate *d)
    {
        const auto *cte = q->header<Headers::ContentTransferEncoding>();
        const auto encoding = cte && d->bodyIsDecoded ? cte->encoding() : Headers::Encoding7Bit;
        if (encoding == Headers::EncodingQuotedPrintable) {
            append(Tarnel::quotedPrintableEncode(d->bodyAsLf(q), false));
        } else if (encoding == Headers::EncodingBase64) {
            QByteArray r;
            Tarnel::base64Encode(d->bodyAsLf(q), r, true);
            append(r);
            append("\n");
        } else if (encoding == Headers::EncodingUuencode) {
            // A uuencoded body decoded in place (or set anew) is encoded
            // again, so that what is written still matches its label.
            append(Tarnel::uuencode(d->bodyAsLf(q), uuencodeFileName(q)));
        } else if (d->fileCoding != ContentPrivate::FileCoding::None) {
            appendAsRead(q, d->decodedFile(), false);
        } else {
            appendAsRead(q, d->body, d->crlf);
        }
    }

    // The name on the begin line: the part's file name on one line, or "file".
    static QByteArray uuencodeFileName(const Content *q)
    {
        QString name;
        if (const auto *cd = q->header<Headers::ContentDisposition>())
            name = cd->filename();
        if (const auto *ct = q->header<Headers::ContentType>(); name.isEmpty() && ct)
            name = ct->name();
        QByteArray bytes = name.toUtf8();
        for (char &c : bytes) {
            if (uchar(c) < 0x20 || c == 0x7f)
                c = '_';
        }
        return bytes.isEmpty() ? QByteArrayLiteral("file") : bytes;
    }

    // Bytes the tree holds with LF line ends.
    void append(QByteArrayView s)
    {
        if (useCrLf) {
            appendLfToCrLf(out, s);
            return;
        }
        out.append(s);
    }

    // The body, preamble or epilogue of q as stored: bytes read with CR LF
    // line ends are written with LF ones, or as read for CR LF output; a
    // binary body is written as it is either way. Under the LF blank line
    // written before them they are read back as written, CRs included; a
    // message without a head has no such line, and a reader takes it as CR
    // LF text if it holds a CR LF: a CR before a CR LF stays in that form.
    void appendAsRead(const Content *q, const QByteArray &bytes, bool crlf, bool isBody = true)
    {
        const bool asStored = (isBody && ContentPrivate::isBinary(q))
            || (!useCrLf && crlf && isHeadlessMessage(q) && bytes.contains("\r\r\n"));
        if (!asStored && useCrLf)
            appendLfToCrLf(out, bytes, crlf);
        else if (!asStored && isBody && isLfFormAllCrLf(bytes, crlf))
            appendLfToCrLf(out, crlf ? CRLFtoLF(bytes) : bytes);
        else if (!asStored && crlf)
            appendCrLfToLf(out, bytes);
        else
            out.append(bytes);
    }

    // Whether a body in LF form would end every line with a CR: read under
    // an LF blank line, such a body is taken as CR LF text, so it is written
    // in CR LF form, its CRs doubled, to be read back as it is.
    static bool isLfFormAllCrLf(const QByteArray &bytes, bool crlf)
    {
        // In CR LF form such a body ends every line in CR CR LF.
        return everyLfAfterCrs(bytes, crlf ? 2 : 1);
    }

    static bool isHeadlessMessage(const Content *q)
    {
        const ContentPrivate *d = ContentPrivate::get(q);
        return !q->parent() && d->readWithoutHead();
    }

    QByteArray &out;
    const bool useCrLf;
    QList<Level> levels;
};

} // namespace

QByteArray Content::encodedContent(bool useCrLf) const
{
    QByteArray e;
    ContentWriter(e, useCrLf).writeContent(this);
    return e;
}

QByteArray Content::encodedBody() const
{
    Q_D(const Content);
    if (d->frozen)
        return d->frozenBodyCrlf() ? CRLFtoLF(d->frozenBody()) : d->frozenBody();
    return d->writeBody(this);
}

QByteArray ContentPrivate::writeBody(const Content *q) const
{
    Q_ASSERT(get(q) == this);
    QByteArray r;
    ContentWriter(r, false).writeBody(q);
    return r;
}

QByteArray Content::decodedContent() const
{
    Q_D(const Content);
    if (d->body.isEmpty())
        return {};
    const auto *cte = header<Headers::ContentTransferEncoding>();
    if (!cte || d->bodyIsDecoded)
        return d->bodyAsLf(this);

    const Headers::contentEncoding encoding = cte->encoding();
    QByteArray result = d->decodeTransferEncoding(this, encoding);
    // Text in quoted-printable or in no encoding drops the line break that
    // ends it; decoded data keeps every byte.
    if (encoding != Headers::EncodingBase64 && encoding != Headers::EncodingUuencode
        && encoding != Headers::EncodingBinary && result.endsWith('\n'))
        result.chop(1);
    return result;
}

QByteArray ContentPrivate::decodeTransferEncoding(const Content *q,
                                                  Headers::contentEncoding encoding) const
{
    switch (encoding) {
    case Headers::EncodingQuotedPrintable:
        // Read in place: no LF copy of a CR LF body first.
        return Tarnel::quotedPrintableDecode(body, crlf);
    case Headers::EncodingUuencode:
        return Tarnel::uudecode(bodyAsLf(q));
    case Headers::EncodingBase64:
        // Line ends are outside the alphabet: CRs need no conversion.
        return Tarnel::base64Decode(body);
    default:
        return bodyAsLf(q);
    }
}

QByteArray ContentPrivate::decodedBody(const Content *q) const
{
    if (bodyIsDecoded)
        return bodyAsLf(q);
    if (const auto *cte = q->header<Headers::ContentTransferEncoding>())
        return decodeTransferEncoding(q, cte->encoding());
    return bodyAsLf(q);
}

QString Content::decodedText(DecodedTextTrimOption trim) const
{
    Q_D(const Content);
    // Reading changes nothing, so several threads may read one tree.
    if (!ContentPrivate::isTextLike(this))
        return {};
    const QByteArray bytes = d->decodedBody(this);

    QStringDecoder decoder;
    if (const auto *ct = header<Headers::ContentType>())
        decoder = QStringDecoder(ct->charset().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::System);
    QString text = decoder.decode(bytes);

    switch (trim) {
    case TrimOneNewline:
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        break;
    case TrimAllSpace: {
        qsizetype n = text.size();
        while (n > 0 && text.at(n - 1).isSpace())
            --n;
        text.truncate(n);
        break;
    }
    default: {
        qsizetype n = text.size();
        while (n > 0 && text.at(n - 1) == QLatin1Char('\n'))
            --n;
        text.truncate(n);
        break;
    }
    }
    return text;
}

void Content::fromUnicodeString(const QString &s)
{
    Q_D(Content);
    auto *ct = header<Headers::ContentType>(true);
    QStringEncoder encoder(ct->charset().constData());
    if (!encoder.isValid()) {
        // A charset no reader knows would make the body unreadable: write
        // UTF-8 and say so, as encoded words do.
        encoder = QStringEncoder(QStringConverter::Utf8);
        ct->setCharset("UTF-8");
    }
    setBody(encoder.encode(s));
}

void Content::changeEncoding(Headers::contentEncoding e)
{
    Q_D(Content);
    auto *cte = header<Headers::ContentTransferEncoding>(true);
    if (cte->encoding() == e)
        return;
    if (d->decodeBodyForText(this)) {
        // Text is encoded when written.
        cte->setEncoding(e);
        return;
    }
    if (e != Headers::EncodingBase64)
        return;
    QByteArray encoded;
    Tarnel::base64Encode(decodedContent(), encoded, true);
    d->body = encoded;
    d->fileCoding = ContentPrivate::FileCoding::None;
    d->crlf = false;
    cte->setEncoding(Headers::EncodingBase64);
    d->bodyIsDecoded = false;
}

bool ContentPrivate::isTextLike(const Content *c)
{
    const auto *ct = c->header<Headers::ContentType>();
    return !ct || ct->isMediatype("text") || ct->isEmpty();
}

Content *Content::textContent()
{
    return firstTextLike(this);
}

const Content *Content::textContent() const
{
    return firstTextLike(this);
}

qsizetype Content::size() const
{
    Q_D(const Content);
    const qsizetype n = d->decodedFileSize();
    const auto *cte = header<Headers::ContentTransferEncoding>();
    if (cte && cte->encoding() == Headers::EncodingBase64)
        return Tarnel::Codec::codecForName("base64")->maxEncodedSizeFor(n,
                                                                        Tarnel::Codec::NewlineLF);
    return n;
}

} // namespace Quelm
