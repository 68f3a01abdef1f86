#ifndef QUELM_CONTENT_H
#define QUELM_CONTENT_H

#include "contentindex.h"
#include "headerbase.h"
#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDebug>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <utility>

namespace Quelm {

namespace Headers {
class ContentType;
class ContentTransferEncoding;
class ContentDisposition;
class ContentDescription;
class ContentLocation;
class ContentID;
} // namespace Headers

class ContentPrivate;
class Message;

/**
 * Something parse() met in a node's bytes that the grammar does not allow,
 * and read as well as it could. A defect is a report only: what is read is
 * the same whether or not anybody asks for the defects.
 *
 * A plain value; reentrant.
 */
struct QUELM_EXPORT ContentDefect
{
    /** What was tolerated. */
    enum Kind {
        /** The head did not end in a blank line; it ended at the first line
         *  that is no header field (the offset), or at the end. */
        MissingBlankLine,
        /** The entity began with lines that are no header fields: it has no
         *  head, and all of it is body. */
        MissingHead,
        /** A line of the head that is neither a field nor a continuation line;
         *  it is no part of any field. */
        HeaderWithoutColon,
        /** A multipart body without its closing delimiter line: the last part
         *  runs to the end of the body (the offset). */
        BoundaryNeverClosed,
        /** A field holding "=?" that starts no encoded word that can be
         *  decoded; the text is kept as it stands. */
        BadEncodedWord,
        /** A field whose value its header class cannot read in full; what
         *  could be read is used, the field's bytes are kept as read. */
        UnparsableField,
        /** A multipart or enclosed message nested deeper than the library
         *  reads; its body is kept as bytes. */
        NestingLimitReached,
        /** Memory ran out: setContent() kept nothing of the bytes, or
         *  parse() left the node without header objects and sub-contents. */
        OutOfMemory,
    };

    /** What was tolerated. */
    Kind kind = MissingBlankLine;
    /**
     * Where: a byte offset in the bytes given to setContent() of the
     * top-level node (for a field, where its line begins). Lines of a head
     * read with mixed line ends are counted as if they all ended like its
     * first line.
     */
    qsizetype offset = 0;
    /** The field's name or the boundary, when the defect concerns one; else empty. */
    QByteArray detail;

    /** A short lower-case name of kind ("missing-blank-line", ...). */
    static QByteArray kindName(Kind kind);
};

/**
 * One MIME entity: a node of a message tree. It holds the raw header block,
 * the header objects made from it, the body, and either the child contents
 * of a multipart body or one enclosed message.
 *
 * A node owns its header objects and its child contents, and shares its
 * enclosed message with the callers of bodyAsMessage(). Pointers handed out
 * by the lookups stay valid until the header is removed or the node is
 * cleared, reparsed or deleted.
 *
 * Reentrant: separate trees may be used in separate threads at once. The
 * const functions, the headers' included, change nothing, so several
 * threads may read one tree at once; a non-const call (such as parse(),
 * assemble(), setBody() or an accessor with create) must not overlap any
 * other use of that tree.
 */
class QUELM_EXPORT Content
{
public:
    /** What decodedText() removes from the end of the text. */
    enum DecodedTextTrimOption {
        TrimOneNewline = 0, ///< one final LF
        TrimAllNewlines = 1, ///< every trailing LF
        TrimAllSpace = 2 ///< all trailing white space
    };

    /**
     * Constructing with a parent does not add the node to the parent's
     * children; appendContent() does that.
     */
    explicit Content(Content *parent = nullptr);
    /** Deletes the node, its headers and its children, and takes it out of its parent's children.
     */
    virtual ~Content();

    // Raw data.

    /**
     * Splits s into head and body at the first blank line. Header objects
     * and children stay until parse(). When memory runs out, head and body
     * are left empty and defects() reports ContentDefect::OutOfMemory.
     */
    void setContent(const QByteArray &s);
    /** The header block as read or last assembled, each field ending in LF. */
    QByteArray head() const;
    /** Stores h, ending in LF (an empty h gives "\n"). */
    void setHead(const QByteArray &h);
    /** The body bytes as held: as read by setContent(), or as given to setBody() or
     * setEncodedBody(). */
    QByteArray body() const;
    /** Sets a body that holds the data itself. */
    void setBody(const QByteArray &b);
    /** Sets a body in the form that Content-Transfer-Encoding names. */
    void setEncodedBody(const QByteArray &b);
    /** The text of a multipart body before its first boundary. */
    QByteArray preamble() const;
    /** Sets the text written before the first boundary. */
    void setPreamble(const QByteArray &preamble);
    /** The text of a multipart body after its closing boundary. */
    QByteArray epilogue() const;
    /** Sets the text written after the closing boundary. */
    void setEpilogue(const QByteArray &epilogue);

    /**
     * Makes the header objects from the head and, by media type, the
     * sub-contents from the body: the parts of a multipart body, the text
     * and files of a text body that carries uuencoded or yEnc files, or the
     * enclosed message of a message/rfc822 body. Replaces what an earlier
     * parse made; a parsed node parses to the same tree again. Parts and
     * enclosed messages nested deeper than a fixed limit keep their bodies
     * as read. When memory runs out, the node is left without header objects
     * and sub-contents, and defects() reports ContentDefect::OutOfMemory.
     */
    void parse();

    /** A frozen node is written back as it was read; children keep their flag. */
    void setFrozen(bool frozen = true);
    /** Whether the node is written back as read; see setFrozen(). */
    bool isFrozen() const;

    /** Whether the node holds anything: a head, a body, children or an enclosed message. */
    bool hasContent() const;
    /** Deletes the header objects and the children and empties head and body. */
    void clear();
    /**
     * Empties the child list (deleting the children when del is true) and
     * drops the enclosed message.
     */
    void clearContents(bool del = true);

    // Header list. A name matches a header whose type() equals it ignoring
    // ASCII case.

    /** A copy of the list; the objects stay owned by this node. */
    QList<Headers::Base *> headers();
    /** The same list, read-only, for a const node. */
    QList<const Headers::Base *> headers() const;
    /** The first header named name, owned by this node; null when there is none. */
    Headers::Base *headerByType(QByteArrayView name);
    /** The same header, read-only, for a const node; null when there is none. */
    const Headers::Base *headerByType(QByteArrayView name) const;
    /** Every header named name, in list order; the objects stay owned by this node. */
    QList<Headers::Base *> headersByType(QByteArrayView name);
    /** The same headers, read-only, for a const node. */
    QList<const Headers::Base *> headersByType(QByteArrayView name) const;
    /** Whether a header named name exists. */
    bool hasHeader(QByteArrayView name) const;
    /** Deletes the first matching header; false when none matches. */
    bool removeHeader(QByteArrayView name);
    /**
     * Replaces the first header of h's name (if any) by h, at the end of the
     * list. Takes ownership of h.
     */
    void setHeader(Headers::Base *h);
    /** Appends h, whatever headers of its name exist. Takes ownership of h. */
    void appendHeader(Headers::Base *h);

    /**
     * The first header of class T; with create, a new empty T is appended
     * when there is none.
     */
    template<typename T> T *header(bool create);
    /** The first header of class T, owned by this node; null when there is none. */
    template<typename T> T *header();
    /** The same header, read-only, for a const node; null when there is none. */
    template<typename T> const T *header() const;

    // MIME header accessors
    // (x(true) appends an empty header when missing; x() const only looks.)
    // The node owns the header; the pointer lives as long as it is in the list.

    /** The Content-Description header, owned by the node; with create, added empty when missing. */
    Headers::ContentDescription *contentDescription(bool create);
    /** The Content-Description header, owned by the node; null when missing. */
    Headers::ContentDescription *contentDescription();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ContentDescription *contentDescription() const;
    /** The Content-Location header, owned by the node; with create, added empty when missing. */
    Headers::ContentLocation *contentLocation(bool create);
    /** The Content-Location header, owned by the node; null when missing. */
    Headers::ContentLocation *contentLocation();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ContentLocation *contentLocation() const;
    /** The Content-Type header, owned by the node; with create, added empty when missing. */
    Headers::ContentType *contentType(bool create);
    /** The Content-Type header, owned by the node; null when missing. */
    Headers::ContentType *contentType();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ContentType *contentType() const;
    /** The Content-Transfer-Encoding header, owned by the node; with create, added empty. */
    Headers::ContentTransferEncoding *contentTransferEncoding(bool create);
    /** The Content-Transfer-Encoding header, owned by the node; null when missing. */
    Headers::ContentTransferEncoding *contentTransferEncoding();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ContentTransferEncoding *contentTransferEncoding() const;
    /** The Content-Disposition header, owned by the node; with create, added empty when missing. */
    Headers::ContentDisposition *contentDisposition(bool create);
    /** The Content-Disposition header, owned by the node; null when missing. */
    Headers::ContentDisposition *contentDisposition();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ContentDisposition *contentDisposition() const;

    // Identifier accessors

    /** The Content-ID header, owned by the node; with create, added empty when missing. */
    Headers::ContentID *contentID(bool create);
    /** The Content-ID header, owned by the node; null when missing. */
    Headers::ContentID *contentID();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ContentID *contentID() const;

    // Tree. The sub-contents are the enclosed message alone when there is
    // one, and the child contents otherwise.

    /** The sub-contents, owned by this node; empty for a leaf. */
    QList<Content *> contents() const;
    /** The node this one is a child of; null for a top-level node. */
    Content *parent();
    /** The node this one is a child of, read-only; null for a top-level node. */
    const Content *parent() const;
    /**
     * Moves the node under p: out of its current parent's children, and into
     * p's children when p already has sub-contents. A parent the node already
     * has changes nothing.
     */
    void setParent(Content *p);
    /** Whether the node has no parent. */
    bool isTopLevel() const;
    /** The root of the tree this node is in; this node when it has no parent. */
    Content *topLevel();
    /** As the other topLevel(), read-only. */
    const Content *topLevel() const;
    /**
     * Adds c as the last child, taking ownership and making this node its
     * parent. Nothing happens for a null c, an enclosed message, or this
     * node or one of its ancestors (which would make a cycle).
     */
    void appendContent(Content *c);
    /** As appendContent(), adding c as the first child. */
    void prependContent(Content *c);
    /**
     * Removes c from the children and hands it to the caller; null when c is
     * not a child.
     */
    Content *takeContent(Content *c);
    /**
     * Deletes oldContent and appends newContent, taking ownership of it;
     * nothing when oldContent is not a child.
     */
    void replaceContent(Content *oldContent, Content *newContent);

    /** The bytes held: the head, and the body or the sub-contents. */
    qsizetype storageSize() const;

    // Content index: paths of dotted 1-based positions among the sub-contents.

    /** This node's path from its top-level node (empty for a top-level node). */
    ContentIndex index() const;
    /** The path from this node down to c; empty when c is not below it. */
    ContentIndex indexForContent(const Content *c) const;
    /**
     * The node index names below this one; this node for the empty index,
     * null when a number names no sub-content.
     */
    Content *content(const ContentIndex &index);
    /** As the other content(), read-only. */
    const Content *content(const ContentIndex &index) const;

    // Writing and decoding.

    /**
     * Rebuilds the head from the header objects, then assembles every
     * sub-content. A frozen node is left as it is.
     */
    void assemble();
    /**
     * Head, separating blank line and encoded body; with useCrLf every line
     * ends in CR LF.
     */
    QByteArray encodedContent(bool useCrLf = false) const;
    /** The body in wire form, children and boundaries included. */
    QByteArray encodedBody() const;
    /** The body with its transfer encoding undone. */
    QByteArray decodedContent() const;
    /**
     * The body of a text node as Unicode, trimmed at its end; a null string
     * for a node that is not text. The node is not changed.
     */
    QString decodedText(DecodedTextTrimOption trim = TrimOneNewline) const;
    /**
     * Sets the body to s in the Content-Type's charset; a charset no codec
     * knows is replaced by UTF-8.
     */
    void fromUnicodeString(const QString &s);
    /**
     * Changes the transfer encoding of the body where possible: any encoding
     * for text, only base64 for other data.
     */
    void changeEncoding(Headers::contentEncoding e);
    /** This node when it is text, else the first text node below it, or null. */
    Content *textContent();
    /** As the other textContent(), read-only. */
    const Content *textContent() const;
    /**
     * The length of the body; for a base64 body the codec's bound of its
     * encoded length.
     */
    qsizetype size() const;

    /**
     * The attachments below a multipart node (other than related), in tree
     * order; parts that are no attachment are searched in turn. A node
     * visited without a Content-Type gets an empty one.
     */
    QList<Content *> attachments();

    // Enclosed messages: a message/rfc822 body parsed as a Message, the
    // node's single sub-content and written in place of its body.

    /** The Content-Type is message/rfc822, in any case; no header is added. */
    bool bodyIsMessage() const;
    /**
     * The enclosed message when bodyIsMessage(); null otherwise. The node
     * shares it with the caller: it lives while either holds it, and leaves
     * the tree when the node is cleared or parsed again.
     */
    QSharedPointer<Message> bodyAsMessage();
    /** As the other bodyAsMessage(), read-only. */
    QSharedPointer<const Message> bodyAsMessage() const;

    /**
     * What the last parse() of this node tolerated in its own head and body,
     * in the order met: head and field defects first, then those of the body.
     * Sub-contents report their own; walk the tree for all of them. Field
     * defects are found when asked, from the head as read. Empty for a node
     * that was not parsed or holds nothing odd.
     */
    QList<ContentDefect> defects() const;

    // Building. Each call adds one part and makes the multipart structure it
    // needs: a node that is not yet the multipart asked for gets one, put in
    // its place among its parent's parts (a pointer to the node keeps naming
    // the same part) or, for a top-level node or an enclosed message, made
    // of its content moved into a new first part (its other fields, such as
    // Subject, stay). New parts are owned by the tree. Bodies get their
    // transfer encoding when written.

    /**
     * Adds text as a part of type "text/" and subtype ("plain" or "html"), in UTF-8. An empty
     * node becomes the text part itself; otherwise the part is added to a multipart/mixed.
     * Returns the text part, owned by the tree; never null.
     */
    Content *addTextPart(const QString &text,
                         const QByteArray &subtype = QByteArrayLiteral("plain"));
    /**
     * Adds a multipart/alternative of plainText (text/plain) and html (text/html), both in
     * UTF-8: an empty node becomes it, otherwise it is added to a multipart/mixed. Returns
     * the alternative node (its parts are contents().at(0) and at(1)), owned by the tree;
     * never null.
     */
    Content *addAlternativeParts(const QString &plainText, const QString &html);
    /**
     * Adds data as an attachment to a multipart/mixed: Content-Type mimeType (lower-cased;
     * application/octet-stream when it is not a MIME type), Content-Disposition attachment,
     * and fileName (any Unicode text; written as RFC 2231 parameters) as the disposition's
     * filename and the type's name. An empty fileName names no file. Returns the new part,
     * owned by the tree; never null.
     */
    Content *addAttachment(const QByteArray &data, const QByteArray &mimeType,
                           const QString &fileName);
    /**
     * Adds the file at filePath as an attachment, named by the file's name, its type found
     * by QMimeDatabase from the name and the contents. Returns the new part, owned by the
     * tree, or null (with a warning naming the file) when the file cannot be read.
     */
    Content *addAttachmentFromFile(const QString &filePath);
    /**
     * Adds data (of type mimeType, optionally named fileName) as an inline part related to
     * this node, such as an image that an HTML part shows: this node and the new part become
     * the parts of a multipart/related whose root is this node. The part gets a new
     * Content-ID; an HTML root refers to it as "cid:" followed by
     * contentID()->identifier(). Returns the new part, owned by the tree; never null.
     */
    Content *addRelatedPart(const QByteArray &data, const QByteArray &mimeType,
                            const QString &fileName = QString());
    /**
     * Adds message as a message/rfc822 part of a multipart/mixed, sharing it (it is not
     * copied). A parsed message is written back exactly as read unless it is changed.
     * Returns the new part, owned by the tree, or null when message is null, already
     * belongs to a tree, or holds this node.
     */
    Content *addMessagePart(const QSharedPointer<Message> &message);

    // Reading helpers.

    /**
     * The file name the part carries: the Content-Disposition filename, else the
     * Content-Type name; empty when it has neither. Untrusted: see safeFileName().
     */
    QString fileName() const;
    /** fileName() made safe to create in a directory (Quelm::safeFileName()); may be empty. */
    QString safeFileName() const;

protected:
    /**
     * The header block made from the header objects; Message and
     * NewsArticle complete their heads first.
     */
    virtual QByteArray assembleHeaders();

    /** The private data, owned; subclasses extend it. */
    ContentPrivate *d_ptr;

private:
    void parseNode(); // parse() without the handling of a failed allocation

    Q_DECLARE_PRIVATE(Content)
    Q_DISABLE_COPY_MOVE(Content)
};

template<typename T> T *Content::header(bool create)
{
    T *h = header<T>();
    if (!h && create) {
        h = new T;
        appendHeader(h);
    }
    return h;
}

template<typename T> T *Content::header()
{
    // The node is not const here, so neither is what it owns.
    return const_cast<T *>(std::as_const(*this).header<T>());
}

template<typename T> const T *Content::header() const
{
    const Headers::Base *first = headerByType(T::staticType());
    if (const T *t = dynamic_cast<const T *>(first))
        return t;
    if (!first)
        return nullptr;
    /**
     * A header of another class that carries the same name (a caller's
     * generic header) is passed over rather than cast.
     */
    const auto candidates = headersByType(T::staticType());
    for (const Headers::Base *h : candidates) {
        if (const T *t = dynamic_cast<const T *>(h))
            return t;
    }
    return nullptr;
}

/** The longest name, in bytes of UTF-8, that safeFileName() returns. */
constexpr qsizetype MaxSafeFileNameBytes = 200;

/**
 * A file name from a message (which its sender chose) made safe to create inside a
 * directory on any common system: the last path component only, without control or
 * format characters, without leading and trailing dots and blanks, the characters that
 * Windows forbids replaced by '_', a device name that Windows reserves prefixed with '_',
 * and at most MaxSafeFileNameBytes of UTF-8, shortened in the middle of the stem so that
 * the extension stays. Empty when nothing is left.
 */
QUELM_EXPORT QString safeFileName(const QString &untrusted);

/**
 * Writes a short description of c for debugging: its MIME type, its file name when it has
 * one, and its number of parts, or "Content(null)".
 */
QUELM_EXPORT QDebug operator<<(QDebug debug, const Content *c);
/** As operator<<(QDebug, const Content *) for &c. */
QUELM_EXPORT QDebug operator<<(QDebug debug, const Content &c);

} // namespace Quelm

#endif // QUELM_CONTENT_H
