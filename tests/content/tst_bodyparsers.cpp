/*
 * Runs the scanners that take multipart parts, uuencoded files and yEnc blocks out of a message
 * body, together with the quick check that comes before them and the lookup of MIME types by file
 * name. The pattern is the same throughout: build a body, give it to a scanner, call parse(), then
 * compare what the accessors return. Tables supply most of the small bodies; other tests build
 * large ones, or read sample messages and skip when there are none. Helpers at the top make data
 * that can be predicted, so that decoded bytes can be compared exactly.
 */
#include "bodyparsers_p.h"
#include "encodedfileutil.h"
#include "headerblock_p.h"
#include "tarnel_p.h"
#include "testutil.h"
#include "transferencoding.h"
#include "transferencoding_p.h"

#include <QElapsedTimer>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <limits>

using namespace Quelm;

namespace {

// body with every LF that has no CR before it made a CR LF: the form in
// which a scanner reads CR LF text in place.
QByteArray crlfForm(const QByteArray &body)
{
    QByteArray out;
    appendLfToCrLf(out, body, true);
    return out;
}

QByteArray patternData(qsizetype n, int seed = 0)
{
    // The bytes may start uninitialized because the loop writes each one. The factor 7 is odd, so
    // 256 bytes from a multiple of 256 take 256 different values, and i >> 8 shifts the next 256:
    // with seed 0, b[0] is 0 and b[256] is 1. Data with a piece lost or repeated thus does not
    // compare equal by chance, and other seeds give other data.
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed * 31 + (i >> 8)) & 0xff);
    return b;
}

QByteArray yencBlock(const QByteArray &data, const QByteArray &name)
{
    // The checksum is zeros whatever the data is, and the rows built with this helper still expect
    // their blocks to be taken. No test here rests on a crc32 that matches.
    return QuelmTest::yencode(data, name, " crc32=00000000");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, except that a slot ending in
// _data fills the table for the slot it is named after. There are no data members, so a test can
// be moved, or run alone by name.
class tst_BodyParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multipart_data();
    void multipart();
    void multipartDelimiterAtEveryOffset();
    void mayHoldEncodedFiles_data();
    void mayHoldEncodedFiles();
    void multipartCorpus();

    void uuencode_data();
    void uuencode();
    void uuencodeFileRanges();
    void uuencodePieces_data();
    void uuencodePieces();
    void uuencodeMiddlePiece();
    void uuencodeSample();

    void yencNumber_data();
    void yencNumber();
    void yenc_data();
    void yenc();
    void yencParts_data();
    void yencParts();
    void yencSample();
    void hostileBodies();
    void mimeTypesAsTheDatabaseGives();
    void manyFileNamesCostLittle();
};

void tst_BodyParsers::multipart_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QByteArray>("epilogue");
    using L = QList<QByteArray>;

    // The LF before a delimiter line belongs to the delimiter: the preamble is "pre" without its
    // LF, and the first part ends at "A". The epilogue keeps its own LF. The second part begins
    // with the blank line that ends an empty header block, hence "\nB".
    QTest::newRow("the written layout")
        << QByteArray("pre\n--b\nH: 1\n\nA\n--b\n\nB\n--b--\nepi\n") << true << QByteArray("pre")
        << L { "H: 1\n\nA", "\nB" } << QByteArray("epi\n");
    QTest::newRow("delimiter first")
        << QByteArray("--b\nA\n--b--\n") << true << QByteArray() << L { "A" } << QByteArray();
    QTest::newRow("after a single LF")
        << QByteArray("\n--b\nA\n--b--") << true << QByteArray() << L { "A" } << QByteArray();
    QTest::newRow("mid-line is no delimiter")
        << QByteArray("x--b y\n--b\nA --b\n--b--\n") << true << QByteArray("x--b y")
        << L { "A --b" } << QByteArray();
    // A delimiter line holds the boundary, maybe "--", and blanks only, so an
    // inner boundary that begins with the outer one leaves the outer whole.
    QTest::newRow("longer boundary is no delimiter")
        << QByteArray("--b\nA\n--b_alt\nB\n--b_alt--\n--b\nC\n--b--\n") << true << QByteArray()
        << L { "A\n--b_alt\nB\n--b_alt--", "C" } << QByteArray();
    QTest::newRow("blanks after delimiters") << QByteArray("--b \t\nA\n--b-- \nepi") << true
                                             << QByteArray() << L { "A" } << QByteArray("epi");
    // A blank after the boundary is enough, and the rest of that line is dropped, so "--b x" opens
    // a part. "--b-x" has no blank there and stays in the part as text.
    QTest::newRow("words after a blank") << QByteArray("--b x\nA\n--b-x\nB\n--b--\n") << true
                                         << QByteArray() << L { "A\n--b-x\nB" } << QByteArray();
    // A closing delimiter before an opening one ends the parse with false, and the delimiter after
    // it is not used.
    QTest::newRow("closing first")
        << QByteArray("--b--\n--b\nA\n") << false << QByteArray() << L {} << QByteArray();
    QTest::newRow("no delimiter") << QByteArray("just text\n") << false << QByteArray() << L {}
                                  << QByteArray();
    // Without a closing delimiter the last part runs to the end of the body and the epilogue stays
    // empty.
    QTest::newRow("no closing delimiter") << QByteArray("--b\nA\n--b\nB\nmore") << true
                                          << QByteArray() << L { "A", "B\nmore" } << QByteArray();
    // Two delimiters in a row enclose an empty part, which is kept, so the parts after it keep
    // their index.
    QTest::newRow("empty part") << QByteArray("--b\n--b\nA\n--b--\n") << true << QByteArray()
                                << L { "", "A" } << QByteArray();
    QTest::newRow("text after the closing delimiter")
        << QByteArray("--b\nA\n--b-- dropped\nepi1\nepi2") << true << QByteArray() << L { "A" }
        << QByteArray("epi1\nepi2");
    // The delimiter opens no part since nothing follows it, so parse() gives false. The preamble
    // has been set by then, and the row checks that.
    QTest::newRow("delimiter without line end")
        << QByteArray("pre\n--b") << false << QByteArray("pre") << L {} << QByteArray();
    // The same unfinished delimiter after a part does its work as an end: "A" is complete and
    // parse() gives true.
    QTest::newRow("last delimiter without line end")
        << QByteArray("--b\nA\n--b") << true << QByteArray() << L { "A" } << QByteArray();
    // "--b\r" still counts as a delimiter line, but only the LF before a delimiter is taken off a
    // part, which leaves "A\r". Callers who want clean parts must bring LF text.
    QTest::newRow("CR is an ordinary byte")
        << QByteArray("--b\r\nH: 1\r\n\r\nA\r\n--b--\r\n") << true << QByteArray()
        << L { "H: 1\r\n\r\nA\r" } << QByteArray();
}

void tst_BodyParsers::multipart()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, result);
    QFETCH(QByteArray, preamble);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QByteArray, epilogue);
    // The splitter gets the boundary as the header names it, without the two dashes. The accessors
    // are compared after a failed parse as well, so the rows also fix what they return then.
    MultipartSplitter splitter(body, "b");
    QCOMPARE(splitter.parse(), result);
    QCOMPARE(splitter.preamble(), preamble);
    QCOMPARE(splitter.parts(), parts);
    QCOMPARE(splitter.epilogue(), epilogue);
}

// Delimiter lines and lines that only begin like one, at every offset from
// the start of a block the search reads at once.
void tst_BodyParsers::multipartDelimiterAtEveryOffset()
{
    for (int n = 0; n < 48; ++n) {
        // The text holds lines that begin like a delimiter and are none: "--x", "-- ", "--" and
        // "-". The n % 7 letters change the distance from these to the real delimiter. For n = 10
        // the first part takes 10 + 13 + 3 = 26 bytes from offset 4, so the LF before the second
        // "--b" is at 30.
        const QByteArray first = QByteArray(n, 'a') + "\n--x\n-- \n--\n-" + QByteArray(n % 7, 'c');
        const QByteArray body = "--b\n" + first + "\n--b\nB\n--b--\n";
        MultipartSplitter splitter(body, "b");
        QVERIFY(splitter.parse());
        QCOMPARE(splitter.parts(), QList<QByteArray>({ first, "B" }));
        // parse() also gives true for a body that just stops, so the closing delimiter needs a
        // check of its own.
        QVERIFY(splitter.isClosed());
    }
}

void tst_BodyParsers::mayHoldEncodedFiles_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kinds");
    QByteArray text; // more lines of text than M-lines may follow
    for (int i = 0; i < 12; ++i)
        text += "line " + QByteArray::number(i) + " of text\n";
    // A line of 45 bytes, the usual full length, starts with "M" (32 + 45 = 77) and has 45 / 3 * 4
    // = 60 characters after it. These are 15 such lines with neither a begin nor an end line.
    const QByteArray mLines = QByteArray(15, '\n').replace('\n', "M" + QByteArray(60, 'a') + '\n');
    // The kinds are bits that can be joined, as the row "both" does, so the column is an int.
    const int uu = MayHoldUuencode;
    const int yenc = MayHoldYenc;
    QTest::newRow("text") << text << 0;
    QTest::newRow("begin line first") << "begin 644 a\n" + text << uu;
    // The padding moves the line through 20 successive offsets, so that a search reading several
    // bytes at once meets it at different places in its block.
    for (int n = 0; n < 20; ++n) {
        const QByteArray pad(n, 'x');
        QTest::newRow(qPrintable(QStringLiteral("begin line late, %1").arg(n))) << text + pad
                + "\nbegin 644 a\n" << uu;
        QTest::newRow(qPrintable(QStringLiteral("yEnc line late, %1").arg(n))) << text + pad
                + "\n=ybegin line=128\n" << yenc;
        // Each line lacks one thing: the mode has two digits, "=ybegin" is followed by an LF and
        // not a blank, and the last "=" has nothing after it.
        QTest::newRow(qPrintable(QStringLiteral("near misses late, %1").arg(n)))
            << text + pad + "\nbegin 64 a\n=ybegin\nb\n=" << 0;
    }
    // Neither line starts a complete file. The quick check answers whether a scanner should look
    // at the body, not whether it will find something.
    QTest::newRow("both") << text + "=ybegin x\nbegin 600 b\n" << (uu | yenc);
    QTest::newRow("not at a line start") << text + "x begin 644 a\nx =ybegin y\n" << 0;
    QTest::newRow("M-lines first") << mLines << uu;
    QTest::newRow("M-lines after a few lines") << "a\nb\n" + mLines << uu;
    // The same M-lines count at the top of a body or after two lines, but not after twelve lines
    // of text.
    QTest::newRow("M-lines after much text") << text + mLines << 0;
}

// The quick pass finds every body a scanner may take something from.
void tst_BodyParsers::mayHoldEncodedFiles()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kinds);
    QCOMPARE(Quelm::mayHoldEncodedFiles(body), kinds);
}

// The text scanners on any body: what they keep and the file ranges they
// report stay within the body, in order.
static void checkTextScanners(const QByteArray &body, const QByteArray &head, const QString &file)
{
    UuencodeScanner uu(body, head);
    if (uu.parse()) {
        QVERIFY2(uu.nonEncodedText().size() <= body.size(), qPrintable(file));
        // Carries the end of the range before. A range may begin right there, when two files
        // touch, but may not reach back over it, and an empty range is refused.
        qsizetype last = 0;
        for (const UuencodeScanner::FileRange &r : uu.fileRanges()) {
            QVERIFY2(last <= r.begin && r.begin < r.end && r.end <= body.size(), qPrintable(file));
            last = r.end;
        }
    }
    YencScanner yenc(body);
    if (yenc.parse()) {
        QVERIFY2(yenc.nonEncodedText().size() <= body.size(), qPrintable(file));
        // These blocks are decoded data. In yEnc one byte is written as one character or two, so a
        // decoded block cannot be longer than the body it came from.
        for (const QByteArray &block : yenc.blocks())
            QVERIFY2(block.size() <= body.size(), qPrintable(file));
    }
}

// Real multipart bodies come apart into parts that hold no delimiter line
// and stand in the body as they were; the text scanners read every body
// without harm.
void tst_BodyParsers::multipartCorpus()
{
    const QStringList files = QuelmTest::corpusMessages();
    if (files.isEmpty())
        QSKIP("no corpus");
    int checked = 0;
    for (const QString &file : files) {
        QByteArray message = QuelmTest::readFile(file);
        // The search for the blank line below needs bare LFs, and the splitter would leave a CR at
        // the end of parts.
        message.replace("\r\n", "\n");
        const qsizetype split = message.indexOf("\n\n");
        if (split < 0)
            continue;
        // The head keeps the LF of its last line and the body starts after the blank line. For "A:
        // 1\n\nx" split is 4, the head is "A: 1\n" and the body is "x".
        const QByteArray head = message.left(split + 1);
        const QByteArray body = message.mid(split + 2);
        checkTextScanners(body, head, file);
        // A QVERIFY2 that fails in checkTextScanners returns from that function alone. Without
        // this question the loop would go on to the next message.
        if (QTest::currentTestFailed())
            return;
        const QByteArray type = headerValue(head, "Content-Type");
        const qsizetype at = type.toLower().indexOf("boundary=");
        if (!type.toLower().startsWith("multipart/") || at < 0)
            continue;
        // "boundary=" has 9 characters. It is looked for in a copy in lower case, but the value is
        // cut from the original, because delimiter lines must match the boundary's case.
        QByteArray boundary = type.mid(at + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
        else
            boundary = boundary.left(boundary.indexOf(';')).trimmed();
        MultipartSplitter splitter(body, boundary);
        // A message can call itself multipart and hold no usable delimiter. That is no failure of
        // the splitter, so it is passed over and not counted.
        if (!splitter.parse())
            continue;
        const QByteArray d = "--" + boundary;
        // A line of d and blanks, or d and "--", is a delimiter line.
        const auto isDelimiterLine = [&d](QByteArrayView line) {
            if (!line.startsWith(d))
                return false;
            // sliced() needs a line at least as long as d, which the startsWith() above has made
            // sure of.
            const QByteArrayView rest = line.sliced(d.size());
            return rest.startsWith("--") || rest.trimmed().isEmpty();
        };
        // Adds up what the splitter hands out. That each part occurs in the body does not show
        // that parts are disjoint; a sum above the body's size would reveal text given out twice.
        // Delimiter lines account for the difference.
        qsizetype total = splitter.preamble().size() + splitter.epilogue().size();
        for (const QByteArray &part : splitter.parts()) {
            for (const QByteArray &line : part.split('\n'))
                QVERIFY2(!isDelimiterLine(line), qPrintable(file));
            QVERIFY2(body.contains(part), qPrintable(file));
            total += part.size();
        }
        QVERIFY2(total <= body.size(), qPrintable(file));
        ++checked;
    }
    // Without the count, a corpus with no usable multipart message would pass although nothing was
    // compared.
    if (checked == 0)
        QSKIP("no multipart message in the corpus");
}

void tst_BodyParsers::uuencode_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QByteArray>>("fileNames");
    QTest::addColumn<QList<QByteArray>>("decoded");
    QTest::addColumn<QByteArray>("nonEncodedText");
    using L = QList<QByteArray>;

    // The sizes give full lines and a short last one: 917 bytes are 20 lines of 45 and one of 17,
    // 100 are 45 + 45 + 10, and 60 are 45 + 15.
    const QByteArray big = patternData(20 * 45 + 17, 1);
    const QByteArray small = patternData(100, 2);
    const QByteArray other = patternData(60, 3);

    QTest::newRow("one file") << "Hello,\n" + QuelmTest::uuencode(big, "begin 644 photo.png")
            + "Bye.\n" << L { "photo.png" }
                              << L { big } << QByteArray("Hello,\nBye.\n");
    // The third begin line has one M-line and no end. It is no file, so its lines remain in the
    // text, after the two files have been cut out.
    QTest::newRow("two files, a third without end")
        << "A\n" + QuelmTest::uuencode(small, "begin 600 one.txt") + "B\n"
            + QuelmTest::uuencode(other, "begin 644 two.dat") + "C\nbegin 644 three\nM" + "\n"
        << L { "one.txt", "two.dat" } << L { small, other }
        << QByteArray("A\nB\nC\nbegin 644 three\nM\n");
    // Read as LF text, the file name runs up to the LF, so a CR before it becomes part of the
    // name.
    QTest::newRow("name keeps a CR") << QuelmTest::uuencode(small, "begin 644 f.txt\r")
                                     << L { "f.txt\r" } << L { small } << QByteArray();
    // The name may be missing. The file is still taken, with an empty name in its place, so that
    // the lists keep one entry for each file.
    QTest::newRow("short begin line has no name")
        << QuelmTest::uuencode(small, "begin 644") << L { "" } << L { small } << QByteArray();
    // The mode must be digits. For rows that find nothing the text column stays empty, since
    // uuencode() compares the text only when files are expected.
    QTest::newRow("mode with letters")
        << "x\n" + QuelmTest::uuencode(small, "begin 6a4 f") << L {} << L {} << QByteArray();
    QTest::newRow("begin inside a line")
        << "x " + QuelmTest::uuencode(small, "begin 644 f") << L {} << L {} << QByteArray();
    QTest::newRow("begin line without LF")
        << QByteArray("text\nbegin 644 f.bin") << L {} << L {} << QByteArray();
    // With the short last line and the "`" line: ten lines without "M" are
    // accepted, eleven are not.
    for (int extra : { 8, 9 }) {
        QByteArray body = QuelmTest::uuencode(small, "begin 644 f");
        // Each added line has the length character "#" (35 - 32 = 3 bytes) and decodes to "Cat".
        // It goes in right after the begin line, so the count of lines without "M" rises while the
        // data stays decodable: eight times "Cat", then small.
        body.insert(body.indexOf('\n') + 1, QByteArray("#0V%T\n").repeated(extra));
        const bool taken = extra == 8;
        QTest::addRow("%d lines not starting with M", extra + 2)
            << body << (taken ? L { "f" } : L {})
            << (taken ? L { QByteArray("Cat").repeated(extra) + small } : L {}) << QByteArray();
    }
    QTest::newRow("empty") << QByteArray() << L {} << L {} << QByteArray();
}

void tst_BodyParsers::uuencode()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<QByteArray>, fileNames);
    QFETCH(QList<QByteArray>, decoded);
    QFETCH(QByteArray, nonEncodedText);
    // As LF text, and as CR LF text read in place, which gives the same
    // (a row with CRs of its own is about LF text).
    for (const bool crlf : { false, true }) {
        if (crlf && body.contains('\r'))
            continue;
        UuencodeScanner scanner(crlf ? crlfForm(body) : body, "From: a@b.example\n", crlf);
        // Four lists run in parallel, with one entry per file at the same index. A change that
        // adds to one of them must add to the others, or the size checks below fail.
        QCOMPARE(scanner.parse(), !fileNames.isEmpty());
        QCOMPARE(scanner.fileNames(), fileNames);
        QCOMPARE(scanner.blocks().size(), decoded.size());
        QCOMPARE(scanner.mimeTypes().size(), decoded.size());
        QCOMPARE(scanner.fileRanges().size(), decoded.size());
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            // The block holds the encoded lines, through the LF before "end".
            QVERIFY(scanner.blocks()[i].endsWith(crlf ? "`\r\n" : "`\n"));
            // Encoded characters reach from 0x20 to 0x60, so no small letter can occur in them; a
            // "begin" in the block would have to come from the begin line.
            QVERIFY(!scanner.blocks()[i].contains("begin"));
            // The decoder is given the file's own text, begin and end lines included, whereas
            // blocks() has the encoded lines without them. In the second round this text has CR LF
            // ends and must decode to the same bytes.
            QCOMPARE(Tarnel::uudecode(scanner.fileText(i)), decoded[i]);
        }
        if (!fileNames.isEmpty())
            QCOMPARE(CRLFtoLF(scanner.nonEncodedText()), nonEncodedText);
        QCOMPARE(scanner.partNumber(), -1);
        QCOMPARE(scanner.partTotal(), -1);
    }
}

void tst_BodyParsers::uuencodeFileRanges()
{
    // Each file's own range: its begin line through its end line, so that
    // every file can be decoded on its own.
    const QByteArray first = patternData(200, 4);
    const QByteArray second = patternData(90, 5);
    const QByteArray f1 = QuelmTest::uuencode(first, "begin 644 a.bin");
    const QByteArray f2 = QuelmTest::uuencode(second, "begin 644 b.bin");
    // The last words begin with "end" on purpose. Such a line is no end line and must come out
    // again in the text.
    const QByteArray body = "intro\n" + f1 + "between\n" + f2 + "end of text";
    UuencodeScanner scanner(body, QByteArray());
    QVERIFY(scanner.parse());
    QCOMPARE(scanner.fileRanges().size(), 2);
    // "intro\n" has 6 bytes, so the first begin line starts at offset 6.
    QCOMPARE(scanner.fileRanges()[0].begin, 6);
    QCOMPARE(scanner.fileText(0), f1);
    QCOMPARE(scanner.fileText(1), f2);
    QCOMPARE(scanner.fileRanges()[1].begin, body.indexOf("begin 644 b.bin"));
    QCOMPARE(Tarnel::uudecode(scanner.fileText(1)), second);
    QCOMPARE(scanner.mimeTypes(),
             QList<QByteArray>({ "application/octet-stream", "application/octet-stream" }));
    QCOMPARE(scanner.nonEncodedText(), QByteArray("intro\nbetween\nend of text"));

    // An end line without a line end closes the last range at the body's end.
    const QByteArray cut = f1.chopped(1);
    UuencodeScanner last(cut, QByteArray());
    QVERIFY(last.parse());
    QCOMPARE(last.fileText(0), cut);
}

void tst_BodyParsers::uuencodePieces_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("mLines");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("partNumber");
    QTest::addColumn<int>("partTotal");
    // With no Subject to give a count, the number of M-lines decides whether a block without an
    // end is believed: 15 are enough, 14 are not.
    QTest::newRow("no Subject, 15 M-lines")
        << QByteArray("From: a@b.example\n") << 15 << true << -1 << -1;
    QTest::newRow("no Subject, 14 M-lines")
        << QByteArray("From: a@b.example\n") << 14 << false << -1 << -1;
    QTest::newRow("Subject with a count")
        << QByteArray("Subject: pic.jpg (2/5) yes\n") << 15 << true << 2 << 5;
    // The count is found on the continuation line of a folded Subject, and its leading zero does
    // not matter: "03/12" is piece 3 of 12.
    QTest::newRow("folded Subject with a count")
        << QByteArray("Subject: pic.jpg\n (03/12)\n") << 15 << true << 3 << 12;
    // A Subject that is there but holds no count in the form n/m turns the block down, even with
    // the 15 M-lines that suffice when there is no Subject.
    QTest::newRow("Subject without a count")
        << QByteArray("Subject: pictures 2 of 5\n") << 15 << false << -1 << -1;
}

void tst_BodyParsers::uuencodePieces()
{
    QFETCH(QByteArray, head);
    QFETCH(int, mLines);
    QFETCH(bool, taken);
    QFETCH(int, partNumber);
    QFETCH(int, partTotal);
    // The first piece of a split file: begin line, M-lines, but no end.
    QByteArray encoded = QuelmTest::uuencode(patternData(mLines * 45, 6), "begin 644 pic.jpg");
    // The data is a multiple of 45 bytes, so the encoded text has just full M-lines before the
    // closing "`" line. Cutting there removes that line and the end line and leaves mLines lines
    // to count.
    encoded.truncate(encoded.indexOf("`\nend"));
    const QByteArray body = "intro\n" + encoded;
    UuencodeScanner scanner(body, head);
    QCOMPARE(scanner.parse(), taken);
    QCOMPARE(scanner.partNumber(), partNumber);
    QCOMPARE(scanner.partTotal(), partTotal);
    // The lists may be empty when nothing was taken, and indexing them would then go out of range.
    if (taken) {
        QCOMPARE(scanner.blocks().size(), 1);
        QCOMPARE(scanner.fileNames()[0], QByteArray("pic.jpg"));
        QCOMPARE(scanner.mimeTypes()[0], QByteArray("image/jpeg"));
        // A block without end runs to the end of the body: the text is what
        // stands before it, and the block is not in it again.
        QCOMPARE(scanner.nonEncodedText(), QByteArray("intro\n"));
        QCOMPARE(scanner.fileText(0), encoded);
    }
}

void tst_BodyParsers::uuencodeMiddlePiece()
{
    // Neither begin nor end line: only M-lines and the piece count.
    QByteArray encoded = QuelmTest::uuencode(patternData(20 * 45, 9), "begin 644 file.bin");
    // Drops the begin line; the next statement drops the closing "`" line and the end line. The
    // 900 bytes leave 20 M-lines.
    encoded = encoded.mid(encoded.indexOf('\n') + 1);
    encoded.truncate(encoded.indexOf("`\nend"));
    UuencodeScanner scanner(encoded, "Subject: [03/07] pic.jpg\n");
    QVERIFY(scanner.parse());
    QCOMPARE(scanner.partNumber(), 3);
    QCOMPARE(scanner.partTotal(), 7);
    // One entry that is an empty name, not an empty list: the piece counts as a file although its
    // name is not known.
    QCOMPARE(scanner.fileNames(), QList<QByteArray>({ QByteArray() }));
    QCOMPARE(scanner.blocks(), QList<QByteArray>({ encoded }));
    QCOMPARE(scanner.nonEncodedText(), QByteArray());
    QCOMPARE(scanner.fileText(0), encoded);
}

void tst_BodyParsers::uuencodeSample()
{
    const QByteArray message
        = QuelmTest::readFile(QStringLiteral(QUELM_SAMPLES_DIR "/uuencoded.eml"));
    if (message.isEmpty())
        QSKIP("sample missing");
    // Cut as in multipartCorpus(): the head keeps its last LF, the body starts after the blank
    // line.
    const qsizetype split = message.indexOf("\n\n");
    UuencodeScanner scanner(message.mid(split + 2), message.left(split + 1));
    QVERIFY(scanner.parse());
    QCOMPARE(scanner.fileNames(), QList<QByteArray>({ "figures.csv", "notes.txt" }));
    QCOMPARE(scanner.mimeTypes(), QList<QByteArray>({ "text/csv", "text/plain" }));
    const QByteArray figures = Tarnel::uudecode(scanner.fileText(0));
    const QByteArray notes = Tarnel::uudecode(scanner.fileText(1));
    QVERIFY2(figures.startsWith("Quarterly figures"), figures.constData());
    QVERIFY2(notes.startsWith("Meeting notes"), notes.constData());
    // The range of the first file must stop at its own end line and not run on into the second
    // file.
    QVERIFY(!figures.contains("Meeting"));
}

void tst_BodyParsers::yencNumber_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");
    QTest::newRow("blank after") << QByteArray("=yend size=584 crc32=1") << QByteArray("size")
                                 << true << 584;
    // A number counts only when a character follows it: a blank, TAB, CR or LF in the rows around
    // this one. At the very end of the text the number might be cut off.
    QTest::newRow("nothing after")
        << QByteArray("=yend size=584") << QByteArray("size") << false << 0;
    QTest::newRow("LF after") << QByteArray("=yend size=584\n") << QByteArray("size") << true
                              << 584;
    QTest::newRow("CR after") << QByteArray("=yend size=7\r\n") << QByteArray("size") << true << 7;
    QTest::newRow("TAB after") << QByteArray("line=128\tsize=3\n") << QByteArray("line") << true
                               << 128;
    // The key is looked for as plain text, so "end" is found inside "pend=" and gives 5, not 7.
    // The order of the fields on a line therefore matters to a caller.
    QTest::newRow("end of a longer key")
        << QByteArray("=ypart pend=5 end=7\n") << QByteArray("end") << true << 5;
    QTest::newRow("first occurrence") << QByteArray("=ybegin size=10 name=a\n=ypart size=3\n")
                                      << QByteArray("size") << true << 10;
    QTest::newRow("not a number") << QByteArray("size=abc\n") << QByteArray("size") << false << 0;
    QTest::newRow("empty value") << QByteArray("size= x\n") << QByteArray("size") << false << 0;
    // The value starts after the last "=" of the word: "12=34" gives 34.
    QTest::newRow("after the last =")
        << QByteArray("size=12=34 ") << QByteArray("size") << true << 34;
    // The value starts with a digit, so the key counts as found, but "12x" as a whole is no number
    // and gives 0. "abc" above is not found at all.
    QTest::newRow("does not convert") << QByteArray("size=12x ") << QByteArray("size") << true << 0;
    QTest::newRow("absent") << QByteArray("line=128\n") << QByteArray("size") << false << 0;
    QTest::newRow("key without =") << QByteArray("size 5\n") << QByteArray("size") << false << 0;
}

void tst_BodyParsers::yencNumber()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(int, value);
    // A value that no row expects. If it is still there after a false result, the function has
    // left the caller's variable alone.
    int v = -99;
    QCOMPARE(Quelm::yencNumber(lines, key, v), found);
    if (found)
        QCOMPARE(v, value);
    else
        QCOMPARE(v, -99);
}

void tst_BodyParsers::yenc_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QByteArray>>("decoded");
    QTest::addColumn<QList<QByteArray>>("fileNames");
    QTest::addColumn<QByteArray>("nonEncodedText");
    using L = QList<QByteArray>;

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QByteArray big = patternData(1000, 7);

    QTest::newRow("every byte") << "Text\n" + yencBlock(all, "all.bin") + "After\n"
                                << L { all } << L { "all.bin" } << QByteArray("Text\nAfter\n");
    QTest::newRow("two blocks") << yencBlock(big, "a.png") + "mid\n" + yencBlock(all, "b b.txt")
                                << L { big, all } << L { "a.png", "b b.txt" }
                                << QByteArray("mid\n");
    // yEnc takes 42 from each byte, and another 64 after "=". So "*" is 42 - 42 = 0, "=j" is 106 -
    // 64 - 42 = 0 and "=}" is 125 - 64 - 42 = 19, or 0x13.
    QTest::newRow("escapes") << QByteArray("=ybegin line=128 size=3 name=z\n*=j=}\n=yend size=3 \n")
                             << L { QByteArray("\0\0\x13", 3) } << L { "z" } << QByteArray();
    QTest::newRow("size last on the end line")
        << QByteArray("=ybegin line=128 size=2 name=z\nkl\n=yend size=2\n") << L { "AB" }
        << L { "z" } << QByteArray();
    // "kl" fills a line of 2 and "m" is the rest. The CR LF after each line is not data, or the
    // size would not come to 3.
    QTest::newRow("CRLF lines of the announced length")
        << QByteArray("=ybegin line=2 size=3 name=z\r\nkl\r\nm\r\n=yend size=3\r\n") << L { "ABC" }
        << L { "z" } << QByteArray();
    // Skipping the CR would leave "klm", just the three bytes announced, and hide the damage. The
    // block has to be refused.
    QTest::newRow("CR inside a line")
        << QByteArray("=ybegin line=4 size=3 name=z\nk\rlm\n=yend size=3\n") << L {} << L {}
        << QByteArray();
    QTest::newRow("end size differs")
        << QByteArray("=ybegin line=128 size=2 name=z\nkl\n=yend size=3\n") << L {} << L {}
        << QByteArray();
    QTest::newRow("more data than announced")
        << QByteArray("=ybegin line=128 size=2 name=z\nklm\n=yend size=2\n") << L {} << L {}
        << QByteArray();
    // The same two faults again in lines of 40 and 80 characters, for code that handles many bytes
    // at once and may go another way than on short lines.
    for (int n : { 20, 40 }) {
        const QByteArray size = QByteArray::number(n);
        QTest::newRow(qPrintable("more data than announced, in a long line, " + size))
            << "=ybegin line=128 size=" + size + " name=z\n" + QByteArray(2 * n, 'k')
                + "\n=yend size=" + size + "\n"
            << L {} << L {} << QByteArray();
        // For n = 20 the line is 20 "k", a CR and 19 "k": 40 characters as line= says, and 39
        // without the CR as size= says. Dropping the CR would make both numbers fit.
        QTest::newRow(qPrintable("CR inside a long line, " + size))
            << "=ybegin line=" + QByteArray::number(2 * n)
                + " size=" + QByteArray::number(2 * n - 1) + " name=z\n" + QByteArray(n, 'k') + '\r'
                + QByteArray(n - 1, 'k') + "\n=yend size=" + QByteArray::number(2 * n - 1) + "\n"
            << L {} << L {} << QByteArray();
    }
    // The size fits in an int and agrees on both lines, so it must be compared with the body,
    // which is far too short for it.
    QTest::newRow("size beyond the body")
        << QByteArray("=ybegin line=128 size=2000000000 name=z\nkl\n=yend size=2000000000\n")
        << L {} << L {} << QByteArray();
    // A blank follows the size, so the number itself can be read; the end line still lacks its LF
    // and the block is not taken.
    QTest::newRow("end line without LF")
        << QByteArray("=ybegin line=128 size=2 name=z\nkl\n=yend size=2 ") << L {} << L {}
        << QByteArray();
    QTest::newRow("no name") << QByteArray("=ybegin line=128 size=2\nkl\n=yend size=2\n") << L {}
                             << L {} << QByteArray();
    QTest::newRow("no line length")
        << QByteArray("=ybegin size=2 name=z\nkl\n=yend size=2\n") << L {} << L {} << QByteArray();
    QTest::newRow("not at a line start")
        << QByteArray("x =ybegin line=128 size=2 name=z\nkl\n=yend size=2\n") << L {} << L {}
        << QByteArray();
    // A bad block does not undo the good one before it. It is left in the text whole, with its
    // begin and end lines.
    QTest::newRow("good block, then a bad one")
        << yencBlock(all, "a") + "t\n=ybegin line=128 size=9 name=b\nkl\n=yend size=9\n"
        << L { all } << L { "a" }
        << QByteArray("t\n=ybegin line=128 size=9 name=b\nkl\n=yend size=9\n");
    // The escape character is the last byte of the body. The decoder must not reach for the byte
    // after it.
    QTest::newRow("escape at the very end")
        << QByteArray("=ybegin line=128 size=2 name=z\nk=") << L {} << L {} << QByteArray();
}

void tst_BodyParsers::yenc()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<QByteArray>, decoded);
    QFETCH(QList<QByteArray>, fileNames);
    QFETCH(QByteArray, nonEncodedText);
    // As LF text, and as CR LF text read in place, which gives the same
    // (a row with CRs of its own is about LF text).
    for (const bool crlf : { false, true }) {
        if (crlf && body.contains('\r'))
            continue;
        YencScanner scanner(crlf ? crlfForm(body) : body, crlf);
        QCOMPARE(scanner.parse(), !decoded.isEmpty());
        QCOMPARE(scanner.blocks(), decoded);
        // decodedSize() has to agree with what decode() really produces, given the same line end
        // setting.
        for (const QByteArray &block : scanner.blockTexts())
            QCOMPARE(YencScanner::decodedSize(block, crlf),
                     YencScanner::decode(block, crlf).size());
        QCOMPARE(scanner.fileNames(), fileNames);
        QCOMPARE(scanner.mimeTypes().size(), decoded.size());
        if (!decoded.isEmpty())
            QCOMPARE(CRLFtoLF(scanner.nonEncodedText()), nonEncodedText);
        QCOMPARE(scanner.partNumber(), -1);
    }
}

void tst_BodyParsers::yencParts_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("partNumber");
    QTest::addColumn<int>("partTotal");
    // begin and end count from 1 and both belong to the piece: 1 to 1000 is 1000 bytes. With no
    // total= given, a piece that reaches the file's size makes the total equal to its own number.
    QTest::newRow("whole file in one piece")
        << QByteArray("=ybegin part=1 line=128 size=1000 name=a.bin\n=ypart begin=1 end=1000\n")
        << qsizetype(1000) << true << 1 << 1;
    QTest::newRow("second of five") << QByteArray("=ybegin part=2 total=5 line=128 size=5000 "
                                                  "name=a.bin\n=ypart begin=1001 end=2000\n")
                                    << qsizetype(1000) << true << 2 << 5;
    // The piece ends at 2000 of 5000, so at least one more must follow, and the total becomes 2 +
    // 1 = 3. It is a lower bound, not the real count.
    QTest::newRow("no total") << QByteArray("=ybegin part=2 line=128 size=5000 name=a.bin\n"
                                            "=ypart begin=1001 end=2000\n")
                              << qsizetype(1000) << true << 2 << 3;
    // The announced range is checked against the body before the block is taken. The part number
    // and the total are set all the same, as the columns show.
    QTest::newRow("piece larger than the body")
        << QByteArray("=ybegin part=2 line=128 size=5000 name=a.bin\n=ypart begin=1 "
                      "end=2000000000\n")
        << qsizetype(1000) << false << 2 << 3;
    QTest::newRow("end before begin") << QByteArray("=ybegin part=2 line=128 size=5000 name=a\n"
                                                    "=ypart begin=2000 end=1\n")
                                      << qsizetype(1000) << false << 2 << 3;
    // Without a begin the scan gives up before it works out a total, so that stays -1, while the
    // number from the first line is kept.
    QTest::newRow("no begin on the part line")
        << QByteArray("=ybegin part=2 line=128 size=5000 name=a\n=ypart end=2000\n")
        << qsizetype(1000) << false << 2 << -1;
}

void tst_BodyParsers::yencParts()
{
    QFETCH(QByteArray, header);
    QFETCH(qsizetype, pieceSize);
    QFETCH(bool, taken);
    QFETCH(int, partNumber);
    QFETCH(int, partTotal);
    const QByteArray data = patternData(pieceSize, 8);
    // size= on the end line is that of the piece, 1000, whereas size= on the begin line is that of
    // the whole file, 5000 in most rows.
    const QByteArray body = header + QuelmTest::yencLines(data) + "=yend size="
        + QByteArray::number(pieceSize) + " part=" + QByteArray::number(partNumber) + '\n';
    YencScanner scanner(body);
    QCOMPARE(scanner.parse(), taken);
    QCOMPARE(scanner.partNumber(), partNumber);
    QCOMPARE(scanner.partTotal(), partTotal);
    if (taken) {
        QCOMPARE(scanner.blocks(), QList<QByteArray>({ data }));
        QCOMPARE(scanner.fileNames(), QList<QByteArray>({ "a.bin" }));
    }
}

void tst_BodyParsers::yencSample()
{
    const QByteArray message = QuelmTest::readFile(QStringLiteral(QUELM_SAMPLES_DIR "/yenc.eml"));
    if (message.isEmpty())
        QSKIP("sample missing");
    YencScanner scanner(message.mid(message.indexOf("\n\n") + 2));
    QVERIFY(scanner.parse());
    QByteArray expected;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 256; ++i)
            expected += char(i);
    }
    // The file is the 256 byte values three times over, 768 bytes, so the characters that need an
    // escape are among them.
    QCOMPARE(scanner.blocks(), QList<QByteArray>({ expected }));
    QCOMPARE(scanner.fileNames(), QList<QByteArray>({ "table.bin" }));
    QCOMPARE(scanner.nonEncodedText(), QByteArray("Test data follows.\n\n\n"));
}

// Bodies made to provoke repeated searches finish in one pass each (a scan
// that went back over the body would take hours here).
void tst_BodyParsers::hostileBodies()
{
    const int n = 100000;
    // None of these begin lines has a mode, so none can start a file, though an end line follows
    // each. Looking for an end from each of them over the rest of the body would cost n times n
    // steps.
    UuencodeScanner digitless("begin x\n" + QByteArray("begin abc\nend\n").repeated(n), {});
    QVERIFY(!digitless.parse());

    UuencodeScanner many(QByteArray("begin 644 f\nM\nend\n").repeated(n), {});
    QVERIFY(many.parse());
    QCOMPARE(many.blocks().size(), n);
    // A file takes 12 + 2 + 4 = 18 bytes, so the last range must end at the end of the body.
    QCOMPARE(many.fileRanges().last().end, qsizetype(n) * 18);

    // No end line and no Subject, but far more M-lines than the 15 that uuencodePieces() asks for,
    // so the body is taken as a piece.
    UuencodeScanner noEnd("begin 644 f\n" + QByteArray("M\n").repeated(n), {});
    QVERIFY(noEnd.parse());

    YencScanner yenc(QByteArray("=ybegin line=1 size=1 name=a\nk\n=yend size=1\n").repeated(n));
    QVERIFY(yenc.parse());
    QCOMPARE(yenc.blocks().size(), n);

    const QByteArray parts = "--b\n" + QByteArray("x--b\n--b\n").repeated(n) + "--b--\n";
    MultipartSplitter splitter(parts, "b");
    QVERIFY(splitter.parse());
    // There are n parts "x--b", and the last "--b" line before the closing one adds an empty part.
    QCOMPARE(splitter.parts().size(), n + 1);
}

// The cache gives for every name what the database gives for it: names that
// share a suffix, names matched as a whole ("README*", "*~", "Makefile"),
// suffixes whose case matters (".C"), paths; and random names built from
// the pieces of such names. Four threads ask at once.
void tst_BodyParsers::mimeTypesAsTheDatabaseGives()
{
    QStringList names = { "a.txt",      "A.TXT",       "x.tar.gz",
                          "x.TAR.GZ",   "a.b.tar.gz",  "tar.gz",
                          ".tar.gz",    "a.gz",        "a.c",
                          "a.C",        "a.cc",        "Makefile",
                          "makefile",   "GNUmakefile", "README",
                          "README.md",  "readme.txt",  "core",
                          "x~",         "x.txt~",      "#x#",
                          "",           ".",           "..",
                          "x.",         "dir/a.txt",   "a.txt/b",
                          "dir/README", "photo.JPG",   "f.pdf",
                          "f.zzq",      "f",           QString::fromUtf8("été.png"),
                          "a.desktop",  "x.png.zip",   "x.tar.bz2" };
    static const char *const pieces[]
        = { "a",  "x", "README", "Make", "file", ".",    ".", ".tar", ".gz",  ".txt", ".C",
            ".c", "~", "#",      ".zip", ".Z",   "core", "-", "1",    ".pdf", ".JPG", ".desktop" };
    // The seed is fixed, so a name that fails will turn up again in the next run.
    QRandomGenerator rng(20261224);
    for (int i = 0; i < 3000; ++i) {
        QString name;
        // The upper bound is excluded, so a name has 1 to 4 pieces.
        for (int n = int(rng.bounded(1, 5)); n > 0; --n)
            name += QLatin1String(pieces[rng.bounded(int(std::size(pieces)))]);
        names << name;
    }
    // MatchExtension goes by the name alone, so it does not matter whether such a file exists. The
    // expected types are worked out here, before the threads start, and from then on the two lists
    // are just read.
    const QMimeDatabase db;
    QStringList expected;
    for (const QString &name : std::as_const(names))
        expected << db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();

    QStringList mismatches[4];
    QList<QThread *> threads;
    for (QStringList &out : mismatches) {
        // Each thread writes to a list of its own, so no lock is needed. The threads collect
        // mismatches instead of using QVERIFY2, which would return from the lambda and not from
        // the test.
        threads << QThread::create([&names, &expected, &out] {
            for (qsizetype i = 0; i < names.size(); ++i) {
                // at() does not detach the shared list; operator[] on a list that is not const
                // could, with four threads at work on it.
                const QString got = QString::fromUtf8(mimeTypeForFileName(names.at(i).toUtf8()));
                if (got != expected.at(i))
                    out << names.at(i) + QLatin1String(": ") + got + QLatin1String(" not ")
                            + expected.at(i);
            }
        });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        // A QThread may not be destroyed while it runs, and the lists may be read only after the
        // threads have finished.
        t->wait();
        delete t;
    }
    for (const QStringList &out : mismatches)
        QVERIFY2(out.isEmpty(), qPrintable(out.mid(0, 5).join(QLatin1String("; "))));
}

// A body of many small files with names of their own scanned about as fast
// as one whose files share a name: no database walk per name. A lookup per
// name took about 50 us, fifty times the work of a block. The best of five
// rounds each, interleaved, so that a busy machine slows both alike.
void tst_BodyParsers::manyFileNamesCostLittle()
{
    const int n = 20000;
    QByteArray distinct, same;
    for (int i = 0; i < n; ++i) {
        const QByteArray block = "=ybegin line=1 size=1 name=f";
        // The blocks differ just in the number in the name: f0.bin, f1.bin and so on here, f0.bin
        // throughout in the other body.
        distinct += block + QByteArray::number(i) + ".bin\nk\n=yend size=1\n";
        same += block + "0.bin\nk\n=yend size=1\n";
    }
    const auto timeOnce = [n](const QByteArray &body) {
        QElapsedTimer timer;
        timer.start();
        YencScanner scanner(body);
        const bool ok = scanner.parse() && scanner.blocks().size() == n
            && scanner.mimeTypes().last() == "application/octet-stream";
        // A wrong result gives -1, which std::min keeps through the later rounds, so the check
        // after the loop fails and a quick but wrong scan cannot pass as fast.
        return ok ? timer.nsecsElapsed() : qint64(-1);
    };
    qint64 distinctTime = std::numeric_limits<qint64>::max();
    qint64 sameTime = distinctTime;
    for (int round = 0; round < 5; ++round) {
        sameTime = std::min(sameTime, timeOnce(same));
        distinctTime = std::min(distinctTime, timeOnce(distinct));
    }
    QVERIFY(sameTime >= 0 && distinctTime >= 0);
    // The factor leaves room for the longer names and for noise. At 50 us a lookup, 20000 names
    // would add about a second, well beyond it.
    QVERIFY2(distinctTime < 5 * sameTime,
             qPrintable(QStringLiteral("%1 ns with names of their own, %2 ns with one name")
                            .arg(distinctTime)
                            .arg(sameTime)));
}

// No application object is made. The threads are joined with wait(), so no event loop is needed.
QTEST_APPLESS_MAIN(tst_BodyParsers)

#include "tst_bodyparsers.moc"
