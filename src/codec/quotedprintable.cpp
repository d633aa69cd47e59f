// SPDX-License-Identifier: LGPL-2.1-or-later
// The escape-based codecs: quoted-printable (RFC 2045 6.7), the "Q" encoding of RFC 2047 4.2 and
// the percent encoding of RFC 2231 values (RFC 2231 4). They share one decoder.
#include "codec/codec_p.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <tmmintrin.h>
#define VELMO_QP_SSSE3 1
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

#ifdef VELMO_QP_SSSE3
bool hasSsse3()
{
    static const bool ssse3 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    }();
    return ssse3;
}

// For each 8-bit mask the offsets of its set bits, ascending, then 0x80 (which a byte shuffle
// reads as "zero"): the shuffle that packs the kept bytes of eight to the front.
struct PackTable
{
    unsigned char offsets[256][8];
};

constexpr PackTable makePackTable()
{
    PackTable table {};
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (mask & (1 << bit)) {
                table.offsets[mask][n++] = static_cast<unsigned char>(bit);
            }
        }
        while (n < 8) {
            table.offsets[mask][n++] = 0x80;
        }
    }
    return table;
}
constexpr PackTable kPack = makePackTable();

// The values of the hex digits (either case) among the bytes of @p c, and in @p valid which of
// them are hex digits; 0 for the others.
__attribute__((target("ssse3,popcnt"))) inline __m128i hexDigitValues(__m128i c, __m128i &valid)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_subs_epu8(digit, _mm_set1_epi8(9)), zero);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_subs_epu8(letter, _mm_set1_epi8(5)), zero);
    valid = _mm_or_si128(isDigit, isLetter);
    return _mm_or_si128(
        _mm_and_si128(isDigit, digit), _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

/**
 * Quoted-printable with LF line ends, 16 bytes per step whatever they hold, so that escapes at
 * random places cost no mispredicted branch each: every '=' of the block that two hex digits
 * follow becomes its byte, every one that an LF follows (a soft line break) goes with the LF,
 * and the bytes that remain are packed together. A block with any other '=', or with an escape
 * that runs past its end, is taken up to that '='; the byte-wise loop goes on from there. Reads
 * 17 bytes and writes up to 16 per step.
 */
__attribute__((target("ssse3,popcnt"))) void decodeQuotedPrintableBlocks(
    const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
{
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const char *s = scursor;
    char *d = dcursor;
    while (send - s >= 17 && dend - d >= 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i isEquals = _mm_cmpeq_epi8(in, equals);
        // No shortcut for a block without '=': in mail text that is a coin toss, and a branch
        // on it would be mispredicted every other block.
        const unsigned equalSigns = static_cast<unsigned>(_mm_movemask_epi8(isEquals));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 1));
        __m128i highValid;
        const __m128i high = hexDigitValues(next, highValid);
        // The second digits are the first ones one byte on; the last position has none, but an
        // escape there is a stop anyway.
        const __m128i low = _mm_srli_si128(high, 1);
        const __m128i lowValid = _mm_srli_si128(highValid, 1);
        const __m128i isEscape = _mm_and_si128(isEquals, _mm_and_si128(highValid, lowValid));
        const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isEscape));
        const unsigned softBreaks
            = equalSigns & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lineFeed)));
        const unsigned stops = (equalSigns & ~(escapes | softBreaks)) | (escapes & 0xC000u) | (softBreaks & 0x8000u);
        // The block up to its first stop: all of it without one (the lowest bit less one, cut to
        // 16 bits, is then 0xFFFF); nothing when the block begins with one.
        const unsigned inBlock = ((stops & (0u - stops)) - 1) & 0xFFFFu;
        if (inBlock == 0) {
            break;
        }
        const unsigned e = escapes & inBlock;
        const unsigned b = softBreaks & inBlock;
        const unsigned keep = inBlock & ~(e << 1 | e << 2 | b | b << 1);
        // high << 4 | low; a 16-bit shift, so the nibble that moves into the next byte is masked.
        const __m128i pairs
            = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(high, 4), _mm_set1_epi8(static_cast<char>(0xF0))), low);
        const __m128i bytes = _mm_or_si128(_mm_and_si128(isEscape, pairs), _mm_andnot_si128(isEscape, in));
        const __m128i lowShuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kPack.offsets[keep & 0xFF]));
        const __m128i highShuffle = _mm_add_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kPack.offsets[keep >> 8])), _mm_set1_epi8(8));
        const int lowCount = __builtin_popcount(keep & 0xFF);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_shuffle_epi8(bytes, lowShuffle));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + lowCount), _mm_shuffle_epi8(bytes, highShuffle));
        d += lowCount + __builtin_popcount(keep >> 8);
        // A branch that goes the same way nearly always, so the next load need not wait for
        // this block's count.
        if (__builtin_expect(stops == 0, 1)) {
            s += 16;
        } else {
            s += __builtin_ctz(stops);
        }
    }
    scursor = s;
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
#ifdef VELMO_QP_SSSE3
        if (mRules.lineBreaks && mOtherSpecial == escape && hasSsse3()) {
            decodeQuotedPrintableBlocks(s, send, d, dend);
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

    // The bytes that need neither a soft line break nor a look further ahead, written straight
    // to the output while it has room for the worst case.
    void encodeRun(const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        const int nl = newlineLength(mNewline);
        while (s != send && dend - d >= kMaxStep) {
            const unsigned char c = static_cast<unsigned char>(*s);
            if (kQuotedPrintableLiterals[c]) {
                if (mColumn == kMaxDataPerLine) {
                    break;
                }
                *d++ = char(c);
                ++mColumn;
            } else if (c == '\n') {
                std::memcpy(d, newlineBytes(mNewline), size_t(nl));
                d += nl;
                mColumn = 0;
            } else if (isBlank(char(c))) {
                // Only a blank at the end of a line must be encoded (rule 3).
                if (mColumn == kMaxDataPerLine || s + 1 == send || s[1] == '\n') {
                    break;
                }
                *d++ = char(c);
                ++mColumn;
            } else {
                if (mColumn + 3 > kMaxDataPerLine) {
                    break;
                }
                writeHexEscape('=', c, d);
                d += 3;
                mColumn += 3;
            }
            ++s;
        }
        scursor = s;
        dcursor = d;
    }

    int encodeByte(char c, char *out)
    {
        int n = mHeldBlank != 0 ? releaseBlank(c == '\n', out) : 0;
        if (c == '\n') {
            const int nl = newlineLength(mNewline);
            std::memcpy(out + n, newlineBytes(mNewline), size_t(nl));
            mColumn = 0;
            return n + nl;
        }
        if (isBlank(c)) {
            mHeldBlank = c;
            return n;
        }
        if (kQuotedPrintableLiterals[static_cast<unsigned char>(c)]) {
            return n + writeUnit(&c, 1, out + n);
        }
        char escaped[3];
        writeHexEscape('=', static_cast<unsigned char>(c), escaped);
        return n + writeUnit(escaped, 3, out + n);
    }

    int releaseBlank(bool atLineEnd, char *out)
    {
        const char blank = mHeldBlank;
        mHeldBlank = 0;
        if (!atLineEnd) {
            return writeUnit(&blank, 1, out);
        }
        char escaped[3];
        writeHexEscape('=', static_cast<unsigned char>(blank), escaped);
        return writeUnit(escaped, 3, out);
    }

    // A literal or an escape, behind a soft line break when it would not fit the line.
    int writeUnit(const char *unit, int length, char *out)
    {
        int n = 0;
        if (mColumn + length > kMaxDataPerLine) {
            out[n++] = '=';
            const int nl = newlineLength(mNewline);
            std::memcpy(out + n, newlineBytes(mNewline), size_t(nl));
            n += nl;
            mColumn = 0;
        }
        std::memcpy(out + n, unit, size_t(length));
        mColumn += length;
        return n + length;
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
                if (mLiterals[c]) {
                    *d++ = static_cast<char>(c);
                } else if (c == ' ' && mSpaceAsUnderscore) {
                    *d++ = '_';
                } else {
                    writeHexEscape(mEscape, c, d);
                    d += 3;
                }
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
