#ifndef QUELM_CONTENT_P_H
#define QUELM_CONTENT_P_H

#include "content.h"
#include "headerblock_p.h"
#include "headerlist_p.h"
#include "transferencoding.h"

#include <memory>

namespace Quelm {

class EncodedTextScanner;

namespace Headers {
class ContentType;
}

// How many levels of multipart parts and enclosed messages parsing descends
// below a top-level node, counted through the parent pointers (an enclosed
// message must have its parent set before it is parsed). A node this deep
// keeps its body unsplit, so parsing hostile input recurses a bounded number
// of times whatever its nesting; 64 levels fit a 512 KiB thread stack with
// room to spare (a debug build overflows such a stack near 900 levels).
constexpr int MaxContentNestingDepth = 64;

class ContentPrivate
{
public:
    explicit ContentPrivate(Content *parent)
        : parent(parent)
        , frozen(false)
        , enclosed(false)
        , bodyIsDecoded(true)
        , bodyFromCaller(false)
        , headIsSet(false)
        , crlf(false)
        , blankLine(true)
        , headCrlf(false)
        , headApart(false)
        , assemblingHead(false)
        , headReplaced(false)
        , setContentOutOfMemory(false)
        , parseOutOfMemory(false)
        , lineEndBeforeParts(false)
        , headFromConversion(false)
    {
    }

    static ContentPrivate *get(Content *q) { return q->d_func(); }
    static const ContentPrivate *get(const Content *q) { return q->d_func(); }

    // Sets head and body from an entity: the head with LF line ends, the
    // body exactly as it follows the blank line, shared with s. Whether the
    // body has CR LF line ends (crlf) goes by the line that ends the head;
    // without a head, by enclosingCrLf (that of the body holding the entity;
    // for a message on its own, whether its body holds a CR LF).
    void setEntity(const QByteArray &s, bool enclosingCrLf = true);
    // The header lines: with LF line ends, or as read with CR LF ones
    // (headInCrlf()), a slice of the entity. Held once: they are the header
    // list's bytes, unless its fields stand in others (headApart).
    const QByteArray &headBytes() const { return headApart ? rare().head : headers.bytes(); }
    bool headInCrlf() const { return headApart ? rare().headInCrlf : headers.bytesInCrlf(); }
    void setHeadBytes(const QByteArray &h, bool inCrlf);
    void setHeadApart(const QByteArray &h, bool inCrlf);
    // The head with LF line ends, as head() shows it.
    QByteArray lfHead() const { return headInCrlf() ? CRLFtoLF(headBytes()) : headBytes(); }
    // Sets the head to h, with LF line ends.
    void setLfHead(const QByteArray &h);
    // The head old is replaced by h: kept as the head the last parse read,
    // when it was that head and h differs.
    void noteHeadReplaced(const QByteArray &old, bool oldInCrlf, const QByteArray &h);
    // Empties the head, as for a node that holds nothing.
    void clearHead() { setHeadBytes(QByteArray(), false); }
    // The head assembled from the header objects becomes the node's head.
    static void assembleHead(Content *q);
    // Whether the head is the one the last parse read.
    bool headAsAtParse() const;
    // Whether the Content-Transfer-Encoding says binary: such a body keeps
    // its bytes, CRs included.
    static bool isBinary(const Content *q);
    // Whether the node was read as a body alone, without a head, and has
    // none now.
    bool readWithoutHead() const { return headBytes().isEmpty() && headSplit == HeadSplit::NoHead; }
    // bytes (the body, preamble or epilogue) with LF line ends, as the tree
    // shows them; bytes read with CR LF line ends are converted.
    QByteArray asLf(const QByteArray &bytes) const;
    // What a frozen node writes as its body, and whether it has CR LF line ends.
    const QByteArray &frozenBody() const
    {
        return rare().savedBody.isEmpty() ? body : rare().savedBody;
    }
    bool frozenBodyCrlf() const { return rare().savedBody.isEmpty() ? crlf : rare().savedCrlf; }
    // The body with LF line ends, unless it is binary; a file held as the
    // text it was taken from, decoded.
    QByteArray bodyAsLf(const Content *q) const;
    // The file decoded from body, for a node whose fileCoding says so.
    QByteArray decodedFile() const;
    // Its size, without decoding it.
    qsizetype decodedFileSize() const;
    // A file held as encoded text becomes its decoded bytes: for parsing,
    // which reads the body as it is held.
    void settleFile();
    // The body with the transfer encoding named undone: quoted-printable,
    // base64 and uuencode decoded, anything else as bodyAsLf() gives it.
    QByteArray decodeTransferEncoding(const Content *q, Headers::contentEncoding encoding) const;
    // The body with its transfer encoding undone, the node unchanged; for
    // decodedText() and decodeBodyForText(), which keep a final LF.
    QByteArray decodedBody(const Content *q) const;
    // Deletes the header objects and empties the list; the head stays.
    void clearHeaders();
    // The number of ancestors of q, counted up to MaxContentNestingDepth.
    static int nestingDepth(const Content *q);
    // A node that textContent() takes: text, or no usable Content-Type.
    static bool isTextLike(const Content *c);
    // The enclosed message as a node, or null.
    Content *enclosedContent() const;
    // Decodes the body of a text node in place; false for other nodes.
    // Callers may be const: the node changes though its content does not.
    bool decodeBodyForText(const Content *q);
    // The body in wire form as an unfrozen node writes it.
    QByteArray writeBody(const Content *q) const;

    // Parsing (see Content::parse()).
    void restoreBodyForReparse(Content *q);
    // Splits the body at boundary and parses the parts; digest when q is a
    // multipart/digest, whose parts default to enclosed messages.
    bool splitMultipart(Content *q, const QByteArray &boundary, bool digest);
    static Headers::ContentType *freshContentType(Content *q);
    // Keeps the body as read, so that a later parse converts the same text.
    void keepBodyAsRead();
    void beginConversion(Content *q, Headers::ContentType *ct);
    // Makes the node one piece of a file split over several messages: its
    // text as read stays its body, under label.
    void convertToPiece(Content *q, Headers::ContentType *ct, const EncodedTextScanner &scanner,
                        Headers::contentEncoding label);
    // Turns a text node that holds uuencoded or yEnc files into a multipart
    // of its text and its files; false when it holds none (or is nested too
    // deep), and the node is left as it was.
    bool convertText(Content *q);
    // With crlfText the body's CR LF line ends are read as LF ones.
    bool convertUuencoded(Content *q, bool crlfText);
    bool convertYenc(Content *q, bool crlfText);
    // Writes the heads that a conversion changed, of the node and of the
    // nodes it made, so that a tree only read is written without changing
    // it: several threads may write it at once.
    static void settleConversion(Content *q);
    // Parses a message/rfc822 body into the enclosed message.
    void parseEnclosedMessage(Content *q);

    // Whether ct names a type whose body is a whole message.
    static bool carriesMessage(const Headers::ContentType *ct);

    // Whether c is among the sub-contents.
    bool hasSubContent(const Content *c) const;

    // Writing defaults: a multipart with parts gets a type and a boundary
    // when it lacks them, and a body the caller set gets a transfer encoding
    // chosen from its bytes when it has none or one its bytes do not fit.
    static void prepareForWriting(Content *q);
    // prepareForWriting(), then the head assembled when the header objects
    // changed since it was last read or assembled (or there is none yet).
    static void assembleIfChanged(Content *q);
    // The transfer encoding that carries data safely: 7bit for ASCII text in
    // short lines, quoted-printable for mostly ASCII text or long lines,
    // base64 otherwise.
    static Headers::contentEncoding chooseEncoding(QByteArrayView data);

    // What few nodes hold: a frozen node's body as read, the text around a
    // multipart's parts, what a converted or decoded body was read as, and
    // what the body's parse tolerated. Made when first set.
    struct Rare
    {
        QByteArray savedBody; // the body as read by a parse of a frozen node
        QByteArray preamble;
        QByteArray epilogue;
        // The text a converted node was read from, or the encoded body of a
        // node decoded in place.
        QByteArray unconvertedBody;
        QByteArray convertedBoundary; // kept so converting again gives the same tree
        QByteArray headAtParse; // the head the last parse read, once it was replaced
        QByteArray head; // the head, while it is apart from the header list's bytes
        // What the last parse met in the body; head and field defects are
        // found when asked (defects()).
        QList<ContentDefect> bodyDefects;
        bool savedCrlf = false; // crlf for savedBody
        bool unconvertedCrlf = false;
        bool bodyDecodedBeforeConversion = true;
        bool headAtParseInCrlf = false;
        bool headInCrlf = false;
    };
    // For reading: an empty one when the node has none.
    const Rare &rare() const { return m_rare ? *m_rare : noRare; }
    // For changing: made when missing.
    Rare &rareForWriting()
    {
        if (!m_rare)
            m_rare = std::make_unique<Rare>();
        return *m_rare;
    }
    // Empties a field of Rare without making it.
    template<typename T> void clearRare(T Rare::*member)
    {
        if (m_rare)
            m_rare.get()->*member = T();
    }
    void addBodyDefect(ContentDefect::Kind kind, qsizetype offset, const QByteArray &detail = {})
    {
        rareForWriting().bodyDefects.append({ kind, entityOffset + offset, detail });
    }

    QByteArray body; // decoded or transfer-encoded, as bodyIsDecoded says
    Content *parent = nullptr; // not owning
    // The sub-contents: the child contents (owned) or the enclosed message,
    // held apart, as most nodes are leaves.
    const QList<Content *> &childContents() const { return m_sub ? m_sub->children : noChildren; }
    QList<Content *> &childContentsForWriting() { return subForWriting().children; }
    QList<Content *> takeChildContents()
    {
        return m_sub ? std::exchange(m_sub->children, {}) : QList<Content *>();
    }
    const QSharedPointer<Message> &enclosedMessage() const
    {
        return m_sub ? m_sub->message : noMessage;
    }
    void setEnclosedMessage(const QSharedPointer<Message> &message)
    {
        if (message || m_sub)
            subForWriting().message = message;
    }
    // Takes c out of the child contents; the number taken.
    qsizetype removeChildContent(const Content *c)
    {
        return m_sub ? m_sub->children.removeAll(c) : 0;
    }
    // Frees the record when it holds nothing.
    void dropEmptySub()
    {
        if (m_sub && m_sub->children.isEmpty() && !m_sub->message)
            m_sub.reset();
    }
    HeaderList headers; // header-block order, objects made on demand
    std::unique_ptr<Rare> m_rare;
    struct Sub
    {
        QList<Content *> children;
        QSharedPointer<Message> message;
    };
    std::unique_ptr<Sub> m_sub;
    Sub &subForWriting()
    {
        if (!m_sub)
            m_sub = std::make_unique<Sub>();
        return *m_sub;
    }
    // Where the body began in the entity as read, and where the entity began
    // in the bytes of its top-level node: the offsets defects() reports.
    qsizetype bodyOffset = 0;
    qsizetype entityOffset = 0;
    bool frozen : 1;
    bool enclosed : 1; // an enclosed message, owned by its shared pointers
    bool bodyIsDecoded : 1;
    // The body was set by the caller (setBody(), fromUnicodeString()), not
    // read: the writer may choose its transfer encoding.
    bool bodyFromCaller : 1;
    // The head was read, set or assembled at least once; a node built from
    // nothing has its head made when it is first written.
    bool headIsSet : 1;
    // Body, preamble and epilogue are bytes as read with CR LF line ends
    // (some or all) under a head ended by a CR LF blank line; they are shown
    // and written with LF line ends, and with encodedContent(true) as read.
    bool crlf : 1;
    // False when the entity as read had no blank line after its head: with
    // nothing after the head, none is written.
    bool blankLine : 1;
    bool headCrlf : 1; // the head was read with CR LF line ends
    // The head is in Rare::head: the header list's fields stand in other
    // bytes (the head was set or read anew since they were read or written).
    bool headApart : 1;
    // The head assembled is to become the node's head (assembleHead()).
    bool assemblingHead : 1;
    // The head was set to other bytes since the last parse, which kept the
    // head it read in Rare::headAtParse.
    bool headReplaced : 1;
    // Memory ran out in the last setContent(), in the last parse().
    bool setContentOutOfMemory : 1;
    bool parseOutOfMemory : 1;
    // A multipart body read with a line end before its first delimiter line
    // though its preamble is empty.
    bool lineEndBeforeParts : 1;
    // The head is the one a conversion of the body wrote (the head read is
    // in Rare::headAtParse): a parse converts the same text again.
    bool headFromConversion : 1;
    // What the sub-contents' missing Content-Type defaults to, known while
    // the node parses them; asked of its Content-Type otherwise.
    enum class PartDefault : quint8 { Unknown, Text, Message };
    PartDefault partDefault = PartDefault::Unknown;
    HeadSplit headSplit = HeadSplit::BlankLine;

    // What became of the body since the last parse, so a later parse can
    // start from the same bytes: left as read, moved into the sub-contents,
    // converted from uuencoded or yEnc text, or decoded in place for text.
    // Setting a body resets it.
    enum class BodyState : quint8 { AsRead, InSubContents, Converted, DecodedInPlace };
    BodyState bodyState = BodyState::AsRead;

    // A file that a conversion took from uuencoded or yEnc text is held as
    // that text (body, a slice of the text as read; YencCrLf: with CR LF
    // line ends) and decoded whenever its bytes are read, so parsing keeps
    // no decoded copy. The node's body is the file all the same: body(),
    // decodedContent() and the writer give the decoded bytes. Setting a
    // body ends it.
    enum class FileCoding : quint8 { None, Uuencode, Yenc, YencCrLf };
    FileCoding fileCoding = FileCoding::None;

private:
    static const Rare noRare;
    static const QList<Content *> noChildren;
    static const QSharedPointer<Message> noMessage;
};

} // namespace Quelm

#endif // QUELM_CONTENT_P_H
