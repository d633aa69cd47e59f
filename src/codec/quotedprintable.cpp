// SPDX-License-Identifier: LGPL-2.1-or-later
// The escape-based codecs: quoted-printable (RFC 2045 6.7), the "Q" encoding of RFC 2047 4.2 and
// the percent encoding of RFC 2231 values (RFC 2231 4). They share one decoder.
#include "codec/codec_p.h"

#include <QtEndian>

#include <algorithm>

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Tarsk {

namespace {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet makeByteSet(const char *members)
{
    ByteSet set {};
    for (; *members; ++members) {
        set[static_cast<unsigned char>(*members)] = true;
    }
    return set;
}

// RFC 2045 6.7 (2): "Characters with decimal values 33 through 60 inclusive, and 62 through 126"
// may stand for themselves.
constexpr ByteSet makeQuotedPrintableLiterals()
{
    ByteSet set {};
    for (int c = 33; c <= 126; ++c) {
        set[c] = c != '=';
    }
    return set;
}

// RFC 2047 5 (3): in a "Q" encoded word only these may stand for themselves (the set that is safe
// in a phrase, and so everywhere); space is written as '_'.
constexpr ByteSet kQLiterals = makeByteSet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!*+-/");

// RFC 2231 7: attribute-char := <any (US-ASCII) CHAR except SPACE, CTLs, "*", "'", "%", or tspecials>
constexpr ByteSet makeAttributeChars()
{
    ByteSet set {};
    for (int c = 33; c < 127; ++c) {
        set[c] = true;
    }
    for (const char *p = "*'%()<>@,;:\\\"/[]?="; *p; ++p) {
        set[static_cast<unsigned char>(*p)] = false;
    }
    return set;
}

constexpr ByteSet kQuotedPrintableLiterals = makeQuotedPrintableLiterals();
constexpr ByteSet kAttributeChars = makeAttributeChars();

struct EscapeRules
{
    char escape;
    bool underscoreIsSpace; // RFC 2047 4.2 (2)
    bool lineBreaks; // soft line breaks, and CRLF line ends turned into LF in NewlineCRLF mode
};

constexpr EscapeRules kQuotedPrintableRules {'=', false, true};
constexpr EscapeRules kQRules {'=', true, false};
constexpr EscapeRules kPercentRules {'%', false, false};

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The offset of the first of the 16 bytes at @p p that is @p a or @p b, or 16.
inline int firstOfTwoIn16(const char *p, char a, char b)
{
#ifdef __SSE2__
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b))));
    return found ? __builtin_ctz(static_cast<unsigned>(found)) : 16;
#else
    for (int i = 0; i < 16; ++i) {
        if (p[i] == a || p[i] == b) {
            return i;
        }
    }
    return 16;
#endif
}

// One bit per byte of the 64 at @p w: set for those that a quoted-printable encoder cannot write as
// they are, the line ends and the bytes to escape, with a blank among them when a line end follows
// it (rule 3). The others, plain bytes, are the literals (rule 2) and the blanks. Reads 65 bytes.
inline std::uint64_t specialBytes(const char *w)
{
    std::uint64_t plain = 0;
    std::uint64_t blanks = 0;
    std::uint64_t lineFeeds = 0;
#ifdef __SSE2__
    for (int i = 0; i < 64; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i));
        // 33 to 126 with a signed compare, which takes the bytes from 0x80 for negative.
        const __m128i printable
            = _mm_andnot_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(127)), _mm_cmpgt_epi8(c, _mm_set1_epi8(32)));
        const __m128i literal = _mm_andnot_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('=')), printable);
        const __m128i blank
            = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\t')));
        plain |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(literal, blank)))) << i;
        blanks |= std::uint64_t(unsigned(_mm_movemask_epi8(blank))) << i;
        lineFeeds |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))))) << i;
    }
#else
    for (int i = 0; i < 64; ++i) {
        plain |= std::uint64_t(kQuotedPrintableLiterals[static_cast<unsigned char>(w[i])] || isBlank(w[i])) << i;
        blanks |= std::uint64_t(isBlank(w[i])) << i;
        lineFeeds |= std::uint64_t(w[i] == '\n') << i;
    }
#endif
    const std::uint64_t lineFeedBehind = lineFeeds >> 1 | std::uint64_t(w[64] == '\n') << 63;
    return ~plain | (blanks & lineFeedBehind);
}

// What one step of the SIMD decoders below makes of 64 bytes of quoted-printable with LF line
// ends, whatever they hold, so that escapes at random places cost no mispredicted branch each:
// every '=' that two hex digits follow becomes its byte, every one that an LF follows (a soft line
// break) goes with the LF, and the bytes that remain are packed together. The digits and the LF
// may lie in the next step, whose first bytes are then dropped. A step with any other '=' (a
// stop) is taken up to that '='; the byte-wise loop goes on from there. A step reads 66 bytes and
// writes up to 64.
struct StepPlan
{
    std::uint64_t kept; // the bytes of the step that go out (each '=' of an escape as its byte)
    std::uint64_t stops;
    std::uint64_t inStep; // the bytes before the first stop
};

// The plan from where the '=' of the step stand and which of the bytes behind each (bit i for the
// byte at i + 1) are hex digits and LFs; @p digitAfter tells whether the 66th byte is a hex
// digit. @p taken, the bytes that the step before took from this one, becomes those that this one
// takes from the next.
inline StepPlan planStep(std::uint64_t equalSigns, std::uint64_t digitsBehind, bool digitAfter,
    std::uint64_t lineFeedsBehind, std::uint64_t &taken)
{
    const std::uint64_t secondDigitsBehind = digitsBehind >> 1 | std::uint64_t(digitAfter) << 63;
    const std::uint64_t escapes = equalSigns & digitsBehind & secondDigitsBehind;
    const std::uint64_t softBreaks = equalSigns & lineFeedsBehind;
    const std::uint64_t stops = equalSigns & ~(escapes | softBreaks);
    // All of the step without a stop (the lowest bit less one is then all ones); nothing when the
    // step begins with one.
    const std::uint64_t inStep = (stops & (0 - stops)) - 1;
    const std::uint64_t e = escapes & inStep;
    const std::uint64_t b = softBreaks & inStep;
    const StepPlan plan {inStep & ~(e << 1 | e << 2 | b | b << 1 | taken), stops, inStep};
    // An escape at 62 takes the first byte of the next step, one at 63 the first two, a soft break
    // at 63 the first. A stop ends the step before any of them.
    taken = stops ? 0 : (e >> 62 | e >> 63 | b >> 63);
    return plan;
}

// Where the next step begins: behind this one, or at its first stop. The branch goes the same way
// nearly always, so the next step's loads need not wait for this step's masks.
inline const char *nextStep(const char *s, const StepPlan &plan)
{
    return __builtin_expect(plan.stops == 0, 1) ? s + 64 : s + __builtin_ctzll(plan.stops);
}

#ifdef VELMO_SIMD_X86
// The hex digits by their nibbles, as base64 classes its characters: a byte is a digit of either
// case when the class of its low nibble (1: 0-9, 2: 1-6) meets that of its high nibble (1: the
// digits, 2: the letters), and its value is its low nibble plus 9 for the letters. Each table of
// 16 entries stands once for every 16-byte lane of a register.
struct NibbleTable
{
    alignas(64) unsigned char lanes[64];
};

constexpr NibbleTable nibbleTable(const std::array<unsigned char, 16> &entries)
{
    NibbleTable table {};
    for (int i = 0; i < 64; ++i) {
        table.lanes[i] = entries[size_t(i % 16)];
    }
    return table;
}

constexpr NibbleTable kLowNibbleClass = nibbleTable({1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0});
constexpr NibbleTable kHighNibbleClass = nibbleTable({0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
constexpr NibbleTable kLetterOffset = nibbleTable({0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});

__attribute__((target("avx2"))) inline __m256i load256(const NibbleTable &table)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(table.lanes));
}

__attribute__((target("avx512bw"))) inline __m512i load512(const NibbleTable &table)
{
    return _mm512_load_si512(table.lanes);
}

// For each 8-bit mask the offsets of its set bits, ascending, then 0x80 (which a byte shuffle
// reads as "zero"): the shuffle that packs the kept bytes of eight to the front. The second table
// does the same for the upper eight bytes of a 16-byte lane.
struct PackTables
{
    unsigned char low[256][8];
    unsigned char high[256][8];
};

constexpr PackTables makePackTables()
{
    PackTables tables {};
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (mask & (1 << bit)) {
                tables.low[mask][n] = static_cast<unsigned char>(bit);
                tables.high[mask][n] = static_cast<unsigned char>(bit + 8);
                ++n;
            }
        }
        for (; n < 8; ++n) {
            tables.low[mask][n] = tables.high[mask][n] = 0x80;
        }
    }
    return tables;
}
constexpr PackTables kPack = makePackTables();

__attribute__((target("avx2"))) inline __m256i lowNibbles(__m256i c)
{
    return _mm256_and_si256(c, _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline __m256i highNibbles(__m256i c)
{
    return _mm256_and_si256(_mm256_srli_epi16(c, 4), _mm256_set1_epi8(0x0F));
}

// The value of each byte as a hex digit, given its nibbles; meaningless for other bytes.
__attribute__((target("avx2"))) inline __m256i hexDigitValues(__m256i low, __m256i high)
{
    return _mm256_add_epi8(low, _mm256_shuffle_epi8(load256(kLetterOffset), high));
}

// One bit per byte, set for the hex digits.
__attribute__((target("avx2"))) inline std::uint32_t hexDigitMask(__m256i low, __m256i high)
{
    const __m256i classes = _mm256_and_si256(
        _mm256_shuffle_epi8(load256(kLowNibbleClass), low), _mm256_shuffle_epi8(load256(kHighNibbleClass), high));
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
}

// What a step needs to know of the 32 bytes at a position: where the '=' stand, which of the
// bytes behind each is a hex digit or an LF (bit i for the byte at i + 1), and the bytes with each
// '=' replaced by what the two bytes behind it give as an escape. Reads 34 bytes.
struct QuotedPrintableBlock
{
    __m256i bytes;
    std::uint32_t equalSigns;
    std::uint32_t digitsBehind;
    std::uint32_t lineFeedsBehind;
};

__attribute__((target("avx2"))) inline QuotedPrintableBlock readBlock(const char *p)
{
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
    const __m256i afterNext = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 2));
    const __m256i isEquals = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('='));
    const __m256i low = lowNibbles(next);
    const __m256i high = highNibbles(next);
    // high digit << 4 | low digit; a 16-bit shift, so the nibble that moves into the next byte is
    // masked.
    const __m256i pairs = _mm256_or_si256(
        _mm256_and_si256(_mm256_slli_epi16(hexDigitValues(low, high), 4), _mm256_set1_epi8(static_cast<char>(0xF0))),
        hexDigitValues(lowNibbles(afterNext), highNibbles(afterNext)));
    return {_mm256_blendv_epi8(in, pairs, isEquals), static_cast<std::uint32_t>(_mm256_movemask_epi8(isEquals)),
        hexDigitMask(low, high),
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n'))))};
}

// The shuffle of a 16-byte lane that packs each of its halves by the masks @p lower and @p upper.
__attribute__((target("avx2"))) inline __m128i packOrder(std::uint64_t lower, std::uint64_t upper)
{
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kPack.low[lower]));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double *>(kPack.high[upper])));
}

// Packs the bytes of @p bytes that @p keep marks to @p d, each eight bytes to the front of their
// place in one shuffle, then written eight at a time; the number written. Writes up to 32 bytes.
__attribute__((target("avx2,popcnt"))) inline std::size_t packKept(__m256i bytes, std::uint64_t keep, char *d)
{
    const std::uint64_t m0 = keep & 0xFF;
    const std::uint64_t m1 = keep >> 8 & 0xFF;
    const std::uint64_t m2 = keep >> 16 & 0xFF;
    const std::uint64_t m3 = keep >> 24 & 0xFF;
    const __m256i order = _mm256_inserti128_si256(_mm256_castsi128_si256(packOrder(m0, m1)), packOrder(m2, m3), 1);
    const __m256i packed = _mm256_shuffle_epi8(bytes, order);
    const __m128i lower = _mm256_castsi256_si128(packed);
    const __m128i upper = _mm256_extracti128_si256(packed, 1);
    std::size_t n = std::size_t(__builtin_popcountll(m0));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), lower);
    _mm_storeh_pi(reinterpret_cast<__m64 *>(d + n), _mm_castsi128_ps(lower));
    n += std::size_t(__builtin_popcountll(m1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d + n), upper);
    n += std::size_t(__builtin_popcountll(m2));
    _mm_storeh_pi(reinterpret_cast<__m64 *>(d + n), _mm_castsi128_ps(upper));
    return n + std::size_t(__builtin_popcountll(m3));
}

// The steps of StepPlan with AVX2: two blocks of 32 bytes, packed eight bytes at a time.
__attribute__((target("avx2,popcnt"))) void decodeStepsAvx2(
    const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
{
    const char *s = scursor;
    char *d = dcursor;
    std::uint64_t taken = 0;
    while (send - s >= 66 && dend - d >= 64) {
        const QuotedPrintableBlock first = readBlock(s);
        const QuotedPrintableBlock second = readBlock(s + 32);
        const StepPlan plan = planStep(first.equalSigns | std::uint64_t(second.equalSigns) << 32,
            first.digitsBehind | std::uint64_t(second.digitsBehind) << 32, isHexDigit(s[65]),
            first.lineFeedsBehind | std::uint64_t(second.lineFeedsBehind) << 32, taken);
        if (plan.inStep == 0) {
            break;
        }
        d += packKept(first.bytes, plan.kept, d);
        d += packKept(second.bytes, plan.kept >> 32, d);
        s = nextStep(s, plan);
    }
    // What an escape of the last step took is not read again.
    scursor = s + __builtin_popcountll(taken);
    dcursor = d;
}

__attribute__((target("avx512bw"))) inline __m512i lowNibbles(__m512i c)
{
    return _mm512_and_si512(c, _mm512_set1_epi8(0x0F));
}

__attribute__((target("avx512bw"))) inline __m512i highNibbles(__m512i c)
{
    return _mm512_and_si512(_mm512_srli_epi16(c, 4), _mm512_set1_epi8(0x0F));
}

__attribute__((target("avx512bw"))) inline __m512i hexDigitValues(__m512i low, __m512i high)
{
    return _mm512_add_epi8(low, _mm512_shuffle_epi8(load512(kLetterOffset), high));
}

// The steps of StepPlan with AVX-512: one register of 64 bytes, packed by the processor's byte
// compression.
__attribute__((target("avx512bw,avx512vbmi2,popcnt"))) void decodeStepsAvx512(
    const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
{
    const __m512i lowClass = load512(kLowNibbleClass);
    const __m512i highClass = load512(kHighNibbleClass);
    const char *s = scursor;
    char *d = dcursor;
    std::uint64_t taken = 0;
    while (send - s >= 66 && dend - d >= 64) {
        const __m512i in = _mm512_loadu_si512(s);
        const __m512i next = _mm512_loadu_si512(s + 1);
        const __m512i afterNext = _mm512_loadu_si512(s + 2);
        const __mmask64 equalSigns = _mm512_cmpeq_epi8_mask(in, _mm512_set1_epi8('='));
        const __m512i low = lowNibbles(next);
        const __m512i high = highNibbles(next);
        const __mmask64 digitsBehind
            = _mm512_test_epi8_mask(_mm512_shuffle_epi8(lowClass, low), _mm512_shuffle_epi8(highClass, high));
        const StepPlan plan = planStep(
            equalSigns, digitsBehind, isHexDigit(s[65]), _mm512_cmpeq_epi8_mask(next, _mm512_set1_epi8('\n')), taken);
        if (plan.inStep == 0) {
            break;
        }
        const __m512i pairs = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(hexDigitValues(low, high), 4),
                                                  _mm512_set1_epi8(static_cast<char>(0xF0))),
            hexDigitValues(lowNibbles(afterNext), highNibbles(afterNext)));
        const __m512i bytes = _mm512_mask_blend_epi8(equalSigns, in, pairs);
        _mm512_storeu_si512(d, _mm512_maskz_compress_epi8(plan.kept, bytes));
        d += __builtin_popcountll(plan.kept);
        s = nextStep(s, plan);
    }
    scursor = s + __builtin_popcountll(taken);
    dcursor = d;
}
#endif

/**
 * Decodes the escape followed by two hex digits (either case) into that byte and copies the
 * rest. An escape that is not followed by two hex digits is kept literally. With line breaks,
 * the escape at the end of a line is a soft line break (RFC 2045 6.7 (5)), also when white space
 * that transport added stands between the two, and also at the very end of the data, where the
 * line end of the last soft break is often lost.
 */
class EscapeDecoder : public Decoder
{
public:
    EscapeDecoder(Codec::NewlineType newline, const EscapeRules &rules)
        : Decoder(newline)
        , mRules(rules)
        , mOtherSpecial(crlfLineEnds()      ? '\r'
                  : rules.underscoreIsSpace ? '_'
                                            : rules.escape)
    { }

    bool decode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        while (scursor != send) {
            if (mState == State::Text) {
                decodeRun(scursor, send, dcursor, dend);
                if (scursor == send) {
                    break;
                }
            }
            bool written = true;
            if (step(*scursor, dcursor, dend, written)) {
                ++scursor;
            }
            if (!written) {
                return false;
            }
        }
        return true;
    }

    bool finish(char *&dcursor, const char *const dend) override
    {
        const State state = mState;
        mState = State::Text;
        switch (state) {
        case State::Text:
            break;
        case State::TextCR:
            return mPending.put('\r', dcursor, dend);
        case State::Escape:
            if (mRules.lineBreaks) {
                break;
            }
            return mPending.put(mRules.escape, dcursor, dend);
        case State::EscapeHex: {
            const char literal[2] = {mRules.escape, mHexDigit};
            return mPending.write(literal, 2, dcursor, dend);
        }
        case State::EscapeBlank:
        case State::EscapeCR:
            mHeldBlanks.clear();
            break;
        }
        return mPending.flush(dcursor, dend);
    }

private:
    enum class State {
        Text,
        TextCR, // a CR that may begin a CRLF line end
        Escape,
        EscapeHex, // the escape and one hex digit
        EscapeBlank, // the escape and white space: a soft line break if a line end follows
        EscapeCR, // the escape, maybe white space, and a CR
    };

    bool crlfLineEnds() const { return mRules.lineBreaks && mNewline == Codec::NewlineCRLF; }

    // Copies the bytes that stand for themselves and takes the common sequences in place ("=XX",
    // the soft line break "=" LF, '_' of "Q", CRLF line ends), as far as the output has room;
    // stops in front of any other special, which the state machine then reads byte by byte.
    // Plain bytes go 16 at a time where input and output have room for that many.
    void decodeRun(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) const
    {
        const char escape = mRules.escape;
        const char *s = scursor;
        char *d = dcursor;
#ifdef VELMO_SIMD_X86
        if (mRules.lineBreaks && mOtherSpecial == escape) {
            const SimdLevel level = simdLevel();
            if (level == SimdLevel::Avx512) {
                decodeStepsAvx512(s, send, d, dend);
            } else if (level == SimdLevel::Avx2) {
                decodeStepsAvx2(s, send, d, dend);
            }
        }
#endif
        for (;;) {
            const qsizetype room = qMin(send - s, dend - d);
            qsizetype run = 0;
            if (room >= 16) {
                run = firstOfTwoIn16(s, escape, mOtherSpecial);
                // All 16 go out; the bytes behind the run are overwritten next or cut off.
                std::memcpy(d, s, 16);
            } else {
                while (run < room && s[run] != escape && s[run] != mOtherSpecial) {
                    ++run;
                }
                copyBytes(s, run, d);
                d -= run;
            }
            s += run;
            d += run;
            if (run == 16) {
                continue;
            }
            if (run == room || !decodeSpecial(s, send, d)) {
                break;
            }
        }
        scursor = s;
        dcursor = d;
    }

    // Takes the special at @p s with what follows it when the sequence is complete and common;
    // the output has room for a byte. Anything else is left to the state machine.
    bool decodeSpecial(const char *&s, const char *const send, char *&d) const
    {
        const qsizetype left = send - s;
        if (*s == mRules.escape) {
            if (left >= 3 && isHexDigit(s[1]) && isHexDigit(s[2])) {
                *d++ = hexPairValue(s[1], s[2]);
                s += 3;
                return true;
            }
            if (mRules.lineBreaks && left >= 2 && s[1] == '\n') {
                s += 2;
                return true;
            }
            if (crlfLineEnds() && left >= 3 && s[1] == '\r' && s[2] == '\n') {
                s += 3;
                return true;
            }
            return false;
        }
        if (*s == '_') { // only a special where it stands for a space
            *d++ = ' ';
            ++s;
            return true;
        }
        if (left >= 2 && s[1] == '\n') { // CR in CRLF mode
            *d++ = '\n';
            s += 2;
            return true;
        }
        return false;
    }

    // One byte through the state machine; false when it must be read again in the new state.
    bool step(char c, char *&dcursor, const char *const dend, bool &written)
    {
        switch (mState) {
        case State::Text:
            if (c == mRules.escape) {
                mState = State::Escape;
            } else if (c == '\r' && crlfLineEnds()) {
                mState = State::TextCR;
            } else {
                written = mPending.put(c == '_' && mRules.underscoreIsSpace ? ' ' : c, dcursor, dend);
            }
            return true;
        case State::TextCR:
            mState = State::Text;
            if (c == '\n') {
                written = mPending.put('\n', dcursor, dend);
                return true;
            }
            written = mPending.put('\r', dcursor, dend);
            return false;
        case State::Escape:
            if (isHexDigit(c)) {
                mHexDigit = c;
                mState = State::EscapeHex;
                return true;
            }
            if (mRules.lineBreaks && (c == '\n' || c == '\r' || isBlank(c))) {
                return softLineBreak(c, dcursor, dend, written);
            }
            mState = State::Text;
            written = mPending.put(mRules.escape, dcursor, dend);
            return false;
        case State::EscapeHex:
            mState = State::Text;
            if (isHexDigit(c)) {
                written = mPending.put(hexPairValue(mHexDigit, c), dcursor, dend);
                return true;
            }
            {
                const char literal[2] = {mRules.escape, mHexDigit};
                written = mPending.write(literal, 2, dcursor, dend);
            }
            return false;
        case State::EscapeBlank:
        case State::EscapeCR:
            return softLineBreak(c, dcursor, dend, written);
        }
        return true;
    }

    // The escape was followed by white space or a line end: either a soft line break, or the
    // escape and what followed it are literal text.
    bool softLineBreak(char c, char *&dcursor, const char *const dend, bool &written)
    {
        if (c == '\n') {
            mState = State::Text;
            mHeldBlanks.clear();
            return true;
        }
        if (mState != State::EscapeCR) {
            if (c == '\r') {
                mState = State::EscapeCR;
                return true;
            }
            if (isBlank(c)) {
                mState = State::EscapeBlank;
                mHeldBlanks.append(c);
                return true;
            }
        }
        QByteArray literal;
        literal.reserve(mHeldBlanks.size() + 2);
        literal.append(mRules.escape).append(mHeldBlanks);
        if (mState == State::EscapeCR) {
            literal.append('\r');
        }
        mHeldBlanks.clear();
        mState = State::Text;
        written = mPending.write(literal.constData(), literal.size(), dcursor, dend);
        return false;
    }

    const EscapeRules &mRules;
    // Besides the escape, the byte the decoder cannot simply copy: CR where CRLF line ends are
    // read, '_' where it stands for a space; or the escape once more.
    const char mOtherSpecial;
    State mState = State::Text;
    char mHexDigit = 0;
    QByteArray mHeldBlanks;
    PendingOutput mPending;
};

/**
 * Quoted-printable (RFC 2045 6.7). LF in the input is a hard line break, written in the
 * encoder's newline type. White space is held back one byte: before a line end or at the end of
 * the data it is encoded (rule 3). A soft line break keeps every line at 76 characters or less,
 * the '=' included (rule 5).
 */
class QuotedPrintableEncoder : public Encoder
{
public:
    explicit QuotedPrintableEncoder(Codec::NewlineType newline)
        : Encoder(newline)
    { }

    // Room for the worst a single input byte produces: the held blank and the byte, each escaped
    // behind a soft line break.
    static constexpr int kMaxStep = 2 * (3 + 3);

    bool encode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        while (scursor != send) {
            if (mHeldBlank == 0) {
                encodeRun(scursor, send, dcursor, dend);
                if (scursor == send) {
                    break;
                }
            }
            char out[kMaxStep];
            const int n = encodeByte(*scursor++, out);
            if (!mPending.write(out, n, dcursor, dend)) {
                return false;
            }
        }
        return true;
    }

    bool finish(char *&dcursor, const char *const dend) override
    {
        if (mHeldBlank != 0) {
            char out[kMaxStep];
            const int n = releaseBlank(true, out);
            return mPending.write(out, n, dcursor, dend);
        }
        return mPending.flush(dcursor, dend);
    }

private:
    static constexpr int kMaxDataPerLine = 75; // and the '=' of a soft line break

    // A window of input: 64 bytes, and the 64 behind them that the copies of a run may read.
    static constexpr int kWindow = 64;
    // The output room of a window: each byte escaped, a soft line break every 25 bytes, and the
    // bytes that the copy of a run may write beyond it.
    static constexpr int kWindowRoom = 3 * kWindow + 3 * (kWindow / 25 + 1) + kWindow;

    // Everything up to a blank at the very end of the input (which waits for what follows it),
    // straight to the output while it has room for a window. The last bytes of the input are
    // copied to a buffer long enough for a window.
    void encodeRun(const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        while (s != send && dend - d >= kWindowRoom) {
            if (send - s >= 2 * kWindow) {
                encodeWindow(s, kWindow, d);
                s += kWindow;
                continue;
            }
            char tail[2 * kWindow] = {};
            const int left = int(send - s);
            std::memcpy(tail, s, size_t(left));
            int limit = qMin(left, kWindow);
            if (limit == left && isBlank(tail[left - 1])) {
                --limit;
            }
            encodeWindow(tail, limit, d);
            s += limit;
            if (limit < kWindow) {
                break;
            }
        }
        scursor = s;
        dcursor = d;
    }

    // The output of a window: where it goes on and the column it stands at, in locals of their
    // own, which the stores of the output cannot alias, so that they stay in registers.
    struct WindowOutput
    {
        char *d;
        int column;
        std::uint32_t lineEnd; // the line end in the first bytes of four
        int lineEndLength;

        // Writes the @p n bytes at @p from (at most 64) as 64, without a branch on @p n: the
        // bytes beyond it are overwritten next or cut off.
        void copyRun(const char *from, int n)
        {
            std::memcpy(d, from, kWindow);
            d += n;
            column += n;
        }

        void writeUnit(std::uint32_t unit, int length)
        {
            const std::uint32_t bytes = qToLittleEndian(unit);
            std::memcpy(d, &bytes, 4);
            d += length;
        }

        void softBreak()
        {
            writeUnit('=' | lineEnd << 8, 1 + lineEndLength);
            column = 0;
        }

        // A line end, or the escape of a byte behind a soft line break when the line has no
        // room for it; either is one unit of four bytes, picked by a mask rather than a branch,
        // since in text the two come in no order a branch predictor could learn.
        void special(unsigned char c)
        {
            const std::uint32_t lineEndMask = 0u - std::uint32_t(c == '\n');
            if ((column + 3 > kMaxDataPerLine) & !lineEndMask) {
                softBreak();
            }
            const std::uint32_t escape
                = '=' | std::uint32_t(kUpperHexDigits[c >> 4]) << 8 | std::uint32_t(kUpperHexDigits[c & 0xF]) << 16;
            writeUnit((lineEnd & lineEndMask) | (escape & ~lineEndMask),
                int((std::uint32_t(lineEndLength) & lineEndMask) | (3u & ~lineEndMask)));
            column = int(std::uint32_t(column + 3) & ~lineEndMask);
        }
    };

    // The first @p limit bytes at @p w (with 2 * kWindow readable bytes there): runs of bytes that
    // stand for themselves, cut by a soft line break where a line is full, and between them the
    // line ends and escapes.
    void encodeWindow(const char *w, int limit, char *&dcursor)
    {
        const bool crlf = mNewline == Codec::NewlineCRLF;
        WindowOutput out {dcursor, mColumn, crlf ? '\r' | std::uint32_t('\n') << 8 : '\n', crlf ? 2 : 1};
        std::uint64_t special = specialBytes(w);
        if (limit < kWindow) {
            special &= (std::uint64_t(1) << limit) - 1;
        }
        int p = 0;
        for (;;) {
            const int next = special ? __builtin_ctzll(special) : limit;
            int run = next - p;
            // A run is shorter than a line, so it needs at most one soft line break.
            if (out.column + run > kMaxDataPerLine) {
                const int fit = kMaxDataPerLine - out.column;
                out.copyRun(w + p, fit);
                out.softBreak();
                p += fit;
                run -= fit;
            }
            out.copyRun(w + p, run);
            if (next == limit) {
                break;
            }
            out.special(static_cast<unsigned char>(w[next]));
            p = next + 1;
            special &= special - 1;
        }
        dcursor = out.d;
        mColumn = out.column;
    }

    int encodeByte(char c, char *out)
    {
        int n = mHeldBlank != 0 ? releaseBlank(c == '\n', out) : 0;
        if (c == '\n') {
            return n + writeLineEnd(out + n);
        }
        if (isBlank(c)) {
            mHeldBlank = c;
            return n;
        }
        if (kQuotedPrintableLiterals[static_cast<unsigned char>(c)]) {
            return n + writeUnit(&c, 1, out + n);
        }
        return n + writeEscape(c, out + n);
    }

    int releaseBlank(bool atLineEnd, char *out)
    {
        const char blank = mHeldBlank;
        mHeldBlank = 0;
        return atLineEnd ? writeEscape(blank, out) : writeUnit(&blank, 1, out);
    }

    // "=XX" for @p c, as a unit.
    int writeEscape(char c, char *out)
    {
        char escaped[3];
        writeHexEscape('=', static_cast<unsigned char>(c), escaped);
        return writeUnit(escaped, 3, out);
    }

    // A literal or an escape, behind a soft line break when it would not fit the line.
    int writeUnit(const char *unit, int length, char *out)
    {
        int n = 0;
        if (mColumn + length > kMaxDataPerLine) {
            out[n++] = '=';
            n += writeLineEnd(out + n);
        }
        std::memcpy(out + n, unit, size_t(length));
        mColumn += length;
        return n + length;
    }

    // A line end of the encoder's newline type, which begins a new line.
    int writeLineEnd(char *out)
    {
        const int length = newlineLength(mNewline);
        std::memcpy(out, newlineBytes(mNewline), size_t(length));
        mColumn = 0;
        return length;
    }

    int mColumn = 0;
    char mHeldBlank = 0;
    PendingOutput mPending;
};

/** Writes the bytes of a set as themselves and every other byte as an escape; no line breaks. */
class ByteEscapeEncoder : public Encoder
{
public:
    ByteEscapeEncoder(Codec::NewlineType newline, char escape, const ByteSet &literals, bool spaceAsUnderscore)
        : Encoder(newline)
        , mEscape(escape)
        , mLiterals(literals)
        , mSpaceAsUnderscore(spaceAsUnderscore)
    { }

    bool encode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        const char *s = scursor;
        char *d = dcursor;
        bool written = true;
        while (s != send && written) {
            const unsigned char c = static_cast<unsigned char>(*s++);
            if (dend - d >= 3) {
                // the common case, straight into the output
                d += encodeByte(c, d);
                continue;
            }
            char out[3];
            written = mPending.write(out, encodeByte(c, out), d, dend);
        }
        scursor = s;
        dcursor = d;
        return written;
    }

    bool finish(char *&dcursor, const char *const dend) override { return mPending.flush(dcursor, dend); }

private:
    int encodeByte(unsigned char c, char *out) const
    {
        if (mLiterals[c]) {
            out[0] = static_cast<char>(c);
            return 1;
        }
        if (c == ' ' && mSpaceAsUnderscore) {
            out[0] = '_';
            return 1;
        }
        writeHexEscape(mEscape, c, out);
        return 3;
    }

    const char mEscape;
    const ByteSet &mLiterals;
    const bool mSpaceAsUnderscore;
    PendingOutput mPending;
};

// Every decoder here writes at most one byte per input byte.
class EscapeCodec : public Codec
{
public:
    qint64 maxDecodedSizeFor(qint64 insize, NewlineType) const override { return qMax<qint64>(insize, 0); }
};

class QuotedPrintableCodec : public EscapeCodec
{
public:
    qint64 maxEncodedSizeFor(qint64 insize, NewlineType newline) const override
    {
        // At most three characters per byte (an LF gives at most two); a soft line break
        // follows at least 73 characters, which take at least 25 bytes.
        if (insize <= 0) {
            return 0;
        }
        return 3 * insize + (insize / 25 + 1) * (1 + newlineLength(newline));
    }
    Encoder *makeEncoder(NewlineType newline) const override { return new QuotedPrintableEncoder(newline); }
    Decoder *makeDecoder(NewlineType newline) const override
    {
        return new EscapeDecoder(newline, kQuotedPrintableRules);
    }
    const char *name() const override { return "quoted-printable"; }
};

class ByteEscapeCodec : public EscapeCodec
{
public:
    qint64 maxEncodedSizeFor(qint64 insize, NewlineType) const override { return 3 * qMax<qint64>(insize, 0); }
};

class QEncodingCodec : public ByteEscapeCodec
{
public:
    Encoder *makeEncoder(NewlineType newline) const override
    {
        return new ByteEscapeEncoder(newline, '=', kQLiterals, true);
    }
    Decoder *makeDecoder(NewlineType newline) const override { return new EscapeDecoder(newline, kQRules); }
    const char *name() const override { return "q"; }
};

class Rfc2231Codec : public ByteEscapeCodec
{
public:
    Encoder *makeEncoder(NewlineType newline) const override
    {
        return new ByteEscapeEncoder(newline, '%', kAttributeChars, false);
    }
    Decoder *makeDecoder(NewlineType newline) const override { return new EscapeDecoder(newline, kPercentRules); }
    const char *name() const override { return "x-velmo-rfc2231"; }
};

} // namespace

Codec *quotedPrintableCodec()
{
    static QuotedPrintableCodec codec;
    return &codec;
}

Codec *qEncodingCodec()
{
    static QEncodingCodec codec;
    return &codec;
}

Codec *rfc2231Codec()
{
    static Rfc2231Codec codec;
    return &codec;
}

QByteArray quotedPrintableEncode(const QByteArray &in, bool useCRLF)
{
    return quotedPrintableCodec()->encode(in, useCRLF ? Codec::NewlineCRLF : Codec::NewlineLF);
}

QByteArray quotedPrintableDecode(const QByteArray &in) { return quotedPrintableCodec()->decode(in); }

} // namespace Tarsk
