// Date parsing throughput: RFC 2822 dates and the looser forms seen in real mail.
#include "dateheader.h"
#include "datetime_p.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

using namespace Quelm;

namespace {

const QList<QByteArray> rfc2822Dates {
    "Sun, 06 Nov 1994 08:49:37 +0000",
    "Tue, 15 Nov 1994 12:45:26 -0800",
    "Fri, 21 Nov 1997 09:55:06 -0600",
    "Mon, 1 Jan 2024 00:00:00 +0100",
};

const QList<QByteArray> looseDates {
    "Sun Nov  6 08:49:37 1994", // asctime
    "6 Nov 94 8:49 EST", // two-digit year, named zone
    "sun, 06 nov 1994 08:49:37 \"GMT\"", // lower case, quoted zone
    "Thu, 13 Feb 1969 23:32:54 -0330 (Newfoundland)", // comment
    "Mon, 21 Aug 95 13:30:57 +01:00", // colon offset
};

void parseAll(benchmark::State &state, const QList<QByteArray> &inputs)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        for (const QByteArray &input : inputs) {
            const char *cursor = input.constData();
            QDateTime result;
            const bool ok
                = HeaderParsing::parseDateTime(cursor, input.constData() + input.size(), result);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(result);
            bytes += input.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * inputs.size());
    state.SetBytesProcessed(bytes);
}

void BM_ParseRfc2822(benchmark::State &state)
{
    parseAll(state, rfc2822Dates);
}

void BM_ParseLoose(benchmark::State &state)
{
    parseAll(state, looseDates);
}

// The header path: the RFC 2822 parse fails, so the numeric form is tried.
void BM_HeaderNumericFallback(benchmark::State &state)
{
    const QByteArray input("06/11/94 08:49:37");
    for (auto _ : state) {
        Headers::Date date;
        date.from7BitString(input);
        benchmark::DoNotOptimize(date.isEmpty());
    }
    state.SetItemsProcessed(state.iterations());
}

// A value that is no date in either form, as some real messages carry.
void BM_HeaderNotADate(benchmark::State &state)
{
    const QByteArray input("Whenever it suits you, really");
    for (auto _ : state) {
        Headers::Date date;
        date.from7BitString(input);
        benchmark::DoNotOptimize(date.isEmpty());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HeaderRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        Headers::Date date;
        date.from7BitString(rfc2822Dates.front());
        benchmark::DoNotOptimize(date.as7BitString(true));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ParseRfc2822);
BENCHMARK(BM_ParseLoose);
BENCHMARK(BM_HeaderNumericFallback);
BENCHMARK(BM_HeaderNotADate);
BENCHMARK(BM_HeaderRoundTrip);
BENCHMARK_MAIN();
