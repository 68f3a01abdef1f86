/*
 * Measures how fast address lists and single From fields are parsed, and how fast a From header is
 * read and written back. The parsing benchmarks hand their input to parseList, which reports bytes
 * per second and the address count, and stops with an error if a parse fails. The round trip goes
 * through Headers::From instead and does not check its result.
 */
#include "addressheaders.h"
#include "addressparsing.h"

#include <benchmark/benchmark.h>

using namespace Quelm;

namespace {

QByteArray bigList(int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        if (i)
            list += ", ";
        list += "User Number " + QByteArray::number(i) + " <user" + QByteArray::number(i)
            + "@example" + QByteArray::number(i % 100) + ".org>";
    }
    return list;
}

void parseList(benchmark::State &state, const QByteArray &input)
{
    qsizetype mailboxes = 0;
    for (auto _ : state) {
        QList<Types::Address> result;
        // The parser moves the cursor, so each round must start again from the first byte.
        const char *cursor = input.constData();
        const bool ok
            = HeaderParsing::parseAddressList(cursor, cursor + input.size(), result, false);
        if (!ok) {
            state.SkipWithError("the list did not parse");
            break;
        }
        mailboxes = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
    state.counters["addresses"] = double(mailboxes);
}

void BM_AddressList100k(benchmark::State &state)
{
    // Static, as the library may call this function several times while it settles the iteration
    // count.
    static const QByteArray input = bigList(100000);
    parseList(state, input);
}
BENCHMARK(BM_AddressList100k)->Unit(benchmark::kMillisecond);

void BM_FromLine(benchmark::State &state)
{
    static const QByteArray input("\"Doe, John\" <john.doe@mail.example.com>");
    parseList(state, input);
}
BENCHMARK(BM_FromLine);

void BM_FromLineEncoded(benchmark::State &state)
{
    static const QByteArray input("=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <joerg@example.de>");
    parseList(state, input);
}
BENCHMARK(BM_FromLineEncoded);

// The whole From header: read the field body, then write it back.
void BM_FromHeaderRoundTrip(benchmark::State &state)
{
    static const QByteArray input("\"Doe, John\" <john.doe@mail.example.com>");
    for (auto _ : state) {
        Headers::From from;
        from.from7BitString(input);
        benchmark::DoNotOptimize(from.as7BitString(true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}
BENCHMARK(BM_FromHeaderRoundTrip);

} // namespace

BENCHMARK_MAIN();
