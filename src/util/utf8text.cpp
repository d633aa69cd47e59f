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

// The steps over ASCII copy a whole step of bytes, widened, and then advance over its ASCII
// prefix: they stop at the first 8-bit byte, or where less than a step is left. A step writes as
// many units as it reads bytes, and no byte gives more than one unit, so the output, sized by
// the input, has room for every step.
using AsciiSteps = void (*)(const uchar *&s, const uchar *end, ushort *&d);

#ifdef VELMO_SIMD_X86

void asciiStepsSse2(const uchar *&s, const uchar *const end, ushort *&d)
{
    const __m128i zero = _mm_setzero_si128();
    while (end - s >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(bytes, zero));
        const unsigned eightBit = unsigned(_mm_movemask_epi8(bytes));
        if (eightBit != 0) {
            const int ascii = __builtin_ctz(eightBit);
            s += ascii;
            d += ascii;
            return;
        }
        s += 16;
        d += 16;
    }
}

__attribute__((target("avx2"))) void asciiStepsAvx2(const uchar *&s, const uchar *const end, ushort *&d)
{
    while (end - s >= 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(d + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
        const unsigned eightBit = unsigned(_mm256_movemask_epi8(bytes));
        if (eightBit != 0) {
            const int ascii = __builtin_ctz(eightBit);
            s += ascii;
            d += ascii;
            return;
        }
        s += 32;
        d += 32;
    }
    asciiStepsSse2(s, end, d);
}

AsciiSteps asciiSteps() { return simdLevel() >= SimdLevel::Avx2 ? asciiStepsAvx2 : asciiStepsSse2; }

#else

// Elsewhere the byte-wise loop of decode() copies ASCII.
void noAsciiSteps(const uchar *&, const uchar *, ushort *&) { }

AsciiSteps asciiSteps() { return noAsciiSteps; }

#endif

// Writes the text of @p size bytes at @p data from @p d on, at most @p size units; returns the
// end of what it wrote.
ushort *decode(const char *data, int size, ushort *d)
{
    const auto *s = reinterpret_cast<const uchar *>(data);
    const uchar *const end = s + size;
    // A byte order mark that opens the data is not text.
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        s += 3;
    }
    const AsciiSteps steps = asciiSteps();
    while (s != end) {
        if (*s >= 0x80) {
            s = readSequence(s, end, d);
            continue;
        }
        steps(s, end, d);
        while (s != end && *s < 0x80) {
            *d++ = *s++;
        }
    }
    return d;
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
