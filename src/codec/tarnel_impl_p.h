#ifndef QUELM_TARNEL_IMPL_P_H
#define QUELM_TARNEL_IMPL_P_H

// Pieces shared by the codec layer's translation units.

#include <QtGlobal>

#include <array>

namespace Tarnel {
namespace Impl {

constexpr std::array<qint8, 256> makeHexTable()
{
    std::array<qint8, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = -1;
    for (int i = 0; i < 10; ++i)
        t['0' + i] = qint8(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = qint8(10 + i);
        t['A' + i] = qint8(10 + i);
    }
    return t;
}
inline constexpr std::array<qint8, 256> hexTable = makeHexTable();

// The byte of two hexadecimal digits at p[0] and p[1], or -1.
inline int hexByte(const char *p)
{
    // The tables hold numbers, -1 for a byte that is no digit, not characters.
    const int hi = hexTable[uchar(p[0])]; // NOLINT(bugprone-signed-char-misuse)
    const int lo = hexTable[uchar(p[1])]; // NOLINT(bugprone-signed-char-misuse)
    return (hi | lo) < 0 ? -1 : (hi << 4) | lo;
}

// Streaming base64 decoding: the bits of an unfinished group carry over to
// the next call. Returns false when out reached outEnd while a byte was due.
struct Base64State
{
    quint32 acc = 0;
    int bits = 0;
};
bool base64DecodeRun(Base64State &state, const char *&in, const char *inEnd, char *&out,
                     const char *outEnd);

inline qsizetype base64EncodedLength(qsizetype n)
{
    return (n + 2) / 3 * 4;
}
inline qsizetype base64DecodedBound(qsizetype n)
{
    return (n + 3) / 4 * 3;
}
// Writes 4 * ((end - in + 2) / 3) characters without line breaks; returns the end.
char *base64EncodeRun(const uchar *in, const uchar *end, char *out);

} // namespace Impl
} // namespace Tarnel

#endif // QUELM_TARNEL_IMPL_P_H
