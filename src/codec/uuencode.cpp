// SPDX-License-Identifier: LGPL-2.1-or-later
// uuencode: lines of a length character and groups of four characters for three bytes, each
// character being 32 plus a six-bit value ('`' standing for 0 as well as the space).
#include "codec/codec_p.h"

namespace Tarsk {

namespace {

// Streams uuencoded text both ways through buffers that the caller supplies. The decoder splits
// its input at line feeds, joins a line cut between two calls and decodes one whole line at a
// time, while the encoder gathers 45 bytes for each full line. Both pass output through a
// PendingOutput and return false when it does, so decode() and encode() begin by flushing it.
// finish() must follow the last input: it handles a line still held and, when encoding, adds the
// closing lines.
constexpr int kBytesPerLine = 45; // written as the length character 'M' and 60 characters

// The mask folds a character outside the alphabet into 0 to 63 instead of rejecting it: 'a' is 97
// - 32 = 65, which gives 1.
inline int uuValue(char c) { return (static_cast<unsigned char>(c) - 32) & 63; }

inline char uuChar(unsigned value) { return value == 0 ? '`' : static_cast<char>(value + 32); }

// Trailing CRs (a CRLF line end) and, for the keyword tests, trailing white space.
const char *trimEnd(const char *begin, const char *end, bool blanksToo)
{
    // Data lines are trimmed with blanksToo false, because a space at their end is a character
    // worth 0 and counts towards the bytes the line holds.
    while (end != begin && (end[-1] == '\r' || (blanksToo && (end[-1] == ' ' || end[-1] == '\t')))) {
        --end;
    }
    return end;
}

bool startsWith(const char *begin, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    return size_t(end - begin) >= n && std::memcmp(begin, word, n) == 0;
}

/**
 * Decodes the first block: empty lines and one "begin mode name" line before it are skipped;
 * it ends at the "end" line, at a line of length 0, or at an empty line. A line gives the bytes
 * its length character claims, or as many as its characters hold when it is cut short.
 */
class UUDecoder : public Decoder
{
public:
    explicit UUDecoder(Codec::NewlineType newline)
        : Decoder(newline)
    { }

    bool decode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        while (scursor != send) {
            if (mState == State::Done) {
                scursor = send;
                break;
            }
            const char *const eol = static_cast<const char *>(std::memchr(scursor, '\n', size_t(send - scursor)));
            if (!eol) {
                mPartialLine.append(scursor, int(send - scursor));
                scursor = send;
                break;
            }
            bool written;
            if (mPartialLine.isEmpty()) {
                written = decodeLine(scursor, eol, dcursor, dend);
            } else {
                mPartialLine.append(scursor, int(eol - scursor));
                written = decodeLine(
                    mPartialLine.constData(), mPartialLine.constData() + mPartialLine.size(), dcursor, dend);
                mPartialLine.clear();
            }
            // The cursor passes the line before the result is looked at, since its bytes have
            // already gone to mPending; stopping at the old position would decode it twice.
            scursor = eol + 1;
            if (!written) {
                return false;
            }
        }
        return true;
    }

    bool finish(char *&dcursor, const char *const dend) override
    {
        if (!mPartialLine.isEmpty()) {
            // A last line without a line feed is still held here. It is taken out of the member
            // first, so calling finish() again after a false return only flushes.
            const QByteArray line = mPartialLine;
            mPartialLine.clear();
            if (mState != State::Done && !decodeLine(line.constData(), line.constData() + line.size(), dcursor, dend)) {
                return false;
            }
        }
        return mPending.flush(dcursor, dend);
    }

private:
    enum class State { BeforeBlock, InBlock, Done };

    bool decodeLine(const char *begin, const char *end, char *&dcursor, const char *const dend)
    {
        end = trimEnd(begin, end, false);
        if (mState == State::BeforeBlock) {
            if (begin == end) {
                return true;
            }
            // Set before the test, so only the first non-empty line can be a "begin" line. If it
            // is not one, it falls through and is decoded as data.
            mState = State::InBlock;
            if (startsWith(begin, end, "begin ")) {
                return true;
            }
        }
        // "end" has to be recognised before decoding: 'e' would pass as a length of (101 - 32) &
        // 63 = 5, and the two characters after it would yield a stray byte.
        if (begin == end || uuValue(*begin) == 0 || isEndLine(begin, end)) {
            mState = State::Done;
            return true;
        }
        char out[63];
        const int n = decodeData(uuValue(*begin), begin + 1, end, out);
        return mPending.write(out, n, dcursor, dend);
    }

    static bool isEndLine(const char *begin, const char *end)
    {
        end = trimEnd(begin, end, true);
        return end - begin == 3 && std::memcmp(begin, "end", 3) == 0;
    }

    static int decodeData(int claimed, const char *data, const char *end, char *out)
    {
        // Two characters are enough for one byte, three for two and four for three, so rounding
        // down keeps the reads below before end: with 45 claimed and 58 characters left, n is 43.
        const int n = int(qMin<qsizetype>(claimed, (end - data) * 3 / 4));
        for (int i = 0; i < n; ++i) {
            const char *group = data + 4 * (i / 3);
            switch (i % 3) {
            case 0:
                // For "#0V%T" the values 16, 54, 5 and 52 give 16 << 2 | 54 >> 4 = 67, 'C', then
                // 'a' and 't'. The casts below drop the bits above the eighth.
                out[i] = static_cast<char>(uuValue(group[0]) << 2 | uuValue(group[1]) >> 4);
                break;
            case 1:
                out[i] = static_cast<char>(uuValue(group[1]) << 4 | uuValue(group[2]) >> 2);
                break;
            default:
                out[i] = static_cast<char>(uuValue(group[2]) << 6 | uuValue(group[3]));
                break;
            }
        }
        return n;
    }

    State mState = State::BeforeBlock;
    QByteArray mPartialLine;
    PendingOutput mPending;
};

/** Lines of 45 bytes, then a line of length 0 and "end". No "begin" line: that needs a name. */
class UUEncoder : public Encoder
{
public:
    explicit UUEncoder(Codec::NewlineType newline)
        : Encoder(newline)
    { }

    bool encode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) override
    {
        if (!mPending.flush(dcursor, dend)) {
            return false;
        }
        while (scursor != send) {
            const int take = int(qMin<qsizetype>(kBytesPerLine - mHeld, send - scursor));
            std::memcpy(mLine + mHeld, scursor, size_t(take));
            mHeld += take;
            scursor += take;
            if (mHeld == kBytesPerLine && !writeLine(dcursor, dend)) {
                return false;
            }
        }
        return true;
    }

    bool finish(char *&dcursor, const char *const dend) override
    {
        if (mHeld != 0 && !writeLine(dcursor, dend)) {
            return false;
        }
        // The flag lets the closing lines go out once, however often finish() is called. Empty
        // input gives just these two lines.
        if (!mFinished) {
            mFinished = true;
            const QByteArray tail = QByteArray("`") + newlineBytes(mNewline) + "end" + newlineBytes(mNewline);
            return mPending.write(tail.constData(), tail.size(), dcursor, dend);
        }
        return mPending.flush(dcursor, dend);
    }

private:
    bool writeLine(char *&dcursor, const char *const dend)
    {
        char out[1 + 60 + 2];
        int n = 0;
        out[n++] = uuChar(unsigned(mHeld));
        for (int i = 0; i < mHeld; i += 3) {
            const unsigned b0 = static_cast<unsigned char>(mLine[i]);
            // Bytes past the end count as 0 so that the last group still has four characters; the
            // length character tells how many bytes are real. A single 'A' (65) becomes "!00``".
            const unsigned b1 = i + 1 < mHeld ? static_cast<unsigned char>(mLine[i + 1]) : 0;
            const unsigned b2 = i + 2 < mHeld ? static_cast<unsigned char>(mLine[i + 2]) : 0;
            out[n++] = uuChar(b0 >> 2);
            out[n++] = uuChar((b0 << 4 | b1 >> 4) & 63);
            out[n++] = uuChar((b1 << 2 | b2 >> 6) & 63);
            out[n++] = uuChar(b2 & 63);
        }
        const int nl = newlineLength(mNewline);
        std::memcpy(out + n, newlineBytes(mNewline), size_t(nl));
        mHeld = 0;
        return mPending.write(out, n + nl, dcursor, dend);
    }

    char mLine[kBytesPerLine];
    int mHeld = 0;
    bool mFinished = false;
    PendingOutput mPending;
};

class UUCodec : public Codec
{
public:
    qint64 maxEncodedSizeFor(qint64 insize, NewlineType newline) const override
    {
        // The + 1 covers a partly filled line and is one too many for a multiple of 45: with a
        // one-byte newline, 45 bytes give 2 * 62 + 2 + 4 = 130, where 68 are written.
        const qint64 lines = qMax<qint64>(insize, 0) / kBytesPerLine + 1;
        const int nl = newlineLength(newline);
        return lines * (1 + 60 + nl) + (1 + nl) + (3 + nl);
    }
    // A line gives at most three bytes per four of its characters.
    qint64 maxDecodedSizeFor(qint64 insize, NewlineType) const override { return qMax<qint64>(insize, 0) * 3 / 4; }
    Encoder *makeEncoder(NewlineType newline) const override { return new UUEncoder(newline); }
    Decoder *makeDecoder(NewlineType newline) const override { return new UUDecoder(newline); }
    const char *name() const override { return "x-uuencode"; }
};

} // namespace

Codec *uuencodeCodec()
{
    static UUCodec codec;
    return &codec;
}

QByteArray uudecode(const QByteArray &in) { return uuencodeCodec()->decode(in); }

// The result is complete before out is assigned, so both arguments may be the same array.
void uudecode(const QByteArray &in, QByteArray &out) { out = uudecode(in); }

} // namespace Tarsk
