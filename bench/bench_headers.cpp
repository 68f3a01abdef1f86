// Throughput of walking real header blocks into header objects.
#include "headerbase.h"
#include "headerparsing.h"
#include "testutil.h"

#include <benchmark/benchmark.h>

using namespace Quelm;

namespace {

// The heads of all corpus messages as the split gives them from the files as
// read: with LF line ends, as inside the tree.
const QList<QByteArray> &corpusHeads()
{
    static const QList<QByteArray> heads = [] {
        QList<QByteArray> result;
        for (const QString &path : QuelmTest::corpusMessages()) {
            const QByteArray message = QuelmTest::readFile(path);
            QByteArray head;
            QByteArray body;
            HeaderParsing::extractHeaderAndBody(message, head, body);
            if (!head.isEmpty())
                result.append(head);
        }
        return result;
    }();
    return heads;
}

void walkCorpusHeads(benchmark::State &state)
{
    const QList<QByteArray> &heads = corpusHeads();
    if (heads.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    qint64 bytes = 0;
    for (const QByteArray &head : heads)
        bytes += head.size();

    qint64 headers = 0;
    for (auto _ : state) {
        for (const QByteArray &head : heads) {
            QByteArrayView rest = head;
            while (std::unique_ptr<Headers::Base> h = HeaderParsing::parseNextHeader(rest)) {
                benchmark::DoNotOptimize(h.get());
                ++headers;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["headers"] = benchmark::Counter(double(headers), benchmark::Counter::kIsRate);
    state.counters["heads"] = double(heads.size());
}
BENCHMARK(walkCorpusHeads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
