// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxlines_p.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Velmo {
namespace Mbox {

namespace {

// Past the LF of the line that begins at @p line, or @p end for a last line without one.
const char *lineEnd(const char *line, const char *end)
{
    const void *lf = std::memchr(line, '\n', size_t(end - line));
    return lf ? static_cast<const char *>(lf) + 1 : end;
}

} // namespace

// Sixteen bytes a step: the LFs followed by 'F' or '>' and the CRs of a block show in two masks,
// so the common lines, which begin with neither, cost no branch of their own.
const char *findLineOfInterest(const char *from, const char *end, bool findCR)
{
    const char *p = from;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i f = _mm_set1_epi8('F');
    const __m128i quote = _mm_set1_epi8('>');
    const __m128i crMask = findCR ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    for (; end - p > 16; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const __m128i lineStart = _mm_and_si128(
            _mm_cmpeq_epi8(here, lf), _mm_or_si128(_mm_cmpeq_epi8(next, f), _mm_cmpeq_epi8(next, quote)));
        // A hit at LF i is the line that begins at i + 1.
        const unsigned hits = (unsigned(_mm_movemask_epi8(lineStart)) << 1)
            | unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, cr), crMask)));
        if (hits) {
            return p + __builtin_ctz(hits);
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\r' && findCR) {
            return p;
        }
        if (*p == '\n' && p + 1 < end && (p[1] == 'F' || p[1] == '>')) {
            return p + 1;
        }
    }
    return nullptr;
}

bool needsRewrite(const char *begin, const char *end, Unquoting unquoting)
{
    for (const char *line = begin; line < end;) {
        const char *next = lineEnd(line, end);
        if (lineNeedsRewrite(line, next, unquoting)) {
            return true;
        }
        line = next;
    }
    return false;
}

QByteArray rewrittenLines(const char *begin, const char *end, Unquoting unquoting)
{
    QByteArray out;
    out.resize(int(end - begin));
    char *o = out.data();
    for (const char *line = begin; line < end;) {
        const char *next = lineEnd(line, end);
        const char *from = isQuotedLine(line, next, unquoting) ? line + 1 : line;
        const bool crlf = next - from >= 2 && next[-1] == '\n' && next[-2] == '\r';
        const char *to = crlf ? next - 2 : next;
        std::memcpy(o, from, size_t(to - from));
        o += to - from;
        if (crlf) {
            *o++ = '\n';
        }
        line = next;
    }
    out.truncate(int(o - out.constData()));
    return out;
}

} // namespace Mbox
} // namespace Velmo
