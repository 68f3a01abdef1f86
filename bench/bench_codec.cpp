// Throughput of the codec layer on realistic bodies: a 1 MiB binary file in
// base64 with 76-column lines, and mostly-ASCII text in quoted-printable.

#include "tarnel_p.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype bodySize = 1 << 20;

const QByteArray &binaryBody()
{
    static const QByteArray data = [] {
        // The fixed seed gives the same bytes on every run, so results can be compared.
        QRandomGenerator rng(42);
        QByteArray b(bodySize, Qt::Uninitialized);
        // Fills whole 32-bit words, 262144 of them here. bodySize must stay a multiple of 4, or
        // the last bytes would be left uninitialized.
        rng.fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
        return b;
    }();
    return data;
}

const QByteArray &base64Body()
{
    static const QByteArray enc = Tarnel::base64Encode(binaryBody(), true);
    return enc;
}

// Western European prose: words of ASCII letters with an accented letter now
// and then, lines of varying length, a few "=" signs.
const QByteArray &textBody()
{
    static const QByteArray text = [] {
        static const char *const words[]
            = { "the",  "caf\xc3\xa9", "message", "of",   "na\xc3\xafve", "a",
                "body", "=",           "header",  "line", "and",          "r\xc3\xa9sum\xc3\xa9" };
        QRandomGenerator rng(7);
        QByteArray t;
        // The loop can overshoot bodySize by at most 8 bytes (an 8-byte word and its separator
        // added at bodySize - 1), so the spare 100 bytes rule out a reallocation.
        t.reserve(bodySize + 100);
        int column = 0;
        while (t.size() < bodySize) {
            const char *w = words[rng.bounded(int(std::size(words)))];
            t += w;
            // Counts bytes, not characters: "caf\xc3\xa9" adds 5.
            column += int(qstrlen(w));
            // The limit is drawn anew after each word, from 40 to 99. A line therefore breaks at
            // 41 bytes at the earliest and at 108 at the latest: 99, a space and an 8-byte word.
            if (column > 40 + int(rng.bounded(60))) {
                t += '\n';
                column = 0;
            } else {
                t += ' ';
                ++column;
            }
        }
        return t;
    }();
    return text;
}

const QByteArray &qpBody()
{
    static const QByteArray enc = Tarnel::quotedPrintableEncode(textBody(), false);
    return enc;
}

void base64Decode(benchmark::State &state)
{
    // The first call builds the body here, before the timed loop, so encoding it is not measured.
    const QByteArray &in = base64Body();
    for (auto _ : state) {
        // The result is a new array each round, so its allocation is part of the time, unlike in
        // base64CodecDecode.
        QByteArray out = Tarnel::base64Decode(in);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts encoded bytes, about a third more than the decoded ones, whereas base64Encode counts
    // raw bytes. The two rates do not share a unit of work.
    state.SetBytesProcessed(state.iterations() * in.size());
}
BENCHMARK(base64Decode);

// The codec path that bodies take: a decoder into a buffer of the codec's bound.
void base64CodecDecode(benchmark::State &state)
{
    const QByteArray &in = base64Body();
    const Tarnel::Codec *codec = Tarnel::Codec::codecForName("base64");
    // Allocated once for all rounds, so the loop times only the making of a decoder and the
    // decoding.
    QByteArray out(codec->maxDecodedSizeFor(in.size()), Qt::Uninitialized);
    for (auto _ : state) {
        std::unique_ptr<Tarnel::Decoder> decoder(codec->makeDecoder());
        // Both pointers are set back every round, so that each one decodes the whole body into the
        // same buffer.
        const char *p = in.constData();
        char *o = out.data();
        decoder->decode(p, p + in.size(), o, out.constData() + out.size());
        benchmark::DoNotOptimize(o);
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}
BENCHMARK(base64CodecDecode);

void base64Encode(benchmark::State &state)
{
    const QByteArray &in = binaryBody();
    // Kept outside the loop, so each round after the first passes in the array the previous one
    // filled.
    QByteArray out;
    for (auto _ : state) {
        Tarnel::base64Encode(in, out, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}
BENCHMARK(base64Encode);

void quotedPrintableDecode(benchmark::State &state)
{
    const QByteArray &in = qpBody();
    for (auto _ : state) {
        QByteArray out = Tarnel::quotedPrintableDecode(in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}
BENCHMARK(quotedPrintableDecode);

void quotedPrintableEncode(benchmark::State &state)
{
    const QByteArray &in = textBody();
    for (auto _ : state) {
        QByteArray out = Tarnel::quotedPrintableEncode(in, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}
BENCHMARK(quotedPrintableEncode);

} // namespace

BENCHMARK_MAIN();
