// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/utf8text.h"

#include "util/simdlevel.h"

#include <cstddef>

namespace Velmo {

namespace {

constexpr ushort kReplacement = 0xFFFD;

bool isContinuation(uchar c) { return (c & 0xC0) == 0x80; }

// One sequence, from the 8-bit byte at @p s: a well-formed one (Unicode 3.9, table 3-7) gives its
// character, one or two units; any other gives U+FFFD for its first byte alone, and the bytes
// behind it are read again. Returns where the next character begins.
const uchar *readSequence(const uchar *s, const uchar *end, ushort *&d)
{
    const uchar lead = *s;
    const std::ptrdiff_t available = end - s;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (available >= 2 && isContinuation(s[1])) {
            *d++ = ushort((lead & 0x1F) << 6 | (s[1] & 0x3F));
            return s + 2;
        }
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (available >= 3 && isContinuation(s[1]) && isContinuation(s[2])) {
            const uint c = uint(lead & 0x0F) << 12 | uint(s[1] & 0x3F) << 6 | uint(s[2] & 0x3F);
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
                *d++ = ushort(c);
                return s + 3;
            }
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (available >= 4 && isContinuation(s[1]) && isContinuation(s[2]) && isContinuation(s[3])) {
            const uint c
                = uint(lead & 0x07) << 18 | uint(s[1] & 0x3F) << 12 | uint(s[2] & 0x3F) << 6 | uint(s[3] & 0x3F);
            if (c >= 0x10000 && c <= 0x10FFFF) {
                *d++ = QChar::highSurrogate(c);
                *d++ = QChar::lowSurrogate(c);
                return s + 4;
            }
        }
    }
    *d++ = kReplacement;
    return s + 1;
}

// A step over ASCII copies a whole step of bytes, widened, and tells how many of them, from the
// first, are ASCII. A step writes as many units as it reads bytes, and no byte gives more than
// one unit, so the output, sized by the input, has room for every step.
#ifdef VELMO_SIMD_X86

struct Sse2Step
{
    static constexpr int width = 16;
    static int copy(const uchar *s, ushort *d)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
        // The bit above the step's makes the count of an all-ASCII step its width.
        return __builtin_ctz(unsigned(_mm_movemask_epi8(bytes)) | 1U << width);
    }
};

struct Avx2Step
{
    static constexpr int width = 32;
    __attribute__((target("avx2"))) static int copy(const uchar *s, ushort *d)
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(d + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
        return __builtin_ctzll(quint64(unsigned(_mm256_movemask_epi8(bytes))) | 1ULL << width);
    }
};

#else

// Elsewhere a step is one byte.
struct ByteStep
{
    static constexpr int width = 1;
    static int copy(const uchar *s, ushort *d)
    {
        *d = *s;
        return *s < 0x80 ? 1 : 0;
    }
};

#endif

// Writes the text of the bytes from @p s to @p end from @p d on, at most one unit per byte;
// returns the end of what it wrote.
template<typename Step>
ushort *decodeWith(const uchar *s, const uchar *const end, ushort *d)
{
    while (s != end) {
        if (*s >= 0x80) {
            s = readSequence(s, end, d);
            continue;
        }
        while (end - s >= Step::width) {
            const int ascii = Step::copy(s, d);
            s += ascii;
            d += ascii;
            if (ascii != Step::width) {
                break;
            }
        }
        while (s != end && *s < 0x80) {
            *d++ = *s++;
        }
    }
    return d;
}

#ifdef VELMO_SIMD_X86

__attribute__((flatten)) ushort *decodeSse2(const uchar *s, const uchar *end, ushort *d)
{
    return decodeWith<Sse2Step>(s, end, d);
}

// Flattened, so that the steps are inlined where AVX2 may be used.
__attribute__((target("avx2"), flatten)) ushort *decodeAvx2(const uchar *s, const uchar *end, ushort *d)
{
    return decodeWith<Avx2Step>(s, end, d);
}

#define VELMO_AVX512 __attribute__((target("avx512bw,avx512vbmi2,popcnt")))

// 32 bytes from @p p, one to a unit.
VELMO_AVX512 inline __m512i widened(const uchar *p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
}

VELMO_AVX512 inline __mmask32 inRange(__m512i units, short low, short high)
{
    return _mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(low))
        & _mm512_cmple_epu16_mask(units, _mm512_set1_epi16(high));
}

VELMO_AVX512 inline __m512i low6(__m512i units) { return _mm512_and_si512(units, _mm512_set1_epi16(0x3F)); }

// With AVX-512 whole sequences of two and three bytes are read 32 bytes a step: each byte is
// classified, the bytes that begin a character get its unit, and the continuation bytes are
// compressed away. A sequence that the step cuts off is left to the next step. A step that holds
// anything else (a four-byte sequence, a byte that begins none, an overlong form, a surrogate, a
// continuation byte out of place) is read byte-wise.
VELMO_AVX512 ushort *decodeAvx512(const uchar *s, const uchar *const end, ushort *d)
{
    while (end - s >= 34) {
        const __m512i first = widened(s);
        const __mmask32 ascii = _mm512_cmplt_epu16_mask(first, _mm512_set1_epi16(0x80));
        if (ascii == 0xFFFFFFFFU) {
            _mm512_storeu_si512(d, first);
            s += 32;
            d += 32;
            continue;
        }
        const __mmask32 continuation = inRange(first, 0x80, 0xBF);
        const __mmask32 lead2 = inRange(first, 0xC2, 0xDF);
        const __mmask32 lead3 = inRange(first, 0xE0, 0xEF);
        const quint64 cutOff = (quint64(lead2) & 1ULL << 31) | (quint64(lead3) & 3ULL << 30);
        const int taken = cutOff ? __builtin_ctzll(cutOff) : 32;
        const quint32 region = taken == 32 ? 0xFFFFFFFFU : (1U << taken) - 1;
        // Where the continuation bytes of the sequences the step takes stand: all inside it.
        const quint64 expected = quint64((lead2 | lead3) & region) << 1 | quint64(lead3 & region) << 2;
        const __m512i second = low6(widened(s + 1));
        const __m512i third = low6(widened(s + 2));
        const __m512i two
            = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(first, _mm512_set1_epi16(0x1F)), 6), second);
        const __m512i three
            = _mm512_or_si512(_mm512_slli_epi16(first, 12), _mm512_or_si512(_mm512_slli_epi16(second, 6), third));
        const __mmask32 badThree = lead3
            & (_mm512_cmplt_epu16_mask(three, _mm512_set1_epi16(0x800))
                | _mm512_cmpeq_epi16_mask(
                    _mm512_and_si512(three, _mm512_set1_epi16(short(0xF800))), _mm512_set1_epi16(short(0xD800))));
        const quint32 known = ascii | continuation | lead2 | lead3;
        if ((known & region) == region && (continuation & region) == expected && (badThree & region) == 0) {
            const __m512i units = _mm512_mask_blend_epi16(lead3, _mm512_mask_blend_epi16(lead2, first, two), three);
            const __mmask32 kept = ~continuation & region;
            _mm512_storeu_si512(d, _mm512_maskz_compress_epi16(kept, units));
            d += __builtin_popcount(kept);
            s += taken;
            continue;
        }
        for (const uchar *const stop = s + 32; s < stop;) {
            if (*s < 0x80) {
                *d++ = *s++;
            } else {
                s = readSequence(s, end, d);
            }
        }
    }
    return decodeAvx2(s, end, d);
}

#undef VELMO_AVX512

ushort *decodeAll(const uchar *s, const uchar *end, ushort *d)
{
    switch (simdLevel()) {
    case SimdLevel::Avx512:
        return decodeAvx512(s, end, d);
    case SimdLevel::Avx2:
        return decodeAvx2(s, end, d);
    case SimdLevel::None:
        break;
    }
    return decodeSse2(s, end, d);
}

#else

ushort *decodeAll(const uchar *s, const uchar *end, ushort *d) { return decodeWith<ByteStep>(s, end, d); }

#endif

// The text of @p size bytes at @p data, written from @p d on; returns the end of what it wrote.
ushort *decode(const char *data, int size, ushort *d)
{
    const auto *s = reinterpret_cast<const uchar *>(data);
    // A byte order mark that opens the data is not text.
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        return decodeAll(s + 3, s + size, d);
    }
    return decodeAll(s, s + size, d);
}

ushort *units(QString &text) { return reinterpret_cast<ushort *>(text.data()); }

} // namespace

QString utf8ToUnicode(const char *data, int size)
{
    QString text(size, Qt::Uninitialized);
    ushort *const begin = units(text);
    text.truncate(int(decode(data, size, begin) - begin));
    return text;
}

void appendUtf8(QString &text, const char *data, int size)
{
    if (size <= 0) {
        return;
    }
    const int kept = text.size();
    text.resize(kept + size);
    ushort *const begin = units(text);
    text.truncate(int(decode(data, size, begin + kept) - begin));
}

} // namespace Velmo
