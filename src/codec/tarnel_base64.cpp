// base64 (RFC 2045) encoding and decoding.

#include "tarnel_impl_p.h"
#include "tarnel_p.h"

#include <QtEndian>

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Tarnel {
namespace Impl {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int sextet(uchar c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Any entry with one of these bits set marks a byte outside the alphabet.
constexpr quint32 invalidBits = 0xff000000u;

// One table per position in a group of four, each holding the sextet already
// shifted into place, so a whole group decodes with four lookups and an OR.
struct DecodeTables
{
    quint32 t[4][256];
};

constexpr DecodeTables makeDecodeTables()
{
    DecodeTables d {};
    for (int c = 0; c < 256; ++c) {
        const int v = sextet(uchar(c));
        for (int pos = 0; pos < 4; ++pos)
            d.t[pos][c] = v < 0 ? invalidBits : quint32(v) << (18 - 6 * pos);
    }
    return d;
}
constexpr DecodeTables decodeTables = makeDecodeTables();

constexpr std::array<qint8, 256> makeSextetTable()
{
    std::array<qint8, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[c] = qint8(sextet(uchar(c)));
    return t;
}
constexpr std::array<qint8, 256> sextetTable = makeSextetTable();

// Two output characters for every 12-bit value.
struct PairTable
{
    char p[4096][2];
};
constexpr PairTable makePairTable()
{
    PairTable t {};
    for (int i = 0; i < 4096; ++i) {
        t.p[i][0] = alphabet[i >> 6];
        t.p[i][1] = alphabet[i & 63];
    }
    return t;
}
constexpr PairTable pairTable = makePairTable();

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUELM_BASE64_SSSE3 1

// After a block whose first foreign byte is at valid: keeps the groups of
// three bytes before it (each comes from its own four bytes, so those are
// right) and steps over a line break that follows whole groups. False when
// decoding by blocks must stop there.
inline bool keepWholeGroups(const uchar *&p, const uchar *end, char *&o, int valid)
{
    p += valid / 4 * 4;
    o += valid / 4 * 3;
    if (valid % 4 != 0)
        return false;
    if (p[0] == '\n')
        p += 1;
    else if (p[0] == '\r' && end - p > 1 && p[1] == '\n')
        p += 2;
    else
        return false;
    return true;
}

// Decodes blocks of sixteen bytes into twelve bytes each while both sides
// have room. A block with bytes outside the alphabet gives the whole groups
// before the first of them; a line break after whole groups is skipped, and
// decoding stops at any other byte. Each block is written as sixteen bytes,
// so the output must have four bytes of room beyond the last block.
__attribute__((target("ssse3"))) void decodeBlocksSsse3(const uchar *&in, const uchar *end,
                                                        char *&out, const char *outEnd)
{
    // A byte is in the alphabet when the bits its low nibble selects and
    // those its high nibble selects have none in common.
    const __m128i lowBits = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                          0x11, 0x13, 0x1a, 0x1b, 0x1b, 0x1b, 0x1a);
    const __m128i highBits = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // What to add to an alphabet byte to get its sextet, by its high nibble
    // ("/" shares one with "+" and takes the entry before it).
    const __m128i shifts = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x2f); // bit 5 does not count in a shuffle index
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs = _mm_set1_epi32(0x01400140);
    const __m128i quads = _mm_set1_epi32(0x00011000);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const uchar *p = in;
    char *o = out;
    while (end - p >= 16 && outEnd - o >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(v, 4), nibble);
        const __m128i bad = _mm_and_si128(_mm_shuffle_epi8(lowBits, _mm_and_si128(v, nibble)),
                                          _mm_shuffle_epi8(highBits, high));
        const int invalid = ~_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) & 0xffff;
        const __m128i shift
            = _mm_shuffle_epi8(shifts, _mm_add_epi8(_mm_cmpeq_epi8(v, slash), high));
        const __m128i sextets = _mm_add_epi8(v, shift);
        // Four sextets make three bytes: pairs into 12 bits, pairs of those into 24.
        const __m128i joined = _mm_madd_epi16(_mm_maddubs_epi16(sextets, pairs), quads);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(joined, order));
        if (invalid == 0) {
            p += 16;
            o += 12;
            continue;
        }
        if (!keepWholeGroups(p, end, o, int(qCountTrailingZeroBits(quint32(invalid)))))
            break;
    }
    in = p;
    out = o;
}

// The same with blocks of 32 bytes into 24, written as 32: the output must
// have eight bytes of room beyond the last block.
__attribute__((target("avx2"))) void decodeBlocksAvx2(const uchar *&in, const uchar *end,
                                                      char *&out, const char *outEnd)
{
    const __m256i lowBits
        = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1a,
                           0x1b, 0x1b, 0x1b, 0x1a, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                           0x11, 0x11, 0x13, 0x1a, 0x1b, 0x1b, 0x1b, 0x1a);
    const __m256i highBits
        = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i shifts
        = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                           -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x2f);
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairs = _mm256_set1_epi32(0x01400140);
    const __m256i quads = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // The twelve bytes of each half side by side.
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const uchar *p = in;
    char *o = out;
    while (end - p >= 32 && outEnd - o >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(v, 4), nibble);
        const __m256i bad
            = _mm256_and_si256(_mm256_shuffle_epi8(lowBits, _mm256_and_si256(v, nibble)),
                               _mm256_shuffle_epi8(highBits, high));
        const quint32 invalid = ~quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bad, zero)));
        const __m256i shift
            = _mm256_shuffle_epi8(shifts, _mm256_add_epi8(_mm256_cmpeq_epi8(v, slash), high));
        const __m256i sextets = _mm256_add_epi8(v, shift);
        const __m256i joined = _mm256_madd_epi16(_mm256_maddubs_epi16(sextets, pairs), quads);
        const __m256i bytes
            = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(joined, order), halves);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), bytes);
        if (invalid == 0) {
            p += 32;
            o += 24;
            continue;
        }
        if (!keepWholeGroups(p, end, o, int(qCountTrailingZeroBits(invalid))))
            break;
    }
    in = p;
    out = o;
}

bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

} // namespace

namespace {

// Decodes whole groups of four alphabet bytes while both sides have room,
// stopping before the first group that holds any other byte. Each group is
// written as four bytes of which the last is overwritten by the next group,
// so the output must have one byte of room beyond the last group.
inline void decodeGroups(const uchar *&in, const uchar *end, char *&out, const char *outEnd)
{
    const auto &t = decodeTables.t;
#ifdef QUELM_BASE64_SSSE3
    if (haveAvx2())
        decodeBlocksAvx2(in, end, out, outEnd);
    if (haveSsse3())
        decodeBlocksSsse3(in, end, out, outEnd);
#endif
    const uchar *p = in;
    char *o = out;
    const auto put = [](char *o, quint32 x) {
        const quint32 be = qToBigEndian(x << 8);
        std::memcpy(o, &be, 4);
    };
    // The common layout first: whole lines of 76 alphabet bytes and a line
    // break, checked once per line. A line with any other byte is left to the
    // loops below (what it wrote lies past out, so it does not count).
    constexpr int lineGroups = 19;
    while (end - p > 4 * lineGroups + 1 && outEnd - o > 3 * lineGroups) {
        const uchar *const lineEnd = p + 4 * lineGroups;
        const int breakLength = lineEnd[0] == '\n'       ? 1
            : (lineEnd[0] == '\r' && lineEnd[1] == '\n') ? 2
                                                         : 0;
        if (breakLength == 0)
            break;
        quint32 seen = 0;
        for (int g = 0; g < lineGroups; ++g) {
            const uchar *q = p + 4 * g;
            const quint32 x = t[0][q[0]] | t[1][q[1]] | t[2][q[2]] | t[3][q[3]];
            seen |= x;
            put(o + 3 * g, x);
        }
        if (seen & invalidBits)
            break;
        p = lineEnd + breakLength;
        o += 3 * lineGroups;
    }
    const qsizetype groups = std::min((end - p) / 4, (outEnd - o - 1) / 3);
    if (groups <= 0) {
        in = p;
        out = o;
        return;
    }
    const uchar *const stop = p + groups * 4;
    while (stop - p >= 8) {
        const quint32 x = t[0][p[0]] | t[1][p[1]] | t[2][p[2]] | t[3][p[3]];
        const quint32 y = t[0][p[4]] | t[1][p[5]] | t[2][p[6]] | t[3][p[7]];
        if ((x | y) & invalidBits)
            break;
        put(o, x);
        put(o + 3, y);
        p += 8;
        o += 6;
    }
    while (p != stop) {
        const quint32 x = t[0][p[0]] | t[1][p[1]] | t[2][p[2]] | t[3][p[3]];
        if (x & invalidBits)
            break;
        put(o, x);
        p += 4;
        o += 3;
    }
    in = p;
    out = o;
}

} // namespace

bool base64DecodeRun(Base64State &state, const char *&in, const char *inEnd, char *&out,
                     const char *outEnd)
{
    const uchar *p = reinterpret_cast<const uchar *>(in);
    const uchar *const end = reinterpret_cast<const uchar *>(inEnd);
    char *o = out;
    quint32 acc = state.acc;
    int bits = state.bits;
    bool ok = true;
    for (;;) {
        if (bits == 0)
            decodeGroups(p, end, o, outEnd);
        if (p == end)
            break;
        // One byte at a time until the groups line up again (after a line
        // break or other byte outside the alphabet), or near the output's end.
        const int v = sextetTable[*p]; // NOLINT(bugprone-signed-char-misuse): -1 is no sextet
        if (v < 0) {
            if (*p == '=') {
                acc = 0;
                bits = 0;
            }
            ++p;
            continue;
        }
        if (bits != 0 && o == outEnd) {
            ok = false;
            break;
        }
        ++p;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = char(acc >> bits);
            acc &= (1u << bits) - 1;
        }
    }
    state.acc = acc;
    state.bits = bits;
    in = reinterpret_cast<const char *>(p);
    out = o;
    return ok;
}

char *base64EncodeRun(const uchar *in, const uchar *end, char *out)
{
    const auto &pt = pairTable.p;
    while (end - in >= 3) {
        const quint32 x = (quint32(in[0]) << 16) | (quint32(in[1]) << 8) | in[2];
        std::memcpy(out, pt[x >> 12], 2);
        std::memcpy(out + 2, pt[x & 0xfff], 2);
        in += 3;
        out += 4;
    }
    const qsizetype rest = end - in;
    if (rest > 0) {
        const quint32 x = (quint32(in[0]) << 16) | (rest == 2 ? quint32(in[1]) << 8 : 0);
        out[0] = alphabet[x >> 18];
        out[1] = alphabet[(x >> 12) & 63];
        out[2] = rest == 2 ? alphabet[(x >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

} // namespace Impl

void base64Encode(QByteArrayView in, QByteArray &out, bool breakLines)
{
    constexpr qsizetype lineChars = 76;
    constexpr qsizetype lineBytes = lineChars / 4 * 3;
    const qsizetype encoded = Impl::base64EncodedLength(in.size());
    const qsizetype breaks = breakLines && encoded > 0 ? (encoded - 1) / lineChars : 0;
    out = QByteArray(encoded + breaks, Qt::Uninitialized);
    const uchar *p = reinterpret_cast<const uchar *>(in.data());
    const uchar *const end = p + in.size();
    char *o = out.data();
    if (breakLines) {
        while (end - p > lineBytes) {
            o = Impl::base64EncodeRun(p, p + lineBytes, o);
            *o++ = '\n';
            p += lineBytes;
        }
    }
    o = Impl::base64EncodeRun(p, end, o);
    Q_ASSERT(o == out.constData() + out.size());
}

QByteArray base64Encode(QByteArrayView in, bool breakLines)
{
    QByteArray out;
    base64Encode(in, out, breakLines);
    return out;
}

QByteArray base64Decode(QByteArrayView in)
{
    QByteArray out(Impl::base64DecodedBound(in.size()), Qt::Uninitialized);
    Impl::Base64State state;
    const char *p = in.data();
    char *o = out.data();
    Impl::base64DecodeRun(state, p, p + in.size(), o, out.constData() + out.size());
    out.truncate(o - out.constData());
    return out;
}

} // namespace Tarnel
