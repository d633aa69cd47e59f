// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/linelimits.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Velmo {

namespace {

// The length of the line from @p begin to the LF at @p lf, without the CR in front of the LF.
qsizetype lineLength(const char *begin, const char *lf) { return (lf - begin) - (lf > begin && lf[-1] == '\r'); }

} // namespace

LineLimits checkLineLimits(const QByteArray &data, int longestLine)
{
    LineLimits found;
    const char *p = data.constData();
    const char *const end = p + data.size();
    const char *line = p; // where the current line begins
#ifdef __SSE2__
    // 64 bytes a step: the NUL and 8-bit bytes by masks, the lines by the first and the last LF
    // of the step; the lines between those two are shorter than a step, so within any limit of
    // a step or more.
    constexpr int step = 64;
    const __m128i nul = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i eightBit = _mm_setzero_si128();
    for (; longestLine >= step && end - p >= step; p += step) {
        __m128i nuls = _mm_setzero_si128();
        quint64 lfs = 0;
        for (int k = 0; k < step / 16; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            eightBit = _mm_or_si128(eightBit, bytes);
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(bytes, nul));
            lfs |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))) << (16 * k);
        }
        if (_mm_movemask_epi8(nuls) != 0) {
            found.broken = true;
            return found;
        }
        if (lfs != 0) {
            if (lineLength(line, p + __builtin_ctzll(lfs)) > longestLine) {
                found.broken = true;
                return found;
            }
            line = p + (63 - __builtin_clzll(lfs)) + 1;
        }
    }
    found.eightBit = _mm_movemask_epi8(eightBit) != 0;
#endif
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) {
            found.broken = true;
            return found;
        }
        found.eightBit = found.eightBit || c >= 0x80;
        if (c == '\n') {
            if (lineLength(line, p) > longestLine) {
                found.broken = true;
                return found;
            }
            line = p + 1;
        }
    }
    found.broken = end - line > longestLine;
    return found;
}

} // namespace Velmo
