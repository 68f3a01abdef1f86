// The heap that parsing takes beyond the input: bodies are slices of the
// input, so what a parse adds is the tree itself, and a node must cost little
// beside the bytes it was read from. Counted in-process at every allocation
// (allocationcount.h), the most held at once while setContent() and parse()
// run; nothing is decoded.

#include "allocationcount.h"
#include "encodedfileutil.h"

#include "message.h"
#include "mimeheaders.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Quelm;
namespace Count = QuelmTest::AllocationCount;

namespace {

QByteArray withLineEnds(QByteArray lf, bool crlf)
{
    return crlf ? lf.replace("\n", "\r\n") : lf;
}

QByteArray headOfMessage(const QByteArray &type)
{
    return "From: a@example.org\nTo: b@example.org\nSubject: parts\nMIME-Version: 1.0\n"
           "Content-Type: "
        + type + "; boundary=\"sep\"\n\n";
}

// A multipart of the given type of count parts, each partHead and lines of
// line up to about partSize bytes.
QByteArray manyParts(const QByteArray &type, const QByteArray &partHead, const QByteArray &line,
                     int count, qsizetype partSize)
{
    const QByteArray text = line.repeated((partSize - partHead.size()) / line.size() + 1);
    QByteArray m = headOfMessage(type);
    for (int i = 0; i < count; ++i)
        m += partHead + text;
    return m + "--sep--\n";
}

// A multipart/mixed of count text parts with a typical part head, each part
// about partSize bytes.
QByteArray manyTextParts(int count, qsizetype partSize)
{
    return manyParts("multipart/mixed",
                     "--sep\nContent-Type: text/plain; charset=utf-8\n"
                     "Content-Transfer-Encoding: 7bit\n\n",
                     "some text of the part, a line of it\n", count, partSize);
}

// A digest of count forwarded messages, each with a head of its own.
QByteArray manyEnclosedMessages(int count, qsizetype partSize)
{
    return manyParts("multipart/digest",
                     "--sep\n\nFrom: c@example.org\nTo: d@example.org\nSubject: forwarded\n"
                     "Date: Mon, 4 Jan 2027 10:00:00 +0000\nMessage-ID: <x@example.org>\n\n",
                     "the text of the forwarded message, a line\n", count, partSize);
}

// Four files of about a megabyte each in base64.
QByteArray largeAttachments()
{
    QByteArray m = headOfMessage("multipart/mixed");
    QRandomGenerator rng(7);
    for (int i = 0; i < 4; ++i) {
        QByteArray file(1024 * 1024, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(file.data()), file.size() / 4);
        m += "--sep\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
            + file.toBase64() + '\n';
    }
    return m + "--sep--\n";
}

// A megabyte file in plain text, uuencoded or in yEnc; with piece, one
// piece of a file split over several messages.
QByteArray fileInText(bool yenc, bool piece = false)
{
    QByteArray file(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(11);
    rng.fillRange(reinterpret_cast<quint32 *>(file.data()), file.size() / 4);
    const QByteArray head = "From: a@example.org\nSubject: a file\n\nThe file:\n";
    if (!yenc)
        return head + QuelmTest::uuencode(file, "begin 644 file.bin") + "That was it.\n";
    if (!piece)
        return head + QuelmTest::yencode(file, "file.bin") + "That was it.\n";
    return head + "=ybegin part=2 total=3 line=128 size=3145728 name=file.bin\n"
        + "=ypart begin=1048577 end=2097152\n" + QuelmTest::yencLines(file)
        + "=yend size=1048576 part=2\n";
}

} // namespace

class tst_ParseMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void peakBesideInput_data();
    void peakBesideInput();
};

void tst_ParseMemory::peakBesideInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("nodes");
    for (const bool crlf : { false, true }) {
        const char *const ends = crlf ? ", CR LF" : ", LF";
        QTest::addRow("3000 text parts of 1 KB%s", ends)
            << withLineEnds(manyTextParts(3000, 1024), crlf) << 3001;
        QTest::addRow("1500 enclosed messages of 3 KB%s", ends)
            << withLineEnds(manyEnclosedMessages(1500, 3072), crlf) << 3001;
        QTest::addRow("four 1 MB files in base64%s", ends)
            << withLineEnds(largeAttachments(), crlf) << 5;
        // Files in text are decoded when read, not while parsing.
        QTest::addRow("a 1 MB uuencoded file in text%s", ends)
            << withLineEnds(fileInText(false), crlf) << 3;
        QTest::addRow("a 1 MB yEnc file in text%s", ends)
            << withLineEnds(fileInText(true), crlf) << 3;
        QTest::addRow("a 1 MB piece of a split yEnc file%s", ends)
            << withLineEnds(fileInText(true, true), crlf) << 1;
    }
}

// Parsing holds at most 0.3 times the input beside it.
void tst_ParseMemory::peakBesideInput()
{
    if (!Count::available())
        QSKIP("allocations are not counted in this build (AddressSanitizer or no glibc)");
    QFETCH(QByteArray, input);
    QFETCH(int, nodes);
    // What the process makes once (codecs, tables) is made before counting.
    {
        Message warm;
        warm.setContent(input);
        warm.parse();
    }
    const long long before = Count::current();
    Count::resetPeak();
    auto m = std::make_unique<Message>();
    m->setContent(input);
    m->parse();
    const long long peak = Count::peakSinceReset() - before;

    // The tree is all there, every part found.
    int found = 0;
    QList<const Content *> pending { m.get() };
    while (!pending.isEmpty()) {
        const Content *c = pending.takeLast();
        ++found;
        for (const Content *child : c->contents())
            pending.append(child);
    }
    QCOMPARE(found, nodes);

    const double ratio = double(peak) / double(input.size());
    QVERIFY2(
        ratio < 0.3,
        qPrintable(QStringLiteral("%1 bytes at peak for %2 bytes of input (%3 times), %4 per node")
                       .arg(peak)
                       .arg(input.size())
                       .arg(ratio, 0, 'f', 3)
                       .arg(peak / nodes)));
}

QTEST_APPLESS_MAIN(tst_ParseMemory)
#include "tst_parsememory.moc"
