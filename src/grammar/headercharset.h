// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QStringView>
#include <QVector>

#include <array>

class QTextCodec;

namespace Velmo {

// The charset non-ASCII header text is written in, with the name that goes on the wire.
struct HeaderCharset
{
    QTextCodec *codec;
    QByteArray name;
};

// The charset named by @p charset when Qt knows it, it can hold every character of @p text and it
// writes ASCII as ASCII; UTF-8 otherwise, also when no charset is named. A charset in which ASCII text
// looks different (UTF-7, UTF-16, HZ, EBCDIC) has no place in a head: encoded words and RFC 2231
// values mix its bytes with plain ASCII, and readers take 7-bit bytes for ASCII.
HeaderCharset headerCharsetFor(QStringView text, const QByteArray &charset);

// UTF-8 under the name "utf-8".
HeaderCharset utf8HeaderCharset();

// How long a piece of converted text becomes once written: in base64 (four characters for every
// three bytes), or escaped byte by byte, a byte marked in the table taking one character and any
// other three (Q encoding, RFC 2047 4.2; percent escapes, RFC 2231 4).
struct EncodedLength
{
    // Null for base64.
    const std::array<bool, 256> *literal;

    int of(int byteCount, int escapedCount) const;
    // The number of the @p size bytes at @p bytes that are escaped.
    int escapedIn(const char *bytes, int size) const;
};

// Converts text into pieces that each end between two characters and decode on their own: a
// stateful charset such as ISO-2022-JP ends every piece in its initial state (RFC 2047 5, RFC
// 1468). Encoded words and RFC 2231 sections are written one piece each, so no reader ever sees
// half a character. For base64, a piece that is not the last ends where its bytes fill whole
// groups of three when a character boundary allows: some readers (GMime) join the base64 of
// neighbouring words before decoding and stop at the padding of the first.
class PieceConverter
{
public:
    PieceConverter(QStringView text, const HeaderCharset &charset);

    bool atEnd() const { return mPos >= mText.size(); }
    // The next piece: as many characters as fit into @p maxLength once encoded as @p length
    // says, and at least one.
    QByteArray next(int maxLength, const EncodedLength &length);

private:
    enum class Layout { Utf8, OneBytePerCharacter, Other };

    int characterSize(int pos) const;
    QByteArray convert(int from, int to) const;
    QByteArray nextSlice(int maxLength, const EncodedLength &length);
    QByteArray nextConverted(int maxLength, const EncodedLength &length);

    QStringView mText;
    HeaderCharset mCharset;
    Layout mLayout;
    // For Utf8 and OneBytePerCharacter: the whole text converted once, and the offset in it of
    // the character at mPos.
    QByteArray mBytes;
    int mBytePos = 0;
    int mPos = 0;
};

} // namespace Velmo
