// The heap that parsing a message takes beyond the input, as a multiple of
// the input's size: the most held at once while setContent() and parse() run
// (nothing decoded), counted in-process at every allocation. Bodies are
// slices of the input and cost nothing; what counts is the tree, its nodes
// and their header fields.
//
//   bench_parsememory                 the corpus: worst and median ratio
//   bench_parsememory --list [N]      every corpus message, worst first
//                                     (the N worst with N)

#include "allocationcount.h"

#include "message.h"
#include "testutil.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Quelm;
namespace Count = QuelmTest::AllocationCount;

namespace {

using Sample = QuelmTest::CorpusSample;

// Every corpus message, handed over as a caller has it (line ends as they
// came from the store or the network).
const QList<Sample> &corpus()
{
    return QuelmTest::corpusSamples();
}

struct Measured
{
    long long peak = 0; // the most held beyond the input while parsing
    long long kept = 0; // held by the parsed tree
    double ratio = 0; // peak / input size
};

Measured measure(const QByteArray &input)
{
    Measured result;
    const long long before = Count::current();
    Count::resetPeak();
    {
        auto m = std::make_unique<Message>();
        m->setContent(input);
        m->parse();
        benchmark::DoNotOptimize(m.get());
        result.kept = Count::current() - before;
        result.peak = Count::peakSinceReset() - before;
    }
    result.ratio = input.isEmpty() ? 0 : double(result.peak) / double(input.size());
    return result;
}

// One parse of every corpus message, uncounted, so that what the process
// makes once and keeps (codecs, tables) is made before anything is counted.
void warmUp()
{
    for (const Sample &s : corpus())
        measure(s.data);
}

// A multipart/mixed of many parts of about a kilobyte each, in CR LF.
QByteArray manyTinyParts()
{
    QByteArray m = "From: a@example.org\r\nTo: b@example.org\r\nSubject: parts\r\n"
                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"sep\"\r\n\r\n";
    const QByteArray text = QByteArray("some text of the part\r\n").repeated(40);
    for (int i = 0; i < 3000; ++i) {
        m += "--sep\r\nContent-Type: text/plain; charset=utf-8\r\n"
             "Content-Transfer-Encoding: 7bit\r\n\r\n"
            + text;
    }
    return m + "--sep--\r\n";
}

void reportRatios(benchmark::State &state, QList<double> ratios, const QString &worst)
{
    std::sort(ratios.begin(), ratios.end());
    state.counters["maxRatio"] = ratios.isEmpty() ? 0 : ratios.last();
    state.counters["medianRatio"] = ratios.isEmpty() ? 0 : ratios.at(ratios.size() / 2);
    state.SetLabel(worst.toStdString());
}

void corpusParseMemory(benchmark::State &state)
{
    if (!Count::available()) {
        state.SkipWithError("allocations are not counted in this build");
        return;
    }
    const QList<Sample> &samples = corpus();
    if (samples.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    warmUp();
    QList<double> ratios;
    QString worst;
    for (auto _ : state) {
        ratios.clear();
        double most = -1;
        for (const Sample &s : samples) {
            const double ratio = measure(s.data).ratio;
            ratios.append(ratio);
            if (ratio > most) {
                most = ratio;
                worst = s.name;
            }
        }
    }
    reportRatios(state, ratios, worst);
}
BENCHMARK(corpusParseMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void manyTinyPartsParseMemory(benchmark::State &state)
{
    if (!Count::available()) {
        state.SkipWithError("allocations are not counted in this build");
        return;
    }
    const QByteArray input = manyTinyParts();
    double ratio = 0;
    for (auto _ : state)
        ratio = measure(input).ratio;
    state.counters["ratio"] = ratio;
    state.counters["inputMB"] = double(input.size()) / (1024 * 1024);
}
BENCHMARK(manyTinyPartsParseMemory)->Unit(benchmark::kMillisecond);

// Every corpus message with its figures, worst ratio first.
int listCorpus(int limit)
{
    if (!Count::available()) {
        std::fprintf(stderr, "allocations are not counted in this build\n");
        return 1;
    }
    struct Row
    {
        const Sample *sample;
        Measured measured;
        qsizetype nodes;
    };
    warmUp();
    QList<Row> rows;
    for (const Sample &s : corpus()) {
        const Measured measured = measure(s.data);
        Message m;
        m.setContent(s.data);
        m.parse();
        qsizetype nodes = 0;
        QList<const Content *> pending { &m };
        while (!pending.isEmpty()) {
            const Content *c = pending.takeLast();
            ++nodes;
            for (const Content *child : c->contents())
                pending.append(child);
        }
        rows.append({ &s, measured, nodes });
    }
    if (rows.isEmpty()) {
        std::fprintf(stderr, "corpus not found\n");
        return 1;
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row &a, const Row &b) { return a.measured.ratio > b.measured.ratio; });
    QList<double> ratios;
    for (const Row &r : std::as_const(rows))
        ratios.append(r.measured.ratio);
    std::sort(ratios.begin(), ratios.end());
    std::printf("%zd messages; peak/input: max %.3f, median %.3f\n", size_t(rows.size()),
                ratios.last(), ratios.at(ratios.size() / 2));
    std::printf("%8s %10s %10s %10s %7s %9s  %s\n", "ratio", "input", "peak", "kept", "nodes",
                "peak/node", "message");
    for (qsizetype i = 0; i < rows.size() && (limit <= 0 || i < limit); ++i) {
        const Row &r = rows.at(i);
        std::printf("%8.3f %10lld %10lld %10lld %7lld %9lld  %s\n", r.measured.ratio,
                    (long long)r.sample->data.size(), r.measured.peak, r.measured.kept,
                    (long long)r.nodes, r.measured.peak / r.nodes, qPrintable(r.sample->name));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0)
        return listCorpus(argc >= 3 ? std::atoi(argv[2]) : 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
