// Whole messages: parsing, walking the tree and decoding every leaf, as a
// reader that shows a message does. Throughput is counted in bytes of input;
// the memory benchmarks report how much memory parsing takes beside the input.

#include "bodyparsers_p.h"
#include "contenttreeutil.h"
#include "message.h"
#include "mimeheaders.h"
#include "tarnel_p.h"
#include "testutil.h"
#include "transferencoding.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace Quelm;

namespace {

using Sample = QuelmTest::CorpusSample;

// Every corpus message, handed over as a caller has it (line ends as they
// came from the store or the network).
const QList<Sample> &corpus()
{
    return QuelmTest::corpusSamples();
}

// Parses input and reads everything a viewer would: every node's sub-contents,
// the decoded bytes of every leaf and the text of text leaves. The tree is
// walked with a stack, as deep trees must not cost recursion.
qint64 readMessage(Message &m, const QByteArray &input)
{
    m.setContent(input);
    m.parse();
    qint64 decoded = 0;
    QList<const Content *> pending { &m };
    while (!pending.isEmpty()) {
        const Content *c = pending.takeLast();
        const QList<Content *> children = c->contents();
        if (!children.isEmpty()) {
            for (auto it = children.crbegin(); it != children.crend(); ++it)
                pending.append(*it);
            continue;
        }
        decoded += c->decodedContent().size();
        const Headers::ContentType *ct = c->contentType();
        if (ct && ct->isMediatype("text"))
            decoded += c->decodedText().size();
    }
    return decoded;
}

void corpusMessages(benchmark::State &state)
{
    const QList<Sample> &samples = corpus();
    if (samples.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    qint64 bytes = 0;
    for (const Sample &s : samples)
        bytes += s.data.size();
    for (auto _ : state) {
        for (const Sample &s : samples) {
            Message m;
            benchmark::DoNotOptimize(readMessage(m, s.data));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["messages"] = benchmark::Counter(double(state.iterations() * samples.size()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(corpusMessages)->Unit(benchmark::kMillisecond);

// Writing: every corpus message parsed once beforehand, then each round
// rebuilds every head and writes every message. Throughput is counted in
// bytes written.
void corpusWriting(benchmark::State &state)
{
    const QList<Sample> &samples = corpus();
    if (samples.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    std::vector<std::unique_ptr<Message>> messages;
    messages.reserve(samples.size());
    for (const Sample &s : samples) {
        messages.push_back(std::make_unique<Message>());
        messages.back()->setContent(s.data);
        messages.back()->parse();
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto &m : messages) {
            m->assemble();
            const QByteArray out = m->encodedContent();
            bytes += out.size();
            benchmark::DoNotOptimize(out.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(corpusWriting)->Unit(benchmark::kMillisecond);

// A several-MB text leaf written flat and under 60 levels of multiparts:
// writing each byte once, the nested message costs about what the flat one
// does.
void nestedWriting(benchmark::State &state)
{
    const auto m = QuelmTest::nestedTextMessage(
        int(state.range(0)), QByteArray("a line of text in the deepest part\n").repeated(200000));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = m->encodedContent();
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(nestedWriting)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);

// A news post of 160,000 small yEnc files, each with a name of its own (about
// 8.8 MB). The MIME type of a name is looked up once per suffix: the scan
// takes well under a second (a database walk per name took 13 s); the
// whole message, with a node and three header objects per file, about one.
const QByteArray &manyYencFilesInput()
{
    static const QByteArray input = [] {
        QByteArray m = "From: poster@example.org\nNewsgroups: alt.binaries.test\n"
                       "Subject: many files\n\nThe files:\n";
        for (int i = 0; i < 160000; ++i) {
            m += "=ybegin line=128 size=4 name=file" + QByteArray::number(i)
                + (i % 3       ? ".bin"
                       : i % 2 ? ".jpg"
                               : ".txt")
                + "\n\x8b\x8c\x8d\x8e\n=yend size=4\n";
        }
        return m;
    }();
    return input;
}

void manyYencFilesScanned(benchmark::State &state)
{
    const QByteArray &input = manyYencFilesInput();
    const QByteArray body = input.mid(input.indexOf("\n\n") + 2);
    for (auto _ : state) {
        YencScanner scanner(body);
        if (!scanner.parse() || scanner.blocks().size() != 160000) {
            state.SkipWithError("the files were not all found");
            break;
        }
        benchmark::DoNotOptimize(scanner.mimeTypes().last().constData());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(manyYencFilesScanned)->Unit(benchmark::kMillisecond);

void manyYencFiles(benchmark::State &state)
{
    const QByteArray &input = manyYencFilesInput();
    for (auto _ : state) {
        Message m;
        m.setContent(input);
        m.parse();
        if (m.contents().size() != 160001) {
            state.SkipWithError("the files were not all found");
            break;
        }
        benchmark::DoNotOptimize(m.contents().last());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(manyYencFiles)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- memory

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
qint64 statusField(const char *name)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    qint64 result = -1;
    char line[256];
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            result = std::atoll(line + length + 1) * 1024;
            break;
        }
    }
    std::fclose(f);
    return result;
}

// Sets the peak resident size (VmHWM) back to the current one.
bool resetPeakResidentSize()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Bytes the allocator has handed out and not got back, mmapped blocks included.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// How much memory reading a message takes beyond the input itself, as
// multiples of the input's size:
// - peak: the rise of the peak resident size (VmHWM, reset through
//   /proc/self/clear_refs before each round) over the resident size before
//   parsing. Free memory is handed back to the system first (malloc_trim), so
//   that reusing it does not hide a rise. Pages count once touched, so this is
//   memory really used, the short-lived decoded copies of the walk included.
// - kept: what the parsed tree still holds after the walk (heap in use by
//   mallinfo2, before and after), the decoded text bodies included.
// With walk false, the message is only parsed (setContent and parse), and
// nothing is decoded.
void peakMemory(benchmark::State &state, const QByteArray &input, bool walk)
{
    double peak = 0;
    double kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        if (!resetPeakResidentSize()) {
            state.SkipWithError("cannot reset the peak resident size");
            return;
        }
        const qint64 residentBefore = statusField("VmRSS");
        const qint64 heapBefore = heapInUse();
        state.ResumeTiming();

        auto *m = new Message;
        if (walk) {
            benchmark::DoNotOptimize(readMessage(*m, input));
        } else {
            m->setContent(input);
            m->parse();
            benchmark::DoNotOptimize(m->contents().size());
        }

        state.PauseTiming();
        const qint64 residentPeak = statusField("VmHWM");
        kept = std::max(kept, double(heapInUse() - heapBefore) / double(input.size()));
        delete m;
        if (residentBefore < 0 || residentPeak < 0) {
            state.SkipWithError("cannot read /proc/self/status");
            return;
        }
        peak = std::max(peak, double(residentPeak - residentBefore) / double(input.size()));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    state.counters["inputMB"] = double(input.size()) / (1024 * 1024);
    state.counters["peakRatio"] = peak;
    state.counters["keptRatio"] = kept;
}

// About 10 MB: a text part and four binary files in base64 of 76 columns.
QByteArray syntheticLargeMessage()
{
    QByteArray m = "From: a@example.org\nTo: b@example.org\nSubject: files\n"
                   "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=_sep\"\n\n"
                   "--=_sep\nContent-Type: text/plain; charset=utf-8\n"
                   "Content-Transfer-Encoding: quoted-printable\n\n"
        + Tarnel::quotedPrintableEncode(QByteArray("Four files, caf\xc3\xa9.\n").repeated(1000))
        + '\n';
    QRandomGenerator rng(5);
    for (int i = 0; i < 4; ++i) {
        QByteArray file(1900 * 1024, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(file.data()), file.size() / 4);
        m += "--=_sep\nContent-Type: application/octet-stream; name=\"f" + QByteArray::number(i)
            + ".bin\"\nContent-Transfer-Encoding: base64\n"
              "Content-Disposition: attachment\n\n"
            + Tarnel::base64Encode(file, true) + '\n';
    }
    return m + "--=_sep--\n";
}

// Each input twice: parsed only ("parseMemory"), and parsed with every leaf
// decoded ("peakMemory").
void registerMemoryBenchmarks()
{
    QList<Sample> inputs = corpus();
    std::sort(inputs.begin(), inputs.end(),
              [](const Sample &a, const Sample &b) { return a.data.size() > b.data.size(); });
    inputs.resize(std::min<qsizetype>(inputs.size(), 4));
    const QByteArray synthetic = syntheticLargeMessage();
    inputs.prepend({ QStringLiteral("synthetic-10MB-base64-crlf"), LFtoCRLF(synthetic) });
    inputs.prepend({ QStringLiteral("synthetic-10MB-base64"), synthetic });
    for (const Sample &s : std::as_const(inputs)) {
        for (const bool walk : { false, true }) {
            const QString name
                = (walk ? QLatin1String("peakMemory/") : QLatin1String("parseMemory/")) + s.name;
            benchmark::RegisterBenchmark(name.toUtf8().constData(), peakMemory, s.data, walk)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerMemoryBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
