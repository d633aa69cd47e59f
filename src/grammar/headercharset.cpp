// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/headercharset.h"

#include "util/codeclookup.h"

#include <QTextCodec>

#include <cstring>

namespace Velmo {

namespace {

constexpr int utf8Mib = 106;

// charset = token; token = 1*<Any CHAR except SPACE, CTLs, and especials>   (RFC 2047 2)
// The same characters make an RFC 2231 charset (attribute-char less '*', '\'' and '%').
bool isCharsetToken(const QByteArray &name)
{
    if (name.isEmpty()) {
        return false;
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F || std::strchr("()<>@,;:\"/[]?.=*'%\\", c)) {
            return false;
        }
    }
    return true;
}

QByteArray convertAll(QTextCodec *codec, QStringView text, int *invalid = nullptr)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(text.data(), int(text.size()), &state);
    if (invalid) {
        *invalid = state.invalidChars;
    }
    return bytes;
}

// Headers name the same few charsets over and over; the last answer is kept per thread.
bool writesAsciiAsAscii(QTextCodec *codec)
{
    static const QString printableAscii = [] {
        QString s;
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            s += QChar(c);
        }
        return s;
    }();
    thread_local QTextCodec *lastCodec = nullptr;
    thread_local bool lastAnswer = false;
    if (codec != lastCodec) {
        lastAnswer = codec->mibEnum() == utf8Mib || convertAll(codec, printableAscii) == printableAscii.toLatin1();
        lastCodec = codec;
    }
    return lastAnswer;
}

bool isIso2022(QTextCodec *codec) { return codec->name().startsWith("ISO-2022"); }

// Text holding ESC, SO or SI would switch an ISO 2022 reader's state.
bool holdsIso2022Controls(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() == 0x1B || c.unicode() == 0x0E || c.unicode() == 0x0F) {
            return true;
        }
    }
    return false;
}

// ISO 2022 charsets switch character sets with escape sequences; Qt's encoder leaves the last
// one in force at the end. Text that does not end in ASCII gets ESC ( B, which RFC 1468 asks for
// at the end of every line and RFC 2047 5 at the end of every encoded word.
void returnToAscii(QByteArray &bytes)
{
    const int escape = bytes.lastIndexOf('\x1b');
    if (escape >= 0 && bytes.mid(escape, 3) != "\x1b(B") {
        bytes += "\x1b(B";
    }
}

} // namespace

HeaderCharset utf8HeaderCharset()
{
    // Qt's codecs live as long as the program; finding one takes a global lock.
    static QTextCodec *const utf8 = QTextCodec::codecForMib(utf8Mib);
    return {utf8, QByteArrayLiteral("utf-8")};
}

HeaderCharset headerCharsetFor(QStringView text, const QByteArray &charset)
{
    QTextCodec *codec = charset.isEmpty() ? nullptr : codecForCharset(charset);
    if (!codec || !writesAsciiAsAscii(codec)) {
        return utf8HeaderCharset();
    }
    if (codec->mibEnum() == utf8Mib) {
        // UTF-8 holds every character.
        return {codec, isCharsetToken(charset) ? charset : QByteArrayLiteral("utf-8")};
    }
    int invalid = 0;
    convertAll(codec, text, &invalid);
    if (invalid > 0 || (isIso2022(codec) && holdsIso2022Controls(text))) {
        return utf8HeaderCharset();
    }
    // Codec lookup ignores punctuation and white space, so "utf-8\r\n" finds a codec; such a name
    // must not reach the header line, the codec's own does.
    return {codec, isCharsetToken(charset) ? charset : codec->name()};
}

int EncodedLength::of(int byteCount, int escapedCount) const
{
    return literal ? byteCount + 2 * escapedCount : 4 * ((byteCount + 2) / 3);
}

int EncodedLength::escapedIn(const char *bytes, int size) const
{
    int escaped = 0;
    for (int i = 0; literal && i < size; ++i) {
        escaped += (*literal)[uchar(bytes[i])] ? 0 : 1;
    }
    return escaped;
}

PieceConverter::PieceConverter(QStringView text, const HeaderCharset &charset)
    : mText(text)
    , mCharset(charset)
    , mLayout(Layout::Other)
{
    if (charset.codec->mibEnum() == utf8Mib) {
        mLayout = Layout::Utf8;
        mBytes = text.toUtf8();
        return;
    }
    mBytes = convertAll(charset.codec, text);
    int characters = 0;
    for (int pos = 0; pos < text.size(); pos += characterSize(pos)) {
        ++characters;
    }
    if (mBytes.size() == characters) {
        mLayout = Layout::OneBytePerCharacter;
    } else {
        mBytes.clear();
    }
}

// A surrogate pair is one character; a lone surrogate converts on its own, as a replacement.
int PieceConverter::characterSize(int pos) const
{
    return pos + 1 < mText.size() && mText.at(pos).isHighSurrogate() && mText.at(pos + 1).isLowSurrogate() ? 2 : 1;
}

QByteArray PieceConverter::convert(int from, int to) const
{
    QByteArray bytes = convertAll(mCharset.codec, mText.mid(from, to - from));
    if (isIso2022(mCharset.codec)) {
        returnToAscii(bytes);
    }
    return bytes;
}

QByteArray PieceConverter::next(int maxLength, const EncodedLength &length)
{
    return mLayout == Layout::Other ? nextConverted(maxLength, length) : nextSlice(maxLength, length);
}

// The text converted once: a piece is a run of its bytes, character by character.
QByteArray PieceConverter::nextSlice(int maxLength, const EncodedLength &length)
{
    const int byteStart = mBytePos;
    int escapedCount = 0;
    // The last end of the piece at which base64 needs no padding.
    int wholeGroupsPos = -1;
    int wholeGroupsBytePos = -1;
    while (mPos < mText.size()) {
        int byteSize = 1;
        if (mLayout == Layout::Utf8) {
            while (mBytePos + byteSize < mBytes.size() && (uchar(mBytes.at(mBytePos + byteSize)) & 0xC0) == 0x80) {
                ++byteSize;
            }
        }
        const int escaped = length.escapedIn(mBytes.constData() + mBytePos, byteSize);
        if (mBytePos > byteStart && length.of(mBytePos - byteStart + byteSize, escapedCount + escaped) > maxLength) {
            if (wholeGroupsPos >= 0) {
                mPos = wholeGroupsPos;
                mBytePos = wholeGroupsBytePos;
            }
            break;
        }
        escapedCount += escaped;
        mBytePos += byteSize;
        mPos += characterSize(mPos);
        if (!length.literal && (mBytePos - byteStart) % 3 == 0) {
            wholeGroupsPos = mPos;
            wholeGroupsBytePos = mBytePos;
        }
    }
    return mBytes.mid(byteStart, mBytePos - byteStart);
}

// Multi-byte and stateful charsets: the piece is converted whole, so the longest one that fits is
// searched for, doubling and then halving its number of characters. Each conversion is of a
// piece that fits a line or is twice that, so the search costs a small factor over converting
// the text once.
QByteArray PieceConverter::nextConverted(int maxLength, const EncodedLength &length)
{
    // ends[k] is the text position behind k + 1 characters.
    QVector<int> ends;
    const auto endOf = [&](int characters) {
        while (ends.size() < characters && (ends.isEmpty() ? mPos : ends.last()) < mText.size()) {
            const int from = ends.isEmpty() ? mPos : ends.last();
            ends.append(from + characterSize(from));
        }
        return ends.at(qMin(characters, int(ends.size())) - 1);
    };
    const auto fits = [&](int characters) {
        const QByteArray bytes = convert(mPos, endOf(characters));
        return length.of(bytes.size(), length.escapedIn(bytes.constData(), bytes.size())) <= maxLength;
    };
    int good = 1;
    int bad = 2;
    while (endOf(good) < mText.size() && fits(bad)) {
        good = bad;
        bad *= 2;
    }
    while (bad - good > 1 && endOf(good) < mText.size()) {
        const int middle = good + (bad - good) / 2;
        if (fits(middle)) {
            good = middle;
        } else {
            bad = middle;
        }
    }
    QByteArray piece = convert(mPos, endOf(good));
    // Short of the end, a character or two less may spare base64 its padding.
    if (!length.literal && endOf(good) < mText.size() && piece.size() % 3 != 0) {
        for (int fewer = good - 1; fewer >= qMax(1, good - 2); --fewer) {
            const QByteArray shorter = convert(mPos, endOf(fewer));
            if (shorter.size() % 3 == 0) {
                piece = shorter;
                good = fewer;
                break;
            }
        }
    }
    mPos = endOf(good);
    return piece;
}

} // namespace Velmo
