// Throughput of the lexical scanner on long phrases, deep comments and
// typical address-header text.
#include "scanner_p.h"

#include <benchmark/benchmark.h>

using namespace Quelm::HeaderParsing;

namespace {

QByteArray longPhrase()
{
    QByteArray input;
    while (input.size() < 1024 * 1024)
        input += "\"Quoted Name\" word (comment) =?utf-8?Q?caf=C3=A9?= ";
    // The loop adds whole units only, so no token is cut at the 1 MiB mark. The final '<' cannot
    // belong to a phrase and marks its end, as before an address in angle brackets.
    return input + '<';
}

void phrase(benchmark::State &state)
{
    const QByteArray input = longPhrase();
    for (auto _ : state) {
        const char *cursor = input.constData();
        QString result;
        benchmark::DoNotOptimize(parsePhrase(cursor, input.constData() + input.size(), result));
        benchmark::DoNotOptimize(result.size());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(phrase);

void deepComment(benchmark::State &state)
{
    const qsizetype depth = 100000;
    // With a depth of 3 this would be (((x)))w. The w gives the skipping a character to stop at
    // after the outermost comment closes.
    const QByteArray input = QByteArray(depth, '(') + "x" + QByteArray(depth, ')') + "w";
    for (auto _ : state) {
        const char *cursor = input.constData();
        eatCFWS(cursor, input.constData() + input.size(), false);
        benchmark::DoNotOptimize(cursor);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(deepComment);

void addressTokens(benchmark::State &state)
{
    QByteArray input;
    while (input.size() < 64 * 1024)
        input += " (work) john.q.public.example@mail.example.org ";
    // Points into the buffer of input, which must not change from here on.
    const char *const end = input.constData() + input.size();
    for (auto _ : state) {
        const char *cursor = input.constData();
        QByteArrayView span;
        // When no atom is found, the cursor moves on by one byte, so the loop cannot stall. It
        // ends once parsing fails with the cursor at the end.
        while (parseDotAtom(cursor, end, span) || (cursor != end && ++cursor)) {
            // Steps over the '@' so that the next call starts at the domain, here
            // mail.example.org.
            if (cursor != end && *cursor == '@')
                ++cursor;
        }
        benchmark::DoNotOptimize(span);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(addressTokens);

} // namespace

BENCHMARK_MAIN();
