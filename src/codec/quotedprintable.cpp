// SPDX-License-Identifier: LGPL-2.1-or-later
// The escape-based codecs: quoted-printable (RFC 2045 6.7), the "Q" encoding of RFC 2047 4.2 and
// the percent encoding of RFC 2231 values (RFC 2231 4). They share one decoder.
#include "codec/codec_p.h"

#include <algorithm>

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

// The bytes a decoder cannot simply copy.
constexpr ByteSet kQuotedPrintableSpecials = makeByteSet("=");
constexpr ByteSet kQuotedPrintableCrlfSpecials = makeByteSet("=\r");
constexpr ByteSet kQSpecials = makeByteSet("=_");
constexpr ByteSet kPercentSpecials = makeByteSet("%");

constexpr char loneMember(const ByteSet &set)
{
    int count = 0;
    char member = 0;
    for (int c = 1; c < 256; ++c) {
        if (set[c]) {
            ++count;
            member = char(c);
        }
    }
    return count == 1 ? member : 0;
}

struct EscapeRules
{
    char escape;
    bool underscoreIsSpace; // RFC 2047 4.2 (2)
    bool lineBreaks; // soft line breaks, and CRLF line ends turned into LF in NewlineCRLF mode
    const ByteSet *specials;
    char loneSpecial; // the only member of specials, which memchr finds fastest; or 0
};

constexpr EscapeRules kQuotedPrintableRules {
    '=', false, true, &kQuotedPrintableSpecials, loneMember(kQuotedPrintableSpecials)};
constexpr EscapeRules kQRules {'=', true, false, &kQSpecials, loneMember(kQSpecials)};
constexpr EscapeRules kPercentRules {'%', false, false, &kPercentSpecials, loneMember(kPercentSpecials)};

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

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
        , mSpecials(crlfLineEnds() ? kQuotedPrintableCrlfSpecials : *rules.specials)
        , mLoneSpecial(crlfLineEnds() ? '\0' : rules.loneSpecial)
    { }

    bool decode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        while (scursor != send) {
            if (mState == State::Text) {
                copyText(scursor, send, dcursor, dend);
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

    // Copies the run of bytes that stand for themselves, as far as the output has room.
    void copyText(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) const
    {
        const char *s = scursor;
        const char *end = s + qMin(send - s, dend - dcursor);
        if (mLoneSpecial) {
            if (const void *special = std::memchr(s, mLoneSpecial, size_t(end - s))) {
                end = static_cast<const char *>(special);
            }
        } else {
            const char *p = s;
            while (p != end && !mSpecials[static_cast<unsigned char>(*p)]) {
                ++p;
            }
            end = p;
        }
        copyBytes(s, end - s, dcursor);
        scursor = end;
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
    const ByteSet &mSpecials;
    const char mLoneSpecial;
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
