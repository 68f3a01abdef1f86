#ifndef QUELM_LINESCAN_P_H
#define QUELM_LINESCAN_P_H

#include <QtAlgorithms>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Quelm {

// The first LF in [p, end) whose following bytes match, or null: the search
// under the scans for delimiter lines, blank lines and begin lines, which
// differ only in what must follow the LF. Match gives reach, how many bytes
// after the LF it reads; follows(lf, end), whether those after the LF at lf
// match (it checks that they are there); and, with SSE2, lanes(at): the lanes
// of sixteen places at once whose following bytes match, where at(i) loads
// the sixteen bytes that begin i bytes after the first place.
template<typename Match> const char *findLfFollowedBy(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16 + Match::reach) {
        const auto at
            = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)); };
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(at(0), lf), Match::lanes(at));
        if (const int mask = _mm_movemask_epi8(hits))
            return p + qCountTrailingZeroBits(quint32(mask));
        p += 16;
    }
#endif
    while (p < end) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf)
            return nullptr;
        if (Match::follows(lf, end))
            return lf;
        p = lf + 1;
    }
    return nullptr;
}

} // namespace Quelm

#endif // QUELM_LINESCAN_P_H
