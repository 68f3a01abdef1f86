// Messages of hostile size: each is parsed, checked, written back and parsed
// again. Anything quadratic in the number of parts, fields or bytes would
// take minutes here rather than seconds; appending children, which a
// converted body does once per file, is also timed against an eighth of the
// count.

#include "addressheaders.h"
#include "contenttreeutil.h"
#include "encodedfileutil.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "newsheaders.h"
#include "unstructured.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quelm;

namespace {

constexpr qsizetype megabyte = 1024 * 1024;

std::unique_ptr<Message> parsed(const QByteArray &input)
{
    auto m = std::make_unique<Message>();
    m->setContent(input);
    m->parse();
    return m;
}

// The message as a writer sends it: head rebuilt from the header objects.
QByteArray written(Message *m)
{
    m->assemble();
    return m->encodedContent();
}

// Parses input and checks the tree, then writes it and checks the tree read
// back from that; writing that tree again must give the same bytes.
template<typename Check> void roundTrip(const QByteArray &input, Check check)
{
    auto first = parsed(input);
    check(first.get());
    if (QTest::currentTestFailed())
        return;
    const QByteArray out = written(first.get());
    auto second = parsed(out);
    check(second.get());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(written(second.get()) == out);
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray b(size, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    return b;
}

// Base64 in lines of 76 columns.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray flat = data.toBase64();
    QByteArray out;
    out.reserve(flat.size() + flat.size() / 76 + 1);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        out += QByteArrayView(flat).sliced(i, qMin<qsizetype>(76, flat.size() - i));
        out += '\n';
    }
    return out;
}

// Quoted-printable with soft line breaks; LF stays a line end, so data is
// meant to be text with LF line ends and lines of any length.
QByteArray quotedPrintableLines(const QByteArray &data)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(data.size() * 2);
    int column = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar c = uchar(data[i]);
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        const bool literal = c >= 33 && c <= 126 && c != '=';
        if (column + (literal ? 1 : 3) > 75) {
            out += "=\n";
            column = 0;
        }
        if (literal) {
            out += char(c);
            ++column;
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
            column += 3;
        }
    }
    return out;
}

// Mostly ASCII text with UTF-8 letters, blanks before line ends and lines
// far longer than a quoted-printable line.
QByteArray text(qsizetype size)
{
    static const char *const words[]
        = { "mail", "caf\xc3\xa9", "=", "tr\xc3\xa8s", "a", "long", "line ", "\t", "\xe2\x82\xac" };
    QRandomGenerator rng(11);
    QByteArray t;
    t.reserve(size + 16);
    while (t.size() < size) {
        t += words[rng.bounded(int(std::size(words)))];
        t += rng.bounded(40) == 0 ? '\n' : ' ';
    }
    return t + "end\n";
}

} // namespace

class tst_LargeMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outOfMemoryReported_data();
    void outOfMemoryReported();
    void manyParts();
    void manyHeaderFields();
    void longHeaderLine_data();
    void longHeaderLine();
    void largeBodies_data();
    void largeBodies();
    void manyEncodedFiles_data();
    void manyEncodedFiles();
    void appendingStaysLinear();
    void deepLeafWrittenOnce();
};

void tst_LargeMessages::manyParts()
{
    const int count = 100000;
    QByteArray input = "Content-Type: multipart/mixed; boundary=\"sep\"\n\npreamble\n";
    input.reserve(count * 48);
    for (int i = 0; i < count; ++i)
        input += "--sep\nContent-Type: text/plain\n\npart " + QByteArray::number(i) + '\n';
    input += "--sep--\nepilogue\n";

    const auto check = [count](const Message *m) {
        const QList<Content *> parts = m->contents();
        QCOMPARE(parts.size(), count);
        for (int i = 0; i < count; ++i) {
            const QByteArray expected = "part " + QByteArray::number(i);
            if (parts[i]->decodedContent() != expected)
                QFAIL(qPrintable("part " + QString::number(i) + " reads "
                                 + QString::fromLatin1(parts[i]->decodedContent())));
        }
        QCOMPARE(m->preamble(), QByteArray("preamble"));
        QCOMPARE(m->epilogue(), QByteArray("epilogue\n"));
    };

    roundTrip(input, check);
}

void tst_LargeMessages::manyHeaderFields()
{
    const int count = 100000;
    static const char *const names[] = { "Received", "X-Trace", "To", "Comments", "Keywords" };
    QByteArray head;
    head.reserve(count * 40);
    for (int i = 0; i < count; ++i) {
        const char *name = names[i % std::size(names)];
        head += name + QByteArray(": ");
        if (qstrcmp(name, "To") == 0)
            head += "user" + QByteArray::number(i) + "@example.org\n";
        else
            head += "value " + QByteArray::number(i) + '\n';
    }
    const QByteArray input = head + "Content-Type: text/plain\n\nbody\n";

    const auto check = [count](const Message *m) {
        const QList<const Headers::Base *> to = m->headersByType("To");
        QCOMPARE(to.size(), count / 5);
        const auto *last = dynamic_cast<const Headers::To *>(to.last());
        QVERIFY(last);
        QCOMPARE(last->addresses(), QList<QByteArray>({ "user99997@example.org" }));
        const QList<const Headers::Base *> traces = m->headersByType("x-trace");
        QCOMPARE(traces.size(), count / 5);
        QCOMPARE(traces[12345]->asUnicodeString(), QStringLiteral("value 61726"));
        QCOMPARE(m->contentType()->mimeType(), QByteArray("text/plain"));
        QCOMPARE(m->decodedContent(), QByteArray("body\n"));
    };

    roundTrip(input, check);
}

void tst_LargeMessages::longHeaderLine_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("item"); // repeated to fill the line
    QTest::addColumn<QByteArray>("separator");

    QTest::newRow("unstructured words")
        << QByteArray("Subject") << QByteArray("word") << QByteArray(" ");
    QTest::newRow("unknown field, no blank")
        << QByteArray("X-Blob") << QByteArray("abcdefgh") << QByteArray();
    QTest::newRow("address list") << QByteArray("To") << QByteArray("someone@example.org")
                                  << QByteArray(", ");
    QTest::newRow("identifier list")
        << QByteArray("References") << QByteArray("<id@example.org>") << QByteArray(" ");
}

// One field of 10 MB on a single line.
void tst_LargeMessages::longHeaderLine()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, separator);

    const qsizetype repeats = 10 * megabyte / (item.size() + separator.size());
    QByteArray value;
    value.reserve(repeats * (item.size() + separator.size()));
    for (qsizetype i = 0; i < repeats; ++i) {
        if (i)
            value += separator;
        value += item;
    }
    const QByteArray input = name + ": " + value + "\nContent-Type: text/plain\n\nbody\n";

    const auto check = [&](const Message *m) {
        const Headers::Base *h = m->headerByType(name);
        QVERIFY(h);
        if (const auto *to = dynamic_cast<const Headers::To *>(h)) {
            const QList<QByteArray> addresses = to->addresses();
            QCOMPARE(addresses.size(), repeats);
            QCOMPARE(addresses.last(), item);
        } else if (const auto *ids = dynamic_cast<const Headers::References *>(h)) {
            const QList<QByteArray> identifiers = ids->identifiers();
            QCOMPARE(identifiers.size(), repeats);
            QCOMPARE(identifiers.last(), item.mid(1, item.size() - 2));
        } else {
            QVERIFY(h->asUnicodeString() == QString::fromLatin1(value));
        }
        QCOMPARE(m->decodedContent(), QByteArray("body\n"));
    };

    roundTrip(input, check);
}

void tst_LargeMessages::largeBodies_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("base64 binary") << QByteArray("base64") << QByteArray("application/octet-stream")
                                   << randomBytes(6 * megabyte, 3);
    QTest::newRow("base64 text") << QByteArray("base64") << QByteArray("text/plain; charset=utf-8")
                                 << text(3 * megabyte);
    QTest::newRow("quoted-printable text")
        << QByteArray("quoted-printable") << QByteArray("text/plain; charset=utf-8")
        << text(6 * megabyte);
}

// A large body inside a multipart beside a small one, so that the splitter
// and the decoders both see it.
void tst_LargeMessages::largeBodies()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, data);

    const QByteArray encoded
        = encoding == "base64" ? base64Lines(data) : quotedPrintableLines(data);
    const QByteArray input = "Content-Type: multipart/mixed; boundary=\"=_b\"\n\n--=_b\n"
                             "Content-Type: text/plain\n\nsee the attachment\n--=_b\n"
                             "Content-Type: "
        + mimeType + "\nContent-Transfer-Encoding: " + encoding + "\n\n" + encoded + "--=_b--\n";

    const auto check = [&](const Message *m) {
        const QList<Content *> parts = m->contents();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0]->decodedText(), QStringLiteral("see the attachment"));
        const Content *big = parts[1];
        QCOMPARE(big->contentTransferEncoding()->encoding(),
                 encoding == "base64" ? Headers::EncodingBase64 : Headers::EncodingQuotedPrintable);
        // Base64 keeps every byte; quoted-printable text gives its last line
        // end to the delimiter line.
        QVERIFY(big->decodedContent() == (encoding == "base64" ? data : data.chopped(1)));
        if (mimeType.startsWith("text/"))
            QVERIFY(big->decodedText() == QString::fromUtf8(data.chopped(1)));
    };

    roundTrip(input, check);
}

void tst_LargeMessages::manyEncodedFiles_data()
{
    QTest::addColumn<bool>("useYenc");
    QTest::newRow("uuencode") << false;
    QTest::newRow("yEnc") << true;
}

// A text body with a file after every line becomes a multipart of the text
// and the files.
void tst_LargeMessages::manyEncodedFiles()
{
    QFETCH(bool, useYenc);
    const int count = 25000;
    // A uuencoded file needs one full line of 45 bytes to be taken.
    const auto fileData = [](int i) { return QByteArray::number(i).leftJustified(45, '.'); };
    QByteArray input = "Subject: files\n\n";
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + '\n';
        text += line;
        const QByteArray name = "f" + QByteArray::number(i) + ".bin";
        input += line
            + (useYenc ? QuelmTest::yencode(fileData(i), name)
                       : QuelmTest::uuencode(fileData(i), "begin 644 " + name));
    }

    const auto check = [&](const Message *m) {
        const QList<Content *> parts = m->contents();
        QCOMPARE(parts.size(), count + 1);
        QCOMPARE(parts[0]->decodedContent(), text);
        for (int i = 0; i < count; ++i) {
            const Content *file = parts[i + 1];
            if (file->decodedContent() != fileData(i)
                || file->contentType()->name() != "f" + QString::number(i) + ".bin")
                QFAIL(qPrintable("file " + QString::number(i) + " reads "
                                 + QString::fromLatin1(file->decodedContent())));
        }
    };

    roundTrip(input, check);
}

// Converting a body appends its files one by one; each append must not
// search the children before it.
void tst_LargeMessages::appendingStaysLinear()
{
    const auto timeOnce = [](int count) {
        QElapsedTimer timer;
        timer.start();
        Content root;
        for (int i = 0; i < count; ++i)
            root.appendContent(new Content);
        const qint64 elapsed = timer.nsecsElapsed();
        if (root.contents().size() != count || root.contents().last()->parent() != &root)
            return qint64(-1);
        return elapsed;
    };
    // The best of three rounds each, interleaved, so that a busy machine
    // slows both sizes alike.
    const int count = 100000;
    qint64 smallTime = std::numeric_limits<qint64>::max();
    qint64 bigTime = smallTime;
    for (int round = 0; round < 3; ++round) {
        smallTime = std::min(smallTime, timeOnce(count / 8));
        bigTime = std::min(bigTime, timeOnce(count));
    }
    QVERIFY(smallTime >= 0 && bigTime >= 0);
    // Eight times the children take about eight times as long when appending
    // is linear, sixty-four times when it is quadratic.
    QVERIFY2(
        bigTime < 32 * smallTime,
        qPrintable(QStringLiteral("%1 ns for 1/8, %2 ns for all").arg(smallTime).arg(bigTime)));
}

// A large leaf under sixty levels of multiparts is written in about the time
// it takes written flat: no level copies the bytes written below it.
void tst_LargeMessages::deepLeafWrittenOnce()
{
    const QByteArray line = "a line of text in the deepest part\n";
    const QByteArray text = line.repeated(8 * megabyte / line.size());
    const auto flat = QuelmTest::nestedTextMessage(0, text);
    const auto deep = QuelmTest::nestedTextMessage(60, text);
    qsizetype flatSize = 0, deepSize = 0;
    const auto timeOnce = [](const Message *m, qsizetype &size) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray out = m->encodedContent();
        const qint64 elapsed = timer.nsecsElapsed();
        size = out.size();
        return elapsed;
    };
    // The best of five rounds each, interleaved, so that a busy machine
    // slows both alike.
    qint64 flatTime = std::numeric_limits<qint64>::max();
    qint64 deepTime = flatTime;
    for (int round = 0; round < 5; ++round) {
        flatTime = std::min(flatTime, timeOnce(flat.get(), flatSize));
        deepTime = std::min(deepTime, timeOnce(deep.get(), deepSize));
    }
    QVERIFY(flatSize > text.size());
    QVERIFY(deepSize > flatSize);
    // Copying the leaf once per level takes ten to a hundred times as long.
    QVERIFY2(deepTime < 4 * flatTime,
             qPrintable(QStringLiteral("%1 ns flat, %2 ns deep").arg(flatTime).arg(deepTime)));
}

void tst_LargeMessages::outOfMemoryReported_data()
{
    QTest::addColumn<bool>("hugeHead");
    QTest::newRow("head: setContent") << true;
    QTest::newRow("parts: parse") << false;
}

// Memory that runs out while a huge input is read is reported as a defect,
// the node left empty; the process goes on (it was ended by std::bad_alloc).
// Run in a child process whose address space is capped a little above what
// it uses before the input is read.
void tst_LargeMessages::outOfMemoryReported()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer needs more address space than the cap leaves");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer needs more address space than the cap leaves");
#endif
#endif
    QFETCH(bool, hugeHead);
    constexpr qsizetype size = 256 * megabyte;
    QByteArray input;
    if (hugeHead) {
        // A CR LF head is turned into LF lines: a copy of its size.
        input = "X-Big: " + QByteArray(size, 'x') + "\r\n\r\nbody\r\n";
    } else {
        // Parsing holds no body twice (files in text are decoded when read),
        // but every part is a node.
        const QByteArray part = "--b\n\n";
        input = "Content-Type: multipart/mixed; boundary=b\n\n" + part.repeated(size / part.size())
            + "--b--\n";
    }
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The test library's crash handlers are for the parent.
        for (int sig : { SIGABRT, SIGSEGV, SIGBUS })
            std::signal(sig, SIG_DFL);
        long pages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0)
            _exit(3);
        const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 64 * megabyte;
        const rlimit limit { cap, cap };
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
        Message m;
        m.setContent(input);
        m.parse();
        const QList<ContentDefect> defects = m.defects();
        const bool reported = !defects.isEmpty()
            && defects.last().kind == ContentDefect::OutOfMemory && m.contents().isEmpty();
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && timer.elapsed() < 120000)
        QTest::qSleep(20);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the child did not finish");
    }
    QCOMPARE(done, child);
    QVERIFY2(WIFEXITED(status),
             qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    QVERIFY2(WEXITSTATUS(status) != 3, "could not cap the address space");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_APPLESS_MAIN(tst_LargeMessages)

#include "tst_largemessages.moc"
