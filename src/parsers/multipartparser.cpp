// SPDX-License-Identifier: LGPL-2.1-or-later

#include "parsers/multipartparser.h"

#include "util/simdlevel.h"

#include <cstring>

namespace Velmo {
namespace Parser {

MultipartParser::MultipartParser(const QByteArray &source, const QByteArray &boundary)
    : m_source(source)
    , m_delimiter("--" + boundary)
{
    if (!m_delimiter.contains('\n')) {
        return;
    }
    // A delimiter that spans lines could make the line-by-line comparison revisit the same bytes
    // once per line; the search for "\n" + delimiter then runs as a Knuth-Morris-Pratt automaton.
    m_pattern = '\n' + m_delimiter;
    m_failure.resize(m_pattern.size());
    m_failure[0] = 0;
    int k = 0;
    for (int i = 1; i < m_pattern.size(); ++i) {
        while (k > 0 && m_pattern.at(i) != m_pattern.at(k)) {
            k = m_failure.at(k - 1);
        }
        if (m_pattern.at(i) == m_pattern.at(k)) {
            ++k;
        }
        m_failure[i] = k;
    }
}

namespace {

#ifdef VELMO_SIMD_X86

// The places of the LFs and of the dashes among the bytes of one register from @p p on.
struct Sse2Places
{
    static constexpr int width = 16;
    static void find(const char *p, quint64 &lfs, quint64 &dashes)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        dashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))));
    }
};

struct Avx2Places
{
    static constexpr int width = 32;
    __attribute__((target("avx2"))) static void find(const char *p, quint64 &lfs, quint64 &dashes)
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        lfs = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))));
        dashes = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'))));
    }
};

struct Avx512Places
{
    static constexpr int width = 64;
    __attribute__((target("avx512bw"))) static void find(const char *p, quint64 &lfs, quint64 &dashes)
    {
        const __m512i bytes = _mm512_loadu_si512(p);
        lfs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
        dashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
    }
};

// The steps of nextLfBeforeDash(), one load each: the LFs of a step, moved on by one place, meet
// its dashes, and an LF in its last place the dash in the first place of the next step. Returns
// the first match, or null with @p p where the steps stopped.
template<typename Places>
const char *lfBeforeDashSteps(const char *&p, const char *const last)
{
    if (last - p < Places::width) {
        return nullptr;
    }
    // A step holds the dashes; the LFs stand one place before them.
    const char *step = p + 1;
    quint64 carry = *p == '\n' ? 1 : 0;
    for (; last + 1 - step >= Places::width - 1; step += Places::width) {
        quint64 lfs;
        quint64 dashes;
        Places::find(step, lfs, dashes);
        if (const quint64 found = (lfs << 1 | carry) & dashes) {
            return step - 1 + __builtin_ctzll(found);
        }
        carry = lfs >> (Places::width - 1);
    }
    p = step - 1;
    return nullptr;
}

// Flattened, so that each level's loads are inlined where its instructions may be used.
__attribute__((flatten)) const char *lfBeforeDashSse2(const char *&p, const char *last)
{
    return lfBeforeDashSteps<Sse2Places>(p, last);
}

__attribute__((target("avx2"), flatten)) const char *lfBeforeDashAvx2(const char *&p, const char *last)
{
    return lfBeforeDashSteps<Avx2Places>(p, last);
}

__attribute__((target("avx512bw"), flatten)) const char *lfBeforeDashAvx512(const char *&p, const char *last)
{
    return lfBeforeDashSteps<Avx512Places>(p, last);
}

#endif

// The first LF at or after @p p, and not after @p last, that a '-' follows, or null. The byte
// behind @p last is read.
const char *nextLfBeforeDash(const char *p, const char *const last)
{
#ifdef VELMO_SIMD_X86
    const SimdLevel level = simdLevel();
    const char *found = level == SimdLevel::Avx512 ? lfBeforeDashAvx512(p, last)
        : level == SimdLevel::Avx2                 ? lfBeforeDashAvx2(p, last)
                                                   : lfBeforeDashSse2(p, last);
    if (found) {
        return found;
    }
#endif
    for (; p <= last; ++p) {
        if (p[0] == '\n' && p[1] == '-') {
            return p;
        }
    }
    return nullptr;
}

// transport-padding = *LWSP-char  (RFC 2046 5.1.1); a CR in front of the LF belongs to the line.
bool isPadding(char c) { return c == ' ' || c == '\t' || c == '\r'; }

} // namespace

// The first offset at or after @p from where a delimiter line begins (see lineKind()), or -1.
int MultipartParser::nextDelimiter(int from) const
{
    for (int pos = nextCandidate(from); pos >= 0; pos = nextCandidate(pos + 1)) {
        if (lineKind(pos) != NotDelimiter) {
            return pos;
        }
    }
    return -1;
}

// The first offset at or after @p from where the delimiter begins a line (at offset 0 or right
// after an LF), whatever follows it on that line, or -1.
int MultipartParser::nextCandidate(int from) const
{
    const char *const data = m_source.constData();
    const int size = m_source.size();
    const char *const delimiter = m_delimiter.constData();
    const int delimiterLen = m_delimiter.size();

    if (!m_pattern.isEmpty()) {
        const int patternLen = m_pattern.size();
        // Offset 0 begins a line: start as if an LF stood before the data.
        int matched = from == 0 ? 1 : 0;
        for (int i = from == 0 ? 0 : from - 1; i < size; ++i) {
            while (matched > 0 && m_pattern.at(matched) != data[i]) {
                matched = m_failure.at(matched - 1);
            }
            if (m_pattern.at(matched) == data[i]) {
                ++matched;
            }
            if (matched == patternLen) {
                return i - patternLen + 2;
            }
        }
        return -1;
    }

    // Without an LF in the delimiter a comparison stops at the end of the line it starts on, so
    // every byte is looked at a bounded number of times. The delimiter begins with "--": the search
    // goes from one line that begins with '-' to the next, which in most bodies are few.
    if (size - from < delimiterLen) {
        return -1;
    }
    int pos = from;
    if (pos == 0) {
        if (std::memcmp(data, delimiter, size_t(delimiterLen)) == 0) {
            return 0;
        }
        pos = 1;
    }
    const char *const last = data + size - delimiterLen - 1;
    for (const char *lf = data + pos - 1; (lf = nextLfBeforeDash(lf, last)); ++lf) {
        if (std::memcmp(lf + 1, delimiter, size_t(delimiterLen)) == 0) {
            return int(lf + 1 - data);
        }
    }
    return -1;
}

// delimiter = CRLF dash-boundary; dash-boundary = "--" boundary        (RFC 2046 5.1.1)
// close-delimiter = delimiter "--"
// Behind the boundary a delimiter line holds only transport padding: a line that goes on with
// other text (a longer boundary of a nested multipart, "--b.1" for "b") is body text. The check
// stops at the first byte that is not padding, so each byte of a line is looked at once.
MultipartParser::LineKind MultipartParser::lineKind(int pos) const
{
    const char *const data = m_source.constData();
    const int size = m_source.size();
    int at = pos + m_delimiter.size();
    LineKind kind = Delimiter;
    if (size - at >= 2 && data[at] == '-' && data[at + 1] == '-') {
        kind = ClosingDelimiter;
        at += 2;
    }
    while (at < size && isPadding(data[at])) {
        ++at;
    }
    return at == size || data[at] == '\n' ? kind : NotDelimiter;
}

bool MultipartParser::parse()
{
    m_parts.clear();
    m_preamble = m_epilogue = {0, 0};
    m_hasPreamble = false;

    int pos = nextDelimiter(0);
    if (pos < 0 || lineKind(pos) == ClosingDelimiter) {
        return false;
    }
    // The LF in front of a delimiter belongs to the delimiter (RFC 2046 5.1.1).
    m_hasPreamble = pos > 0;
    if (pos > 1) {
        m_preamble = {0, pos - 1};
    }
    const char *const data = m_source.constData();
    const int size = m_source.size();
    const auto lineEndAfter = [&](int from) {
        const void *lf = from < size ? std::memchr(data + from, '\n', size_t(size - from)) : nullptr;
        return lf ? int(static_cast<const char *>(lf) - data) : -1;
    };
    for (;;) {
        const int lineEnd = lineEndAfter(pos + m_delimiter.size());
        if (lineEnd < 0) {
            break;
        }
        const int partStart = lineEnd + 1;
        const int next = nextDelimiter(partStart);
        if (next < 0) {
            // No closing delimiter: the last part runs to the end of the data.
            m_parts.append({partStart, size - partStart});
            break;
        }
        // Two delimiter lines in a row enclose no part, not even an empty one; the closing
        // delimiter right behind a delimiter still closes an empty last part.
        const bool closing = lineKind(next) == ClosingDelimiter;
        if (next != partStart) {
            m_parts.append({partStart, next - 1 - partStart});
        } else if (closing) {
            m_parts.append({partStart, 0});
        }
        if (closing) {
            const int closingEnd = lineEndAfter(next + m_delimiter.size());
            if (closingEnd >= 0) {
                m_epilogue = {closingEnd + 1, size - closingEnd - 1};
            }
            break;
        }
        pos = next;
    }
    return !m_parts.isEmpty();
}
QByteArray MultipartParser::copyOf(const Range &range) const
{
    return range.length > 0 ? m_source.mid(range.begin, range.length) : QByteArray();
}

QList<QByteArray> MultipartParser::parts() const
{
    QList<QByteArray> parts;
    parts.reserve(m_parts.size());
    for (const Range &range : m_parts) {
        parts.append(copyOf(range));
    }
    return parts;
}

QByteArray MultipartParser::preamble() const { return copyOf(m_preamble); }

QByteArray MultipartParser::epilogue() const { return copyOf(m_epilogue); }

} // namespace Parser
} // namespace Velmo
