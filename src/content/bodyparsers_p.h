#ifndef QUELM_BODYPARSERS_P_H
#define QUELM_BODYPARSERS_P_H

// Scanners that read the body of one content and report what it is made of:
// the parts of a multipart body, and uuencoded or yEnc files in plain text.
// They read LF line ends, or CR LF ones in place (each CR LF read as the LF
// it stands for), keep every byte outside what they take, and never look
// outside the body. Each is used once: construct, parse(), read.

#include <QByteArray>
#include <QHash>
#include <QList>

namespace Quelm {

// Cuts a multipart body at its delimiter lines ("--" and the boundary at a
// line start) into preamble, raw parts (head and body each) and epilogue.
class MultipartSplitter
{
public:
    // With crlf, the body was read with CR LF line ends: the CR LF before a
    // delimiter belongs to it.
    MultipartSplitter(const QByteArray &body, const QByteArray &boundary, bool crlf = false);

    // True when at least one part was found.
    bool parse();

    const QList<QByteArray> &parts() const { return m_parts; }
    // The bytes before the first delimiter line, without the LF that ends them.
    const QByteArray &preamble() const { return m_preamble; }
    // Whether a line end stands before the first delimiter line (after the
    // preamble, or alone).
    bool lineEndBeforeFirst() const { return m_lineEndBeforeFirst; }
    // The bytes after the line of the closing delimiter.
    const QByteArray &epilogue() const { return m_epilogue; }
    // Where each part begins in the body.
    const QList<qsizetype> &partOffsets() const { return m_partOffsets; }
    // Whether a closing delimiter line ended the parts.
    bool isClosed() const { return m_closed; }

private:
    qsizetype nextDelimiter(qsizetype from) const;
    qsizetype endBefore(qsizetype pos) const;

    // Shares the caller's body; const, since indexing a non-const copy would
    // detach it into a copy of the whole body.
    const QByteArray m_source;
    QByteArray m_delimiter; // "--" and the boundary
    QByteArray m_preamble;
    QByteArray m_epilogue;
    QList<QByteArray> m_parts;
    QList<qsizetype> m_partOffsets;
    bool m_crlf = false;
    bool m_closed = false;
    bool m_lineEndBeforeFirst = false;
};

// Which of the uuencode and yEnc scanners may take something from a text
// body: one quick pass, so that text is not scanned by both, or at all.
enum EncodedFileKinds { MayHoldUuencode = 1, MayHoldYenc = 2 };
int mayHoldEncodedFiles(QByteArrayView body);

// The name of the MIME type that QMimeDatabase gives a file name (UTF-8) by
// the name alone (MatchExtension). Looked up once per suffix and kept for the
// process; thread-safe.
QByteArray mimeTypeForFileName(const QByteArray &fileName);

// What the uuencode and yEnc scanners have in common.
class EncodedTextScanner
{
public:
    virtual ~EncodedTextScanner();

    // True when at least one block was taken.
    virtual bool parse() = 0;

    // The text of the body outside the blocks that were taken, with the
    // body's line ends.
    const QByteArray &nonEncodedText() const { return m_nonEncodedText; }
    // Per block: the encoded lines (uuencode) or the decoded bytes (yEnc).
    const QList<QByteArray> &blocks() const { return m_blocks; }
    // Per block: the file name as written in the text, possibly empty.
    const QList<QByteArray> &fileNames() const { return m_fileNames; }
    // Per block: the MIME type that the file name's extension suggests.
    const QList<QByteArray> &mimeTypes() const { return m_mimeTypes; }
    // For a piece of a split file: its number and the number of pieces; -1
    // until read.
    int partNumber() const { return m_partNumber; }
    int partTotal() const { return m_partTotal; }
    // Whether the body is one piece of a file split over several pieces.
    bool isPiece() const { return m_partNumber >= 0 && m_partTotal >= 0 && m_partTotal != 1; }

protected:
    EncodedTextScanner(const QByteArray &source, bool crlf);
    void addBlock(const QByteArray &fileName, const QByteArray &block);
    // Appends [from, to) of the source to the text outside the blocks.
    void addText(qsizetype from, qsizetype to);

    const QByteArray m_source; // shared with the caller, never detached
    const bool m_crlf; // CR LF line ends
    bool m_textCopied = false; // m_nonEncodedText is no slice of the source
    QByteArray m_nonEncodedText;
    QList<QByteArray> m_blocks;
    QList<QByteArray> m_fileNames;
    QList<QByteArray> m_mimeTypes;
    int m_partNumber = -1;
    int m_partTotal = -1;

private:
};

// Finds uuencoded files ("begin" ... "end") in a plain-text body, or
// recognises a body that is one piece of a uuencoded file split over several
// messages (by the piece count in the Subject of head).
class UuencodeScanner : public EncodedTextScanner
{
public:
    // Where one file stands in the body: [begin, end) runs from its begin
    // line (the scan position for a piece without one) through the line end
    // of its "end" line (the end of the body when there is none).
    struct FileRange
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    // head: the node's head in LF form, for the Subject of a piece.
    UuencodeScanner(const QByteArray &body, const QByteArray &head, bool crlf = false);

    bool parse() override;

    // One entry per block, in the order of blocks().
    const QList<FileRange> &fileRanges() const { return m_fileRanges; }
    // The body's bytes of file i: begin line, encoded lines and end line, as
    // uudecode takes them; a slice of the body.
    QByteArray fileText(qsizetype i) const;

private:
    QByteArray m_head;
    QList<FileRange> m_fileRanges;
};

// Finds yEnc-encoded files ("=ybegin" ... "=yend" blocks) in a plain-text
// body and reads the part numbers of split files. A block is taken when its
// data decodes to exactly the size it declares; the scan checks that without
// keeping the decoded bytes, which decode() gives when they are wanted.
class YencScanner : public EncodedTextScanner
{
public:
    explicit YencScanner(const QByteArray &body, bool crlf = false);

    bool parse() override;

    // Per block: the decoded bytes, decoded now.
    QList<QByteArray> blocks() const;
    // Per block: the block itself, from its "=ybegin" line through its
    // "=yend" line, a slice of the body.
    const QList<QByteArray> &blockTexts() const { return m_blocks; }
    // Per block: the size of its file.
    const QList<qint64> &fileSizes() const { return m_fileSizes; }
    // The file that a block as blockTexts() gives it decodes to (with crlf,
    // the block has the CR LF line ends of the body it was taken from).
    static QByteArray decode(const QByteArray &block, bool crlf);
    // Its size, without decoding it.
    static qsizetype decodedSize(const QByteArray &block, bool crlf);

private:
    QList<qint64> m_fileSizes;
};

// Reads the decimal number after key and "=" in lines (the first
// occurrence, also at the end of a longer key). The number must be ended by a
// blank, CR, TAB or LF. Returns false when there is none.
bool yencNumber(QByteArrayView lines, QByteArrayView key, int &value);

} // namespace Quelm

#endif // QUELM_BODYPARSERS_P_H
