// SPDX-License-Identifier: LGPL-2.1-or-later
// Decoding of header text in which RFC 2047 encoded words may stand.
#include "codec/codec_p.h"
#include "util/codeclookup.h"
#include "util/textconversion.h"
#include "util/undeclaredcharset.h"

#include <QTextCodec>

#include <algorithm>

namespace Tarsk {

namespace {

constexpr char kFallbackCharset[] = "ISO-8859-1";

inline bool isLinearWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// charset and encoding are tokens (RFC 2047 2), which hold neither white space nor controls.
inline bool endsToken(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

bool isAllLinearWhiteSpace(const char *begin, const char *end) { return std::all_of(begin, end, isLinearWhiteSpace); }

QTextCodec *textCodecFor(const QByteArray &charset)
{
    return charset.isEmpty() ? nullptr : Velmo::codecForCharset(charset);
}

QTextCodec *fallbackTextCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName(kFallbackCharset);
    return codec;
}

bool isClosingDelimiter(const char *p, const char *end) { return *p == '?' && p + 1 != end && p[1] == '='; }

bool isLinearWhiteSpaceAt(const char *p, const char *) { return isLinearWhiteSpace(*p); }

/**
 * The first position at or behind a cursor where a condition holds. The answer is remembered,
 * so that the forward scans of all the words tried in one text take linear time together
 * however many of them fail.
 */
template<bool (*Condition)(const char *p, const char *end)>
class NextMatch
{
public:
    explicit NextMatch(const char *end)
        : mEnd(end)
    { }

    const char *from(const char *p)
    {
        if (!mFound || p < mSearchedFrom || p > mFound) {
            mSearchedFrom = p;
            while (p != mEnd && !Condition(p, mEnd)) {
                ++p;
            }
            mFound = p;
        }
        return mFound;
    }

private:
    const char *const mEnd;
    const char *mSearchedFrom = nullptr;
    const char *mFound = nullptr;
};

const char *findWordStart(const char *p, const char *end)
{
    while ((p = static_cast<const char *>(std::memchr(p, '=', size_t(end - p)))) != nullptr) {
        if (p + 1 != end && p[1] == '?') {
            return p;
        }
        ++p;
    }
    return end;
}

// encoded-word = "=?" charset "?" encoding "?" encoded-text "?="      (RFC 2047 2)
// The charset may carry a language: charset "*" language              (RFC 2231 5)
struct EncodedWord
{
    QByteArray charset; // without the language
    Codec *encoding = nullptr;
    const char *textBegin = nullptr;
    const char *textEnd = nullptr;
    const char *end = nullptr; // behind the closing "?="
};

class EncodedWordScanner
{
public:
    explicit EncodedWordScanner(const char *end)
        : mEnd(end)
        , mClosingDelimiter(end)
        , mWhiteSpace(end)
    { }

    /** Reads the encoded word that begins with the "=?" at @p p; false when it is malformed. */
    bool parse(const char *p, EncodedWord &word)
    {
        const char *const charsetBegin = p + 2;
        const char *q = charsetBegin;
        while (q != mEnd && *q != '?' && !endsToken(*q)) {
            ++q;
        }
        if (q == mEnd || *q != '?') {
            return false;
        }
        const char *const charsetEnd = q++;
        // RFC 2047 4: the encoding is "B" or "Q", in either case; only those have one letter.
        if (mEnd - q < 2 || q[1] != '?') {
            return false;
        }
        const char letter[2] = {*q, '\0'};
        word.encoding = Codec::codecForName(letter);
        if (!word.encoding) {
            return false;
        }
        // encoded-text holds no white space (RFC 2047 2), so a word that was cut short ends at
        // the next blank instead of swallowing the words behind it.
        word.textBegin = q + 2;
        const char *const close = mClosingDelimiter.from(word.textBegin);
        if (close == mEnd || mWhiteSpace.from(word.textBegin) < close) {
            return false;
        }
        word.textEnd = close;
        word.end = close + 2;
        const void *const star = std::memchr(charsetBegin, '*', size_t(charsetEnd - charsetBegin));
        const char *const nameEnd = star ? static_cast<const char *>(star) : charsetEnd;
        word.charset = QByteArray(charsetBegin, int(nameEnd - charsetBegin));
        return true;
    }

private:
    const char *const mEnd;
    NextMatch<isClosingDelimiter> mClosingDelimiter;
    NextMatch<isLinearWhiteSpaceAt> mWhiteSpace;
};

/**
 * Collects the decoded text. The bytes of consecutive words in one charset are converted
 * together, so that a character split between two words (which RFC 2047 5 forbids, but which
 * mailers write) comes out whole. Words in an ISO 2022 charset are converted one by one: each
 * ends in ASCII (RFC 1468), and Qt's decoder reads the "ESC ( B" of one word followed by the
 * "ESC $ B" of the next as a broken character.
 */
class DecodedText
{
public:
    void appendText(const char *begin, const char *end, QTextCodec *codec)
    {
        flushWords();
        mText += Velmo::toUnicode(codec, begin, int(end - begin));
    }

    void appendWord(const QByteArray &bytes, QTextCodec *codec)
    {
        if (codec != mWordCodec || codec->name().startsWith("ISO-2022")) {
            flushWords();
            mWordCodec = codec;
        }
        mWordBytes += bytes;
    }

    QString take()
    {
        flushWords();
        return mText;
    }

private:
    void flushWords()
    {
        if (!mWordBytes.isEmpty()) {
            mText += Velmo::toUnicode(mWordCodec, mWordBytes.constData(), mWordBytes.size());
            mWordBytes.clear();
        }
    }

    QString mText;
    QByteArray mWordBytes;
    QTextCodec *mWordCodec = nullptr;
};

} // namespace

QString decodeRFC2047String(
    const QByteArray &src, QByteArray *usedCS, const QByteArray &defaultCS, CharsetOption option)
{
    // Without a default, the text outside encoded words is read as undeclared 8-bit text is.
    const QByteArray defaultName
        = defaultCS.isEmpty() ? Velmo::undeclaredCharset(src.constData(), src.size()) : defaultCS;
    QTextCodec *defaultCodec = textCodecFor(defaultName);
    if (!defaultCodec) {
        defaultCodec = fallbackTextCodec();
    }
    QByteArray used = defaultName;

    const char *const end = src.constData() + src.size();
    EncodedWordScanner scanner(end);
    DecodedText text;
    const char *literal = src.constData();
    bool afterWord = false;
    for (const char *p = findWordStart(literal, end); p != end; p = findWordStart(p, end)) {
        EncodedWord word;
        if (!scanner.parse(p, word)) {
            p += 2;
            continue;
        }
        // RFC 2047 6.2: white space between adjacent encoded words is not displayed.
        if (literal != p && !(afterWord && isAllLinearWhiteSpace(literal, p))) {
            text.appendText(literal, p, defaultCodec);
        }
        QTextCodec *codec = defaultCodec;
        used = defaultName;
        if (option != ForceDefaultCharset && !word.charset.isEmpty()) {
            codec = textCodecFor(word.charset);
            if (codec) {
                used = word.charset;
            } else {
                codec = fallbackTextCodec();
            }
        }
        const int length = int(word.textEnd - word.textBegin);
        text.appendWord(word.encoding->decode(QByteArray::fromRawData(word.textBegin, length)), codec);
        p = literal = word.end;
        afterWord = true;
    }
    if (literal != end) {
        text.appendText(literal, end, defaultCodec);
    }
    if (usedCS) {
        *usedCS = used;
    }
    return text.take();
}

} // namespace Tarsk
