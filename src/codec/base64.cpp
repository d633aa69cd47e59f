// SPDX-License-Identifier: LGPL-2.1-or-later
// Base64: the "base64" transfer encoding of RFC 2045 6.8 and the "B" encoding of RFC 2047 4.1,
// which is the same alphabet without line breaks.
#include "codec/codec_p.h"

#include <QtEndian>

#include <cstdint>

namespace Tarsk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// RFC 2045 6.8: "The encoded output stream must be represented in lines of no more than 76
// characters each."
constexpr int kLineLength = 76;

// Decoding: table k holds the sextet of a character placed where the k-th character of a group
// goes in the 24-bit group, so a group is the OR of four lookups. Characters outside the
// alphabet (the pad '=' among them) set bit 24, which one test per group catches.
constexpr std::uint32_t kNotInAlphabet = 1u << 24;

struct DecodeTables
{
    std::uint32_t at[4][256];
};

constexpr DecodeTables makeDecodeTables()
{
    DecodeTables tables {};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 256; ++c) {
            tables.at[k][c] = kNotInAlphabet;
        }
        for (std::uint32_t v = 0; v < 64; ++v) {
            tables.at[k][static_cast<unsigned char>(kAlphabet[v])] = v << (6 * (3 - k));
        }
    }
    return tables;
}
constexpr DecodeTables kDecode = makeDecodeTables();

inline std::uint32_t sextetOf(char c) { return kDecode.at[3][static_cast<unsigned char>(c)]; }

// Encoding: the two characters of every 12-bit half of a group, so a group takes two lookups.
struct PairTable
{
    char pairs[4096 * 2];
};

constexpr PairTable makePairTable()
{
    PairTable table {};
    for (int v = 0; v < 4096; ++v) {
        table.pairs[2 * v] = kAlphabet[v >> 6];
        table.pairs[2 * v + 1] = kAlphabet[v & 63];
    }
    return table;
}
constexpr PairTable kPairs = makePairTable();

inline void encodeGroup(const unsigned char *in, char *out)
{
    const std::uint32_t v = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
    std::memcpy(out, &kPairs.pairs[2 * (v >> 12)], 2);
    std::memcpy(out + 2, &kPairs.pairs[2 * (v & 0xFFF)], 2);
}

// The last group of the data, one or two bytes, padded with '=' (RFC 2045 6.8).
inline void encodeFinalGroup(const unsigned char *in, int length, char *out)
{
    const unsigned char group[3] = {in[0], length > 1 ? in[1] : static_cast<unsigned char>(0), 0};
    encodeGroup(group, out);
    out[3] = '=';
    if (length == 1) {
        out[2] = '=';
    }
}

#ifdef VELMO_SIMD_X86
/**
 * Decodes 32 characters to 24 bytes per step while they are in the alphabet, skipping one
 * character outside it (such as the LF of a line) per step, and stops in front of a block that it
 * cannot take: the scalar loop then takes the groups up to the odd character.
 *
 * The characters are classed by their two nibbles, as Muła and Lemire describe for AVX2: for each
 * low nibble a table holds the classes of high nibble for which that byte is outside the
 * alphabet, and a second table gives the class of each high nibble, so one AND of two lookups
 * finds every outsider. The offset from character to sextet depends only on the high nibble,
 * except for '/', which shares its nibble with '+'. Writes 32 bytes per step, of which the last 8
 * are spare, so it needs that much room.
 */
__attribute__((target("avx2"))) void decodeBlocksAvx2(
    const unsigned char *&scursor, const unsigned char *send, char *&dcursor, const char *dend)
{
    const __m256i invalidForLow = _mm256_setr_epi8( //
        0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A, //
        0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i classOfHigh = _mm256_setr_epi8( //
        0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, //
        0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // Indexed by the high nibble, less one for '/': '/' +16, '+' +19, digits +4, letters -65, -71.
    const __m256i offsetOfHigh = _mm256_setr_epi8( //
        0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, //
        0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    // The 24-bit groups stand in 32-bit lanes with the first byte highest; these pick the three
    // bytes of each lane in order, then the twelve bytes of both halves.
    const __m256i groupBytes = _mm256_setr_epi8( //
        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, //
        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i index = _mm256_setr_epi8( //
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
        30, 31);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');

    const unsigned char *s = scursor;
    char *d = dcursor;
    while (send - s >= 32 && dend - d >= 32) {
        __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        const __m256i invalid = _mm256_and_si256(_mm256_shuffle_epi8(invalidForLow, _mm256_and_si256(in, lowNibble)),
            _mm256_shuffle_epi8(classOfHigh, _mm256_and_si256(_mm256_srli_epi32(in, 4), lowNibble)));
        int consumed = 32;
        if (!_mm256_testz_si256(invalid, invalid)) {
            const unsigned outsiders
                = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(invalid, _mm256_setzero_si256())));
            // Only one, not the pad, and the character after the block is in the alphabet too.
            if ((outsiders & (outsiders - 1)) != 0 || send - s < 33) {
                break;
            }
            const int at = __builtin_ctz(outsiders);
            if (s[at] == '=' || (sextetOf(static_cast<char>(s[32])) & kNotInAlphabet)) {
                break;
            }
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 1));
            in = _mm256_blendv_epi8(after, in, _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(at)), index));
            consumed = 33;
        }
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(in, 4), lowNibble);
        const __m256i sextets = _mm256_add_epi8(
            in, _mm256_shuffle_epi8(offsetOfHigh, _mm256_add_epi8(_mm256_cmpeq_epi8(in, slash), high)));
        // a b c d -> (a << 6 | b), (c << 6 | d) -> (ab << 12 | cd)
        const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, groupBytes), halves);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), bytes);
        s += consumed;
        d += 24;
    }
    scursor = s;
    dcursor = d;
}
#endif

class Base64Decoder : public Decoder
{
public:
    explicit Base64Decoder(Codec::NewlineType newline)
        : Decoder(newline)
    { }

    bool decode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (mPadSeen) {
            scursor = send;
            return true;
        }
        while (scursor != send) {
            if (mBits == 0) {
                decodeGroups(scursor, send, dcursor, dend);
                if (scursor == send) {
                    break;
                }
            }
            const char c = *scursor;
            const std::uint32_t sextet = sextetOf(c);
            if (sextet & kNotInAlphabet) {
                // RFC 2045 6.8: the pad ends the data; other characters are to be ignored.
                if (c == '=') {
                    mPadSeen = true;
                    scursor = send;
                    return true;
                }
                ++scursor;
                continue;
            }
            // A character completes a byte unless it starts a group.
            if (mBits != 0 && dcursor == dend) {
                return false;
            }
            ++scursor;
            mAccumulator = (mAccumulator << 6 | sextet) & 0xFFF;
            mBits += 6;
            if (mBits >= 8) {
                mBits -= 8;
                *dcursor++ = static_cast<char>(mAccumulator >> mBits);
            }
        }
        return true;
    }

    // Left-over bits of an incomplete group make no byte (RFC 2045 6.8).
    bool finish(char *&, const char *const) override { return true; }

private:
    // The run of whole groups at the cursor, four characters to three bytes per step.
    static void decodeGroups(const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const unsigned char *s = reinterpret_cast<const unsigned char *>(scursor);
        char *d = dcursor;
#ifdef VELMO_SIMD_X86
        if (simdLevel() >= SimdLevel::Avx2) {
            decodeBlocksAvx2(s, reinterpret_cast<const unsigned char *>(send), d, dend);
        }
#endif
        // Two groups per step; the first group's fourth byte is overwritten by the second.
        while (send - reinterpret_cast<const char *>(s) >= 8 && dend - d >= 8) {
            const std::uint32_t a
                = kDecode.at[0][s[0]] | kDecode.at[1][s[1]] | kDecode.at[2][s[2]] | kDecode.at[3][s[3]];
            const std::uint32_t b
                = kDecode.at[0][s[4]] | kDecode.at[1][s[5]] | kDecode.at[2][s[6]] | kDecode.at[3][s[7]];
            if ((a | b) & kNotInAlphabet) {
                break;
            }
            storeGroup(a, d);
            storeGroup(b, d + 3);
            s += 8;
            d += 6;
        }
        while (send - reinterpret_cast<const char *>(s) >= 4 && dend - d >= 3) {
            const std::uint32_t a
                = kDecode.at[0][s[0]] | kDecode.at[1][s[1]] | kDecode.at[2][s[2]] | kDecode.at[3][s[3]];
            if (a & kNotInAlphabet) {
                break;
            }
            d[0] = static_cast<char>(a >> 16);
            d[1] = static_cast<char>(a >> 8);
            d[2] = static_cast<char>(a);
            s += 4;
            d += 3;
        }
        scursor = reinterpret_cast<const char *>(s);
        dcursor = d;
    }

    // Writes the three bytes of a group as a big-endian word whose last byte is spare.
    static void storeGroup(std::uint32_t group, char *d)
    {
        const std::uint32_t word = qToBigEndian(group << 8);
        std::memcpy(d, &word, 4);
    }

    std::uint32_t mAccumulator = 0;
    int mBits = 0;
    bool mPadSeen = false;
};

class Base64Encoder : public Encoder
{
public:
    Base64Encoder(Codec::NewlineType newline, int lineLength)
        : Encoder(newline)
        , mLineLength(lineLength)
    { }

    bool encode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        while (scursor != send) {
            if (mHeld == 0) {
                encodeGroups(scursor, send, dcursor, dend);
                if (scursor == send) {
                    break;
                }
            }
            mGroup[mHeld++] = static_cast<unsigned char>(*scursor++);
            if (mHeld == 3) {
                mHeld = 0;
                char out[6];
                const int n = lineBreakIfFull(out);
                encodeGroup(mGroup, out + n);
                if (!mPending.write(out, n + 4, dcursor, dend)) {
                    return false;
                }
            }
        }
        return true;
    }

    bool finish(char *&dcursor, const char *const dend) override
    {
        if (mHeld != 0) {
            char out[6];
            const int n = lineBreakIfFull(out);
            encodeFinalGroup(mGroup, mHeld, out + n);
            mHeld = 0;
            return mPending.write(out, n + 4, dcursor, dend);
        }
        return mPending.flush(dcursor, dend);
    }

private:
    // A line is broken only when more output follows, so the text never ends in a line break.
    int lineBreakIfFull(char *out)
    {
        if (mLineLength == 0 || mColumn < mLineLength) {
            mColumn += 4;
            return 0;
        }
        mColumn = 4;
        const int n = newlineLength(mNewline);
        std::memcpy(out, newlineBytes(mNewline), size_t(n));
        return n;
    }

    // The run of whole groups at the cursor, line by line, written straight to the output.
    void encodeGroups(const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const unsigned char *s = reinterpret_cast<const unsigned char *>(scursor);
        char *d = dcursor;
        const int nl = newlineLength(mNewline);
        for (;;) {
            if (mLineLength != 0 && mColumn == mLineLength) {
                if (send - reinterpret_cast<const char *>(s) < 3 || dend - d < nl + 4) {
                    break;
                }
                std::memcpy(d, newlineBytes(mNewline), size_t(nl));
                d += nl;
                mColumn = 0;
            }
            qsizetype groups = qMin((send - reinterpret_cast<const char *>(s)) / 3, (dend - d) / 4);
            if (mLineLength != 0) {
                groups = qMin<qsizetype>(groups, (mLineLength - mColumn) / 4);
                mColumn += int(4 * groups);
            }
            if (groups == 0) {
                break;
            }
            for (const unsigned char *const end = s + 3 * groups; s != end; s += 3, d += 4) {
                encodeGroup(s, d);
            }
        }
        scursor = reinterpret_cast<const char *>(s);
        dcursor = d;
    }

    const int mLineLength; // 0: no line breaks
    int mColumn = 0;
    unsigned char mGroup[3] = {};
    int mHeld = 0;
    PendingOutput mPending;
};

qint64 base64Size(qint64 insize) { return insize <= 0 ? 0 : (insize + 2) / 3 * 4; }

class Base64CodecBase : public Codec
{
public:
    qint64 maxDecodedSizeFor(qint64 insize, NewlineType) const override
    {
        return insize <= 0 ? 0 : (insize + 3) / 4 * 3;
    }
    Decoder *makeDecoder(NewlineType newline) const override { return new Base64Decoder(newline); }
};

class Base64Codec : public Base64CodecBase
{
public:
    qint64 maxEncodedSizeFor(qint64 insize, NewlineType newline) const override
    {
        const qint64 chars = base64Size(insize);
        const qint64 lineBreaks = chars == 0 ? 0 : (chars - 1) / kLineLength;
        return chars + lineBreaks * newlineLength(newline);
    }
    Encoder *makeEncoder(NewlineType newline) const override { return new Base64Encoder(newline, kLineLength); }
    const char *name() const override { return "base64"; }
};

class BEncodingCodec : public Base64CodecBase
{
public:
    qint64 maxEncodedSizeFor(qint64 insize, NewlineType) const override { return base64Size(insize); }
    Encoder *makeEncoder(NewlineType newline) const override { return new Base64Encoder(newline, 0); }
    const char *name() const override { return "b"; }
};

} // namespace

Codec *base64Codec()
{
    static Base64Codec codec;
    return &codec;
}

Codec *bEncodingCodec()
{
    static BEncodingCodec codec;
    return &codec;
}

QByteArray base64Encode(const QByteArray &in, bool insertLFs)
{
    return (insertLFs ? base64Codec() : bEncodingCodec())->encode(in);
}

void base64Encode(const QByteArray &in, QByteArray &out, bool insertLFs) { out = base64Encode(in, insertLFs); }

QByteArray base64Decode(const QByteArray &in) { return base64Codec()->decode(in); }

} // namespace Tarsk
