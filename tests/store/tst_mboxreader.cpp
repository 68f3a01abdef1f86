/*
 * Tests the mbox reader on small hand-written inputs, on messages over a size limit, on devices
 * that cannot be read and on inputs far larger than the memory it may use. Two sequential devices
 * help: one hands out a few bytes at a time, the other makes up its content while it is read.
 * readAll drains a reader into lists, which the edge-case test compares with its table, first
 * through a QBuffer and then through the slow device. The two memory tests compare the peak of the
 * process before and after reading, and skip that measurement under the address sanitizer.
 */
#include "mboxreader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUELM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The query has its own nested #if because a compiler that lacks __has_feature could not parse it
// behind && in the condition above.
#define QUELM_TEST_ASAN 1
#endif
#endif
#ifndef QUELM_TEST_ASAN
#define QUELM_TEST_ASAN 0
#endif

using namespace Quelm;

namespace {

// A sequential device that hands out at most a few bytes per read, so every
// line end and separator falls on a read boundary somewhere.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(const QByteArray &data, qint64 step) : m_data(data), m_step(step)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    // The smallest of three bounds wins: what the caller has room for, the step, and what is left.
    // At the end the last one is 0, so nothing is copied and the position stays.
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin(qMin(max, m_step), qint64(m_data.size()) - m_pos);
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_pos = 0;
};

// A sequential device that makes up a long mbox as it is read, without
// holding it: a first message of one line of `length` bytes, then a short one.
class EndlessLineDevice : public QIODevice
{
public:
    explicit EndlessLineDevice(qint64 length) : m_length(length) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    static QByteArray head() { return "From a Thu Dec 24 13:07:56 2026\nSubject: long\n\n"; }
    // The first LF ends the long line and the second is the empty line before the next separator,
    // so only the first counts towards the size of the long message.
    static QByteArray tail() { return "\n\nFrom b Thu Dec 24 13:07:57 2026\nSubject: b\n"; }

protected:
    // m_pos alone tells which stretch comes next: the head, the run of x, or the tail. The loop
    // goes on until the caller's buffer is full or the tail is used up, so one call may cross from
    // one stretch into the next.
    qint64 readData(char *out, qint64 max) override
    {
        qint64 n = 0;
        while (n < max) {
            const qint64 h = head().size();
            const qint64 t = tail().size();
            if (m_pos < h) {
                out[n++] = head().at(m_pos++);
            } else if (m_pos < h + m_length) {
                // The run is filled in one block, cut where either the buffer or the long line
                // ends, while head and tail go byte by byte.
                const qint64 run = qMin(max - n, h + m_length - m_pos);
                memset(out + n, 'x', size_t(run));
                n += run;
                m_pos += run;
            } else if (m_pos < h + m_length + t) {
                out[n++] = tail().at(m_pos++ - h - m_length);
            } else {
                break;
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_length;
    qint64 m_pos = 0;
};

// Declared here because the tests above its definition call it; both unnamed namespaces are the
// same one within this source file.
long peakResidentKiB();

// Parallel lists: index i in all three belongs to the same message.
struct Read
{
    QList<QByteArray> data;
    QList<qint64> offsets;
    QList<QByteArray> fromLines;
};

Read readAll(QIODevice *device, MboxReader::Quoting quoting)
{
    Read r;
    MboxReader reader(device, quoting);
    while (reader.readNext()) {
        r.data << reader.data();
        r.offsets << reader.offset();
        r.fromLines << reader.fromLine();
    }
    // QVERIFY2 returns without a value when it fails, which a function returning Read cannot do,
    // so it runs inside a lambda. A failure is recorded there, but readAll still returns what it
    // has collected.
    [&] { QVERIFY2(!reader.hasError(), qPrintable(reader.errorString())); }();
    return r;
}

// Both envelopes come without a line end, so a row can add LF or CR LF itself and search the input
// for the bare line.
const QByteArray envelope1 = "From alice@example.org Thu Dec 24 13:07:56 2026";
const QByteArray envelope2 = "From bob@example.com Fri Dec 25 09:00:00 2026";

} // namespace

class tst_MboxReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void edgeCases_data();
    void edgeCases();
    void oversizedMessages();
    void oversizedLineInBoundedMemory();
    void unreadableDevice();
    void largeMboxInBoundedMemory();
};

// An expected offset is the position of the message's "From " line, not of its first header. The
// expected data leaves out that line and the one empty line that the format puts after a message.
void tst_MboxReader::edgeCases_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("quoting");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QList<qint64>>("offsets");

    const QByteArray e1 = envelope1 + '\n';
    const QByteArray e2 = envelope2 + '\n';

    QTest::newRow("empty") << QByteArray() << int(MboxReader::MboxRd) << QList<QByteArray>()
                           << QList<qint64>();
    QTest::newRow("blank lines only") << QByteArray("\n\r\n\n") << int(MboxReader::MboxRd)
                                      << QList<QByteArray>() << QList<qint64>();
    QTest::newRow("one message") << QByteArray(e1 + "Subject: a\n\nbody\n\n")
                                 << int(MboxReader::MboxRd)
                                 << QList<QByteArray> { "Subject: a\n\nbody\n" }
                                 << QList<qint64> { 0 };
    {
        const QByteArray first = e1 + "Subject: a\n\nbody\n\n";
        QTest::newRow("two messages")
            << QByteArray(first + e2 + "Subject: b\n\nmore\n\n") << int(MboxReader::MboxRd)
            << QList<QByteArray> { "Subject: a\n\nbody\n", "Subject: b\n\nmore\n" }
            << QList<qint64> { 0, first.size() };
        // A writer that leaves out the empty line between messages.
        const QByteArray joined = e1 + "Subject: a\n\nbody\n" + e2 + "Subject: b\n\nmore\n";
        // The envelope date is enough to make the line a separator here. The LF after "body" ends
        // the body line and therefore stays in the first message.
        QTest::newRow("no empty line before a separator")
            << joined << int(MboxReader::MboxRd)
            << QList<QByteArray> { "Subject: a\n\nbody\n", "Subject: b\n\nmore\n" }
            << QList<qint64> { 0, joined.indexOf(envelope2) };
    }
    {
        // Unquoted "From " lines in a body that carry no envelope date.
        const QByteArray body = "Subject: a\n\nFrom here on we go.\n\nFrom me, at ten.\n"
                                "From 9:30 to 10:00\nFrom Marcus at 10:30\n"
                                "From the Mayor, 10:00 sharp\n";
        // A time alone, as in "From Marcus at 10:30", must not split the body. The second message
        // has nothing after its envelope but the format's empty line, so its data is empty. Its
        // offset adds 1 for the empty line after the body.
        QTest::newRow("From line inside a body")
            << QByteArray(e1 + body + "\n" + e2 + "\n") << int(MboxReader::MboxRd)
            << QList<QByteArray> { body, "" } << QList<qint64> { 0, e1.size() + body.size() + 1 };
    }
    {
        const QByteArray input = e1 + "Subject: a\n\nfirst\n\n" + e2 + "Subject: b\n\nno end";
        // The missing LF is not made up: the data ends in "no end", just as the input does.
        QTest::newRow("last message without final LF")
            << input << int(MboxReader::MboxRd)
            << QList<QByteArray> { "Subject: a\n\nfirst\n", "Subject: b\n\nno end" }
            << QList<qint64> { 0, input.indexOf(envelope2) };
    }
    {
        const QByteArray first = envelope1 + "\r\nSubject: a\r\n\r\nbody\r\n\r\n";
        // The CR LF line ends stay in the data, and the empty line taken off at the end is a whole
        // CR LF. Unquoting works with them too: ">From x" becomes "From x".
        QTest::newRow("CR LF") << QByteArray(first + envelope2
                                             + "\r\nSubject: b\r\n\r\n>From x\r\n\r\n")
                               << int(MboxReader::MboxRd)
                               << QList<QByteArray> { "Subject: a\r\n\r\nbody\r\n",
                                                      "Subject: b\r\n\r\nFrom x\r\n" }
                               << QList<qint64> { 0, first.size() };
    }
    // Only the writer's one empty line goes; the message's own stay.
    {
        const QByteArray input = e1 + "Subject: a\n\nbody\n\n\n\n" + e2;
        // Four LFs follow "body": one ends that line and three are empty lines. One empty line
        // belongs to the format, so three LFs remain.
        QTest::newRow("blank lines ending a message")
            << input << int(MboxReader::MboxRd)
            << QList<QByteArray> { "Subject: a\n\nbody\n\n\n", "" }
            << QList<qint64> { 0, input.indexOf(envelope2) };
    }
    {
        const QByteArray quoted = "Subject: q\n\n>From x\n>>From y\n>>>From z\n>Fromage\nFrom\n";
        const QByteArray input = e1 + quoted;
        // One '>' goes from any line of '>' signs followed by "From ", so ">>>From z" becomes
        // ">>From z". ">Fromage" and "From" lack the blank after "From" and stay as they are.
        QTest::newRow("mboxrd unquoting")
            << input << int(MboxReader::MboxRd)
            << QList<QByteArray> { "Subject: q\n\nFrom x\n>From y\n>>From z\n>Fromage\nFrom\n" }
            << QList<qint64> { 0 };
        // Here only a line with exactly one '>' changes, so ">>From y" keeps both signs.
        QTest::newRow("mboxo unquoting")
            << input << int(MboxReader::MboxO)
            << QList<QByteArray> { "Subject: q\n\nFrom x\n>>From y\n>>>From z\n>Fromage\nFrom\n" }
            << QList<qint64> { 0 };
        QTest::newRow("no unquoting") << input << int(MboxReader::NoUnquoting)
                                      << QList<QByteArray> { quoted } << QList<qint64> { 0 };
    }
    // Any "From " line opens the input, envelope date or not.
    QTest::newRow("first separator without a date")
        << QByteArray("From foo\nSubject: a\n\n") << int(MboxReader::MboxRd)
        << QList<QByteArray> { "Subject: a\n" } << QList<qint64> { 0 };
    // Bytes before the first separator are kept as a message of their own.
    QTest::newRow("text before the first separator")
        << QByteArray("\nstray\nFrom nobody\n" + e1 + "Subject: a\n") << int(MboxReader::MboxRd)
        << QList<QByteArray> { "stray\nFrom nobody\n", "Subject: a\n" } << QList<qint64> { 1, 19 };
}

void tst_MboxReader::edgeCases()
{
    QFETCH(QByteArray, input);
    QFETCH(int, quoting);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QList<qint64>, offsets);

    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    const Read whole = readAll(&buffer, MboxReader::Quoting(quoting));
    QCOMPARE(whole.data, messages);
    // In the row with text before the first separator, the leading LF is skipped, so the first
    // message starts at 1. "stray" and "From nobody" with their LFs take 6 and 12 bytes, which
    // puts the second at 19.
    QCOMPARE(whole.offsets, offsets);
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        // A message that did not begin with a separator may have no "From " line to look for.
        // Indexing fromLines by offsets holds because readAll grows its lists together and the
        // offsets have just compared equal.
        if (!whole.fromLines.at(i).isEmpty())
            QVERIFY(input.mid(offsets.at(i)).startsWith(whole.fromLines.at(i)));
    }

    // The same through reads of one and of three bytes from a pipe-like device.
    for (const qint64 step : { 1, 3 }) {
        TrickleDevice trickle(input, step);
        const Read pieces = readAll(&trickle, MboxReader::Quoting(quoting));
        QCOMPARE(pieces.data, messages);
        QCOMPARE(pieces.offsets, offsets);
        // The table has no column for the "From " lines, so the read through QBuffer serves as the
        // reference.
        QCOMPARE(pieces.fromLines, whole.fromLines);
    }
}

void tst_MboxReader::oversizedMessages()
{
    // Three messages: one over the limit of 50, one well below it and one that meets it exactly.
    QByteArray input = envelope1 + "\nSubject: a\n\n" + QByteArray(100, 'x') + "\n\n" + envelope2
        + "\nSubject: b\n\nshort\n\n" + envelope1 + "\n" + QByteArray(49, 'y') + "\n\n";
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    MboxReader reader(&buffer);
    reader.setMaximumMessageSize(50);

    QVERIFY(reader.readNext());
    QVERIFY(reader.isOversized());
    QVERIFY(reader.data().isEmpty());
    // The size is still counted though the data is dropped: "Subject: a" with two LFs is 12 bytes,
    // and 100 x with their LF are 101. The format's empty line is not counted.
    QCOMPARE(reader.size(), 12 + 101); // head, body line
    QCOMPARE(reader.offset(), 0);

    QVERIFY(reader.readNext());
    QVERIFY(!reader.isOversized());
    QCOMPARE(reader.data(), QByteArray("Subject: b\n\nshort\n"));

    // Exactly at the limit, with the format's empty line beyond it.
    QVERIFY(reader.readNext());
    QVERIFY(!reader.isOversized());
    QCOMPARE(reader.size(), 50);
    QCOMPARE(reader.data(), QByteArray(49, 'y') + '\n');
    QVERIFY(!reader.readNext());
    QVERIFY(!reader.hasError());
}

void tst_MboxReader::oversizedLineInBoundedMemory()
{
    // One line far longer than the limit is skipped in pieces, not held.
    const qint64 length = qint64(300) * 1024 * 1024;
    EndlessLineDevice device(length);
#if !QUELM_TEST_ASAN
    // The peak never falls, so only its growth from here on can be put down to the reader.
    const long peakBefore = peakResidentKiB();
#endif
    MboxReader reader(&device);
    reader.setMaximumMessageSize(1024 * 1024);
    QVERIFY(reader.readNext());
    QVERIFY(reader.isOversized());
    // The added 1 is the LF that ends the long line. The "From " line is not part of the size.
    QCOMPARE(reader.size(), QByteArray("Subject: long\n\n").size() + length + 1);
    QVERIFY(reader.readNext());
    QCOMPARE(reader.fromLine(), QByteArray("From b Thu Dec 24 13:07:57 2026"));
    QCOMPARE(reader.data(), QByteArray("Subject: b\n"));
    QVERIFY(!reader.readNext());
    QVERIFY(!reader.hasError());
#if !QUELM_TEST_ASAN
    const long grownKiB = peakResidentKiB() - peakBefore;
    // 32 MiB leaves ample room above the 1 MiB message limit, yet is far below the 300 MiB line,
    // so holding the line would fail here.
    QVERIFY2(grownKiB < 32 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grownKiB)));
#endif
}

// Both a device that was never opened and a null device must end in an error, unlike empty input,
// which gives no message and no error.
void tst_MboxReader::unreadableDevice()
{
    QBuffer closed;
    MboxReader reader(&closed);
    QVERIFY(!reader.readNext());
    QVERIFY(reader.hasError());
    QVERIFY(!reader.errorString().isEmpty());

    MboxReader none(nullptr);
    QVERIFY(!none.readNext());
    QVERIFY(none.hasError());
}

namespace {

// Message number i of the generated mbox: a few kilobytes of text with a
// quoted "From " line, and every 5000th one several megabytes on one line.
QByteArray generatedMessage(int i)
{
    // The content depends on i alone, so the test can rebuild any message for comparison instead
    // of keeping what it wrote.
    QByteArray m = "Message-ID: <" + QByteArray::number(i) + "@example.org>\nSubject: number "
        + QByteArray::number(i) + "\n\n";
    if (i % 5000 == 4999) {
        // Adding i gives each of these long messages a length of its own.
        m += QByteArray(6 * 1024 * 1024 + i, 'L') + '\n';
        return m;
    }
    for (int line = 0; line < 40 + i % 50; ++line)
        m += "line " + QByteArray::number(line)
            + " of a body that runs on for a while, "
              "and a little further than that\n";
    m += ">From the quoted line\n";
    return m;
}

// Linux reports ru_maxrss in KiB, as the highest value since the process started. Under the
// address sanitizer nothing calls this, hence the attribute.
[[maybe_unused]] long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

void tst_MboxReader::largeMboxInBoundedMemory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.mbox"));
    QList<qint64> offsets;
    qsizetype largest = 0;
    {
        // The block closes the file, and so flushes it, before it is opened again for reading.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        qint64 written = 0;
        for (int i = 0; written < qint64(100) * 1024 * 1024; ++i) {
            QByteArray m = generatedMessage(i);
            // Taken before the extra '>' is added, so it is the size of the data that the reader
            // should give back.
            largest = qMax(largest, m.size());
            offsets << written;
            const QByteArray from = (i % 2 ? envelope1 : envelope2) + '\n';
            // Quotes as an mboxrd writer does: the body already has ">From the", so it gains a
            // second '>' that reading must take off again.
            m.replace(">From the", ">>From the");
            QVERIFY(out.write(from) == from.size());
            QVERIFY(out.write(m) == m.size());
            QVERIFY(out.write("\n", 1) == 1);
            written += from.size() + m.size() + 1;
        }
    }

    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
#if !QUELM_TEST_ASAN
    // Measured after writing, so the memory used to generate the messages is already in the
    // starting peak.
    const long peakBefore = peakResidentKiB();
#endif
    QElapsedTimer timer;
    timer.start();
    MboxReader reader(&in);
    int count = 0;
    qsizetype largestHeld = 0;
    while (reader.readNext()) {
        const QByteArray data = reader.data();
        // The capacity, unlike the size, also shows the spare room that the buffer was given.
        largestHeld = qMax(largestHeld, data.capacity());
        // value() gives 0 past the end of the list, so a surplus message fails the comparison
        // instead of reading out of range.
        QCOMPARE(reader.offset(), offsets.value(count));
        // The full comparison covers messages 0, 997, 1994 and so on, and every one above 1 MiB;
        // the offset and the count are checked for all.
        if (count % 997 == 0 || data.size() > qsizetype(1024) * 1024) {
            // Written with ">>From", read back with one '>' less.
            QCOMPARE(data, generatedMessage(count));
        }
        ++count;
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(count, offsets.size());
    qInfo("read %d messages, %lld MB, in %lld ms", count, in.size() >> 20, timer.elapsed());

    // The reader holds one message at a time: at most the largest one with
    // room to grow, never the file.
    QVERIFY2(largestHeld <= 2 * largest, qPrintable(QString::number(largestHeld)));
#if QUELM_TEST_ASAN
    qInfo("peak memory not measured: the address sanitizer keeps freed memory");
#else
    const long grownKiB = peakResidentKiB() - peakBefore;
    // With a largest message of about 6 MiB this allows some 24 + 8 = 32 MiB, well below the
    // file's 100 MiB.
    QVERIFY2(grownKiB < 4 * largest / 1024 + qsizetype(8) * 1024,
             qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grownKiB)));
#endif
}

QTEST_GUILESS_MAIN(tst_MboxReader)
#include "tst_mboxreader.moc"
