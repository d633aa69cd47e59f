// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/encoders.h"

#include "grammar/headercharset.h"
#include "util/addressspecials.h"

#include <velmo/util.h>

#include <array>
#include <cstring>

namespace Velmo {

namespace {

// The longest encoded word RFC 2047 2 allows, and the longest line that holds one.
constexpr int longestEncodedWord = 75;
constexpr int longestEncodedLine = 76;
// A charset name longer than this would leave too little room in an encoded word.
constexpr int longestCharsetName = 40;
// Two groups of base64, enough for any one character; with less room left on the first line the
// first word goes to a line of its own.
constexpr int shortestUsefulRoom = 8;

// Printable ASCII other than the blank that separates words: what may stand in a raw word.
constexpr bool isRawWordChar(char16_t c) { return c > 0x20 && c < 0x7F; }

bool needsEncoding(QStringView word, bool addressHeader)
{
    if (word.size() > longestRawWord) {
        return true;
    }
    QChar previous;
    for (const QChar ch : word) {
        const char16_t c = ch.unicode();
        if (!isRawWordChar(c) || (addressHeader && isAddressSpecial(c)) || (previous == QLatin1Char('=') && c == '?')) {
            return true;
        }
        previous = ch;
    }
    return false;
}

// The Q encoding of RFC 2047 4.2, restricted to the safe set of rule (3) for phrases
// (5 (3)): only letters and digits stay, SP is written as "_".
constexpr std::array<bool, 256> makeQLiteral()
{
    std::array<bool, 256> table {};
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = true;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = true;
        table[c + 'a' - 'A'] = true;
    }
    table[' '] = true;
    return table;
}
constexpr std::array<bool, 256> qLiteral = makeQLiteral();

// Writes the Q encoding of @p bytes at @p to, which has room for it.
char *writeQEncoded(char *to, const QByteArray &bytes)
{
    constexpr const char hexDigits[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            *to++ = '_';
        } else if (qLiteral[c]) {
            *to++ = ch;
        } else {
            *to++ = '=';
            *to++ = hexDigits[c >> 4];
            *to++ = hexDigits[c & 0x0F];
        }
    }
    return to;
}

// encoded-word = "=?" charset "?" encoding "?" encoded-text "?="   (RFC 2047 2)
// @p column is where the first word would begin on its line. False, with @p out cut short, when
// @p out would grow beyond @p limit bytes.
bool appendEncodedWords(QByteArray &out, QStringView text, const QByteArray &requestedCharset, int column, qint64 limit)
{
    HeaderCharset charset = headerCharsetFor(text, requestedCharset);
    if (charset.name.size() > longestCharsetName) {
        charset = utf8HeaderCharset();
    }
    const bool useQ = charset.name.contains("8859-");
    // "=?" charset "?" encoding "?", the same in front of every word.
    char intro[longestCharsetName + 5];
    const int introSize = charset.name.size() + 5;
    intro[0] = '=';
    intro[1] = '?';
    std::memcpy(intro + 2, charset.name.constData(), size_t(charset.name.size()));
    std::memcpy(intro + 2 + charset.name.size(), useQ ? "?Q?" : "?B?", 3);
    const int room = longestEncodedWord - introSize - 2;
    // Where the rest of the first line leaves too little room, the fold comes in front of the
    // first word, which then has a line of its own.
    int firstRoom = qMin(room, longestEncodedLine - column - introSize - 2);
    if (firstRoom < shortestUsefulRoom) {
        firstRoom = room;
    }
    const EncodedLength length {useQ ? &qLiteral : nullptr};
    PieceConverter pieces(text, charset);
    for (bool first = true; !pieces.atEnd(); first = false) {
        const QByteArray piece = pieces.next(first ? firstRoom : room, length);
        const int encodedLength = length.of(piece.size(), length.escapedIn(piece.constData(), piece.size()));
        // The word, behind the blank that separates it from the one in front.
        const int wordStart = out.size();
        const int wordLength = (first ? 0 : 1) + introSize + encodedLength + 2;
        if (qint64(wordStart) + wordLength > limit) {
            return false;
        }
        out.resize(wordStart + wordLength);
        char *to = out.data() + wordStart;
        if (!first) {
            *to++ = ' ';
        }
        std::memcpy(to, intro, size_t(introSize));
        to += introSize;
        if (useQ) {
            to = writeQEncoded(to, piece);
        } else {
            const QByteArray base64 = piece.toBase64();
            std::memcpy(to, base64.constData(), size_t(base64.size()));
            to += base64.size();
        }
        *to++ = '?';
        *to = '=';
    }
    return true;
}

// The stretch of the text from the first word that needs encoding to the end of the last; start
// is -1 when no word does. Words are the runs between blanks.
struct Span
{
    int start = -1;
    int end = -1;
};

Span encodedSpan(QStringView text, bool addressHeader)
{
    Span span;
    for (int wordStart = 0; wordStart < text.size();) {
        int wordEnd = int(text.indexOf(QLatin1Char(' '), wordStart));
        if (wordEnd < 0) {
            wordEnd = int(text.size());
        }
        if (wordEnd > wordStart && needsEncoding(text.mid(wordStart, wordEnd - wordStart), addressHeader)) {
            if (span.start < 0) {
                span.start = wordStart;
            }
            span.end = wordEnd;
        }
        wordStart = wordEnd + 1;
    }
    return span;
}

QString withoutLineBreaks(QString s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n'))) {
        return s;
    }
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Appends the @p size characters at @p text, printable ASCII and blanks, to @p out.
void appendAscii(QByteArray &out, const QChar *text, int size)
{
    const int at = out.size();
    out.resize(at + size);
    char *to = out.data() + at;
    for (int i = 0; i < size; ++i) {
        to[i] = char(text[i].unicode());
    }
}

// encodeWordsInText() of @p text, whose encodedSpan() is @p span.
QByteArray encodeSpan(const QString &text, const Span &span, const QByteArray &charset, int column, qint64 limit)
{
    if (span.start < 0) {
        return text.toLatin1();
    }
    QByteArray result;
    // Most text takes two bytes a character or less; a reservation beyond the limit would fail.
    result.reserve(int(qMin(qint64(text.size()) * 2 + 16, limit)));
    // The words around the span need no encoding: printable ASCII, one blank apart.
    appendAscii(result, text.constData(), span.start);
    const int tailSize = text.size() - span.end;
    if (!appendEncodedWords(result, QStringView(text).mid(span.start, span.end - span.start), charset,
            column + span.start, limit - tailSize)) {
        warnTooLarge("encodeWordsInText", limit);
        return QByteArray();
    }
    appendAscii(result, text.constData() + span.end, tailSize);
    return result;
}

} // namespace

// RFC 2047 5 (1) lets an encoded word replace any run of words in text, and so one run of them
// spans from the first word that needs encoding to the last; the words between them go along.
QByteArray encodeWordsInText(
    const QString &text, const QByteArray &charset, bool addressHeader, int column, qint64 limit)
{
    return encodeSpan(text, encodedSpan(text, addressHeader), charset, column, limit);
}

// display-name = phrase; phrase = 1*word; word = atom / quoted-string   (RFC 5322 3.2.5, 3.4)
QByteArray encodePhrase(const QString &phrase, const QByteArray &charset, int column)
{
    const QString name = withoutLineBreaks(phrase);
    // Printable ASCII that does not look like an encoded word goes out as it is, quoted where
    // it holds specials.
    if (encodedSpan(name, false).start >= 0) {
        return encodeSpan(name, encodedSpan(name, true), charset, column, maxByteArraySize);
    }
    // Atoms lose blanks at the ends and in runs; a quoted string keeps them.
    const bool keepBlanks
        = name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')) || name.contains(QLatin1String("  "));
    QByteArray rv = name.toLatin1();
    addQuotes(rv, keepBlanks);
    return rv;
}

} // namespace Velmo
