// Turning the raw head and body of a node into header objects and a tree.

#include "bodyparsers_p.h"
#include "content.h"
#include "content_p.h"
#include "mimeheaders.h"
#include "tarnel_p.h"
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <memory>
#include <new>

#include <QScopeGuard>

namespace Quelm {

namespace {

// A child made by converting a text body; it is not parsed. Made without a
// parent, it is appended without a search of the children before it.
Content *addConvertedChild(Content *q, const QByteArray &mimeType)
{
    auto *child = new Content;
    child->header<Headers::ContentType>(true)->setMimeType(mimeType);
    q->appendContent(child);
    return child;
}

// The text outside the files, with the line ends it was read with. Read
// again from a written copy, as a part of its own, it may give up files the
// scan of the whole body did not take (one without end line after a
// complete one, say): those are taken from it now.
void addTextChild(Content *q, const QByteArray &text, bool crlf)
{
    Content *child = addConvertedChild(q, "text/plain");
    // In the charset the text was read in.
    const QString charset = q->contentType()->parameter("charset");
    if (!charset.isEmpty())
        child->contentType()->setParameter("charset", charset);
    child->header<Headers::ContentTransferEncoding>(true)->setEncoding(Headers::Encoding7Bit);
    child->setBody(text);
    // The text as read: written as it is, not given a new encoding.
    ContentPrivate::get(child)->bodyFromCaller = false;
    ContentPrivate::get(child)->crlf = crlf;
    ContentPrivate::get(child)->convertText(child);
}

Content *addFileChild(Content *q, const QByteArray &mimeType, const QByteArray &fileName)
{
    Content *child = addConvertedChild(q, mimeType);
    const QString name = QString::fromLatin1(fileName);
    child->header<Headers::ContentType>(true)->setName(name);
    auto *disposition = child->header<Headers::ContentDisposition>(true);
    disposition->setDisposition(Headers::DispositionAttachment);
    disposition->setFilename(name);
    return child;
}

// The file's bytes, exactly, whatever type its name gives it: held as the
// text they were taken from (text, a slice of the body read) and decoded
// when read; written in base64. An empty file is held as no body.
void setFileBody(Content *child, const QByteArray &text, ContentPrivate::FileCoding coding,
                 qsizetype size)
{
    child->header<Headers::ContentTransferEncoding>(true)->setEncoding(Headers::EncodingBase64);
    child->setBody(size > 0 ? text : QByteArray());
    if (size > 0)
        ContentPrivate::get(child)->fileCoding = coding;
}

} // namespace

bool ContentPrivate::headAsAtParse() const
{
    if (!headReplaced)
        return true;
    const Rare &r = rare();
    if (headInCrlf() == r.headAtParseInCrlf)
        return headBytes() == r.headAtParse;
    return lfHead() == (r.headAtParseInCrlf ? CRLFtoLF(r.headAtParse) : r.headAtParse);
}

void ContentPrivate::restoreBodyForReparse(Content *q)
{
    const BodyState state = std::exchange(bodyState, BodyState::AsRead);
    QByteArray boundary;
    if (m_rare)
        boundary = std::exchange(m_rare->convertedBoundary, {});
    if (state == BodyState::AsRead)
        return;
    if (state == BodyState::DecodedInPlace) {
        // The head that named the encoding reads the encoded bytes again; a
        // rebuilt one gets the body encoded as its header objects say.
        if (headAsAtParse()) {
            body = rare().unconvertedBody;
            crlf = rare().unconvertedCrlf;
            bodyIsDecoded = false;
        } else {
            body = writeBody(q);
            crlf = false;
        }
        return;
    }
    if (state == BodyState::Converted && headFromConversion) {
        // The head the conversion wrote gives way to the head it read.
        setHeadBytes(rare().headAtParse, rare().headAtParseInCrlf);
        headReplaced = false;
        headFromConversion = false;
    }
    if (state == BodyState::Converted && headAsAtParse()) {
        // The head still names the type the text was read as: convert the
        // same text again.
        body = rare().unconvertedBody;
        crlf = rare().unconvertedCrlf;
        bodyIsDecoded = rare().bodyDecodedBeforeConversion;
        rareForWriting().convertedBoundary = boundary;
        return;
    }
    if (state == BodyState::Converted && bodyIsDecoded && !body.isEmpty()) {
        // A piece of a split file held as its text: a rebuilt head reads
        // it in the encoding the head names.
        body = writeBody(q);
        crlf = false;
        return;
    }
    if (!body.isEmpty() || (childContents().isEmpty() && !enclosedMessage()))
        return;
    if (frozen && !rare().savedBody.isEmpty()) {
        body = rare().savedBody;
        crlf = rare().savedCrlf;
    } else {
        body = writeBody(q);
        crlf = false;
    }
}

bool ContentPrivate::splitMultipart(Content *q, const QByteArray &boundary, bool digest)
{
    if (boundary.isEmpty())
        return false;
    QList<QByteArray> parts;
    QList<qsizetype> offsets;
    {
        MultipartSplitter splitter(body, boundary, crlf);
        if (!splitter.parse())
            return false;
        if (!splitter.preamble().isEmpty() || !splitter.epilogue().isEmpty()) {
            rareForWriting().preamble = splitter.preamble();
            rareForWriting().epilogue = splitter.epilogue();
        } else {
            clearRare(&Rare::preamble);
            clearRare(&Rare::epilogue);
        }
        lineEndBeforeParts = splitter.lineEndBeforeFirst();
        parts = splitter.parts(); // shared; the splitter's copies go with it
        offsets = splitter.partOffsets();
        if (!splitter.isClosed())
            addBodyDefect(ContentDefect::BoundaryNeverClosed, bodyOffset + body.size(), boundary);
    }
    body.clear();

    // All children are made before any is parsed, so the raw parts are
    // freed one by one rather than held through the whole recursion.
    QList<Content *> &children = childContentsForWriting();
    children.reserve(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray &part = parts[i];
        auto *child = new Content(q);
        ContentPrivate *cd = ContentPrivate::get(child);
        cd->setEntity(part, crlf);
        cd->entityOffset = entityOffset + bodyOffset + offsets.at(i);
        part = QByteArray();
        cd->frozen = frozen;
        children.append(child);
    }
    // Freed, not only emptied: they are not needed while the parts parse.
    parts = QList<QByteArray>();
    offsets = QList<qsizetype>();
    partDefault = digest ? PartDefault::Message : PartDefault::Text;
    const auto known = qScopeGuard([this] { partDefault = PartDefault::Unknown; });
    for (Content *child : childContents())
        child->parse();
    bodyState = BodyState::InSubContents;
    return true;
}

// A new Content-Type in the place of the first one read, if any: the head
// keeps its order, so a written copy reads as the same head. It keeps the
// charset the text was read in: raw 8-bit text in the node's fields is read
// in it, in a written copy as now, and the text beside the files keeps it.
Headers::ContentType *ContentPrivate::freshContentType(Content *q)
{
    auto *ct = new Headers::ContentType;
    ContentPrivate *d = get(q);
    const qsizetype i = d->headers.indexOf("Content-Type");
    if (i < 0) {
        q->appendHeader(ct);
        return ct;
    }
    if (const auto *read = dynamic_cast<const Headers::ContentType *>(d->headers.at(i))) {
        const QString charset = read->parameter("charset");
        if (!charset.isEmpty())
            ct->setParameter("charset", charset);
    }
    d->headers.replaceAt(i, ct);
    return ct;
}

void ContentPrivate::keepBodyAsRead()
{
    Rare &r = rareForWriting();
    r.unconvertedBody = body;
    r.unconvertedCrlf = crlf;
    r.bodyDecodedBeforeConversion = bodyIsDecoded;
    bodyState = BodyState::Converted;
}

// Turns the node into a multipart/mixed of its text and its files.
void ContentPrivate::beginConversion(Content *q, Headers::ContentType *ct)
{
    keepBodyAsRead();
    body.clear();
    crlf = false;
    ct->setMimeType("multipart/mixed");
    Rare &r = rareForWriting();
    if (r.convertedBoundary.isEmpty())
        r.convertedBoundary = multiPartBoundary();
    ct->setBoundary(r.convertedBoundary);
    q->header<Headers::ContentTransferEncoding>(true)->setEncoding(Headers::Encoding7Bit);
    bodyIsDecoded = true;
}

void ContentPrivate::convertToPiece(Content *q, Headers::ContentType *ct,
                                    const EncodedTextScanner &scanner,
                                    Headers::contentEncoding label)
{
    keepBodyAsRead();
    ct->setMimeType("message/partial");
    ct->setPartialParams(scanner.partTotal(), scanner.partNumber());
    q->header<Headers::ContentTransferEncoding>(true)->setEncoding(label);
    bodyIsDecoded = true;
}

bool ContentPrivate::convertText(Content *q)
{
    // Each conversion makes a level: a text part that holds further files
    // is converted in turn, down to the nesting limit, as a written copy of
    // it would be when read.
    const int kinds = mayHoldEncodedFiles(body);
    if (!kinds || nestingDepth(q) >= MaxContentNestingDepth)
        return false;
    // The scanners read the body in place, its CR LF line ends as LF ones
    // (a binary body's CRs are bytes of it); what they take stays slices of it.
    const bool crlfText = crlf && !isBinary(q);
    const bool converted = ((kinds & MayHoldUuencode) && convertUuencoded(q, crlfText))
        || ((kinds & MayHoldYenc) && convertYenc(q, crlfText));
    if (converted)
        settleConversion(q);
    return converted;
}

void ContentPrivate::settleConversion(Content *q)
{
    // The objects the conversion made are dropped once written: the fields
    // are read from the bytes when asked, as those of any part are.
    for (Content *child : get(q)->childContents()) {
        assembleIfChanged(child);
        get(child)->headers.dropWrittenObjects();
    }
    ContentPrivate *d = get(q);
    if (d->frozen)
        return; // written as read
    const bool headWasRead = !d->headReplaced;
    assembleIfChanged(q);
    d->headers.dropWrittenObjects();
    d->headFromConversion = headWasRead && d->headReplaced;
}

bool ContentPrivate::convertUuencoded(Content *q, bool crlfText)
{
    UuencodeScanner scanner(body, lfHead(), crlfText);
    if (!scanner.parse())
        return false;
    auto *ct = freshContentType(q);
    if (scanner.isPiece()) {
        // The text as read, under a label that says so: a body read under
        // another label is the text now, as it is when a copy is read.
        convertToPiece(q, ct, scanner, Headers::Encoding7Bit);
        return true;
    }

    beginConversion(q, ct);
    addTextChild(q, scanner.nonEncodedText(), crlfText);
    const qsizetype count = scanner.blocks().size();
    for (qsizetype i = 0; i < count; ++i) {
        Content *child = addFileChild(q, scanner.mimeTypes().at(i), scanner.fileNames().at(i));
        // With several files each child gets its own block, begin and end
        // lines included; the decoder would otherwise always find the first.
        const QByteArray text = count == 1 ? rare().unconvertedBody : scanner.fileText(i);
        setFileBody(child, text, FileCoding::Uuencode, Tarnel::uudecodedSize(text));
    }
    return true;
}

bool ContentPrivate::convertYenc(Content *q, bool crlfText)
{
    YencScanner scanner(body, crlfText);
    if (!scanner.parse())
        return false;
    auto *ct = freshContentType(q);
    if (scanner.isPiece()) {
        // The text as read, written in base64.
        convertToPiece(q, ct, scanner, Headers::EncodingBase64);
        if (!crlfText)
            crlf = false; // a binary body's CRs are bytes of the text
        return true;
    }

    beginConversion(q, ct);
    addTextChild(q, scanner.nonEncodedText(), crlfText);
    const FileCoding coding = crlfText ? FileCoding::YencCrLf : FileCoding::Yenc;
    for (qsizetype i = 0; i < scanner.blockTexts().size(); ++i) {
        Content *child = addFileChild(q, scanner.mimeTypes().at(i), scanner.fileNames().at(i));
        const QByteArray &block = scanner.blockTexts().at(i);
        setFileBody(child, block, coding, qsizetype(scanner.fileSizes().at(i)));
    }
    return true;
}

namespace {

// Whether parts of the node q default to enclosed messages: the node is a
// multipart/digest (RFC 2046 5.1.5). While q splits its body it knows; at
// other times its Content-Type is asked.
bool partsDefaultToMessages(const Content *q)
{
    switch (ContentPrivate::get(q)->partDefault) {
    case ContentPrivate::PartDefault::Message:
        return true;
    case ContentPrivate::PartDefault::Text:
        return false;
    case ContentPrivate::PartDefault::Unknown:
        break;
    }
    const Headers::ContentType *ct = q->contentType();
    return ct && ct->isMimeType("multipart/digest");
}

// The node's Content-Type as parsing reads it, with the default filled in
// where it is missing or empty; typeField is its field, or -1 when the head
// has none. The list keeps no object: the field's is made when asked, with
// the same default, which counts as read (a field that did not parse is
// written back as it came, and a missing one is not added).
std::unique_ptr<Headers::ContentType> readContentType(Content *q, ContentPrivate *d,
                                                      qsizetype &typeField)
{
    typeField = d->headers.indexOf(Headers::ContentType::staticType());
    std::unique_ptr<Headers::ContentType> ct;
    if (typeField >= 0) {
        std::unique_ptr<Headers::Base> read = d->headers.readObject(typeField);
        if (dynamic_cast<Headers::ContentType *>(read.get())) {
            ct.reset(static_cast<Headers::ContentType *>(read.release()));
        } else {
            typeField = -1; // not a field parsing reads
        }
    }
    const bool hadType = ct != nullptr;
    if (!ct)
        ct = std::make_unique<Headers::ContentType>();
    // Raw 8-bit field text that is not UTF-8 is read in the charset the node
    // names, if any (us-ascii says nothing about such bytes).
    const QByteArray textCharset = ct->parameter("charset").toLatin1();
    d->headers.setTextCharset(
        textCharset.compare("us-ascii", Qt::CaseInsensitive) == 0 ? QByteArray() : textCharset);
    TypeDefault typeDefault = TypeDefault::None;
    if (ct->isEmpty()) {
        // A part of a digest defaults to an enclosed message; anything else
        // to plain text, keeping a charset it names.
        typeDefault = q->parent() && partsDefaultToMessages(q->parent())
            ? TypeDefault::EnclosedMessage
            : TypeDefault::PlainText;
        applyTypeDefault(ct.get(), typeDefault);
    }
    if (hadType)
        d->headers.setReadByParse(typeField, typeDefault);
    else
        d->headers.appendImplicitType(typeDefault);
    return ct;
}

} // namespace

void Content::parse()
{
    Q_D(Content);
    // A huge input may exhaust memory anywhere below: the node is reported
    // and left empty, and the process goes on.
    try {
        d->parseOutOfMemory = false;
        parseNode();
    } catch (const std::bad_alloc &) {
        d->clearHeaders();
        d->clearRare(&ContentPrivate::Rare::bodyDefects);
        clearContents(true);
        d->parseOutOfMemory = true;
    }
}

void Content::parseNode()
{
    Q_D(Content);
    d->settleFile();
    d->restoreBodyForReparse(this);

    d->clearHeaders();
    d->clearRare(&ContentPrivate::Rare::bodyDefects);
    // Parsing reads the fields it needs into objects of its own and keeps
    // none: the list makes its objects when they are asked for. The list
    // holds the head: with no field, clearHeaders() gave it the head.
    d->headers.parse(d->headers.bytes(), d->headers.bytesInCrlf());
    if (const qsizetype i = d->headers.indexOf(Headers::ContentTransferEncoding::staticType());
        i >= 0) {
        const std::unique_ptr<Headers::Base> read = d->headers.readObject(i);
        if (const auto *cte = dynamic_cast<const Headers::ContentTransferEncoding *>(read.get())) {
            d->bodyIsDecoded = cte->encoding() == Headers::Encoding7Bit
                || cte->encoding() == Headers::Encoding8Bit;
            d->headers.setReadByParse(i);
        }
    }
    if (d->frozen) {
        d->rareForWriting().savedBody = d->body;
        d->rareForWriting().savedCrlf = d->crlf;
    }
    clearContents(true);
    d->clearRare(&ContentPrivate::Rare::unconvertedBody);
    d->headReplaced = false;
    d->clearRare(&ContentPrivate::Rare::headAtParse);
    d->headIsSet = true;

    qsizetype typeField = -1;
    std::unique_ptr<Headers::ContentType> ct = readContentType(this, d, typeField);
    bool isText = ct->isMediatype("text");
    const bool isMultipart = ct->isMediatype("multipart");
    const bool isEnclosing = ContentPrivate::carriesMessage(ct.get());
    const QByteArray boundary = isMultipart ? ct->boundary() : QByteArray();
    const bool digest = isMultipart && ct->isMimeType("multipart/digest");
    // Not held while the parts below parse: they read types of their own.
    ct.reset();

    if (isMultipart) {
        // Deeper parts keep their bodies unsplit, written back as read.
        if (ContentPrivate::nestingDepth(this) >= MaxContentNestingDepth) {
            d->addBodyDefect(ContentDefect::NestingLimitReached, d->bodyOffset);
            return;
        }
        if (d->splitMultipart(this, boundary, digest))
            return;
        // Read as the plain text it is written back as: files in it are
        // found now, as they would be in a rewritten copy. The field as
        // read is kept.
        if (typeField >= 0)
            d->headers.setReadByParse(typeField, TypeDefault::ForcedPlainText);
        isText = true;
    }
    if (isText) {
        d->convertText(this);
        return;
    }
    if (isEnclosing)
        d->parseEnclosedMessage(this);
}

} // namespace Quelm
