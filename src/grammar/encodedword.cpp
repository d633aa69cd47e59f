// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading one RFC 2047 encoded word, with the language suffix of RFC 2231 section 5.

#include "codec/tarsk.h"
#include "grammar/lexical_p.h"
#include "grammar/warnings.h"
#include "headers/charsetcache.h"
#include "util/codeclookup.h"
#include "util/textconversion.h"

#include <velmo/headerparsing.h>

#include <QTextCodec>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>

namespace Velmo {
namespace HeaderParsing {
namespace Detail {

namespace {

void warnPrematureEnd() { VELMO_TOKENIZER_WARNING(QStringLiteral("Premature end of EncodedWord")); }

// The first '?' in [from, send), or null.
const char *findQuestionMark(const char *from, const char *send)
{
    return static_cast<const char *>(std::memchr(from, '?', static_cast<size_t>(send - from)));
}

// The text codec for the charset @p wanted and the charset name that reports it.
QTextCodec *resolveCharset(const QByteArray &wanted, QByteArray &usedCS)
{
    QTextCodec *codec = wanted.isEmpty() ? nullptr : codecForCharset(wanted);
    if (codec) {
        usedCS = internCharsetName(wanted);
        return codec;
    }
    // Unknown charsets are no error: the text is read as Latin-1, and the caller is told so.
    usedCS = internCharsetName(QByteArrayLiteral("ISO-8859-1"));
    return codecForCharset(QByteArrayLiteral("iso-8859-1"));
}

// The charset that a word names, where it lies in the input.
struct CharsetName
{
    const char *data;
    int size;
};

// The charset of the last word on this thread that was read in its own charset, and what it
// resolved to. The words of a head are written in one or two charsets, so most words find theirs
// here, without a copy of its name or a lookup; the answer for a name never changes.
struct RecentWordCharset
{
    QByteArray name;
    QTextCodec *codec = nullptr;
    QByteArray used;
};

// The text codec for the word and the charset name that reports it.
QTextCodec *textCodecFor(CharsetName charset, const QByteArray &defaultCS, bool forceCS, QByteArray &usedCS)
{
    if (forceCS || charset.size == 0) {
        return resolveCharset(defaultCS, usedCS);
    }
    thread_local RecentWordCharset recent;
    if (recent.name.size() != charset.size
        || std::memcmp(recent.name.constData(), charset.data, static_cast<size_t>(charset.size)) != 0) {
        recent.name = QByteArray(charset.data, charset.size);
        recent.codec = resolveCharset(recent.name, recent.used);
    }
    usedCS = recent.used;
    return recent.codec;
}

// The codec of the encoding letter of a word, "B" or "Q" in either case (RFC 2047 4), or null. The
// codec layer knows other names ("base64", "x-uuencode"), but a word naming one of them is no
// encoded word.
const Tarsk::Codec *wordCodec(const char *encoding, const char *encodingEnd)
{
    static const Tarsk::Codec *const b = Tarsk::Codec::codecForName("b");
    static const Tarsk::Codec *const q = Tarsk::Codec::codecForName("q");
    if (encodingEnd - encoding != 1) {
        return nullptr;
    }
    switch (*encoding) {
    case 'b':
    case 'B':
        return b;
    case 'q':
    case 'Q':
        return q;
    default:
        return nullptr;
    }
}

// The encoded text after the transfer decoding of the word, in the charset of @p textCodec. The
// decoder is finished too, so a truncated escape at the end of the text stays as written instead
// of vanishing. The bytes of a word of ordinary length are decoded on the stack.
QString decodeText(const Tarsk::Codec &codec, QTextCodec &textCodec, const char *text, const char *textEnd)
{
    const qint64 bound = qBound<qint64>(0, codec.maxDecodedSizeFor(textEnd - text), INT_MAX / 2);
    char onStack[256];
    QByteArray onHeap;
    char *buffer = onStack;
    if (bound > qint64(sizeof(onStack))) {
        onHeap.resize(static_cast<int>(bound));
        buffer = onHeap.data();
    }
    std::unique_ptr<Tarsk::Decoder> decoder(codec.makeDecoder());
    char *out = buffer;
    const char *const outEnd = out + bound;
    if (!decoder->decode(text, textEnd, out, outEnd) || !decoder->finish(out, outEnd)) {
        VELMO_TOKENIZER_WARNING(QLatin1String(codec.name()) + QLatin1String("codec lies about its maxDecodedSizeFor(")
            + QString::number(textEnd - text) + QLatin1String(")\nresult may be truncated"));
    }
    return toUnicode(&textCodec, buffer, static_cast<int>(out - buffer));
}

} // namespace

// The first "?=" whose '?' stands at or behind the text start. A search stops where an earlier
// one began, since from there on the answer is known. Reads go forward, so the stretch to look at
// is nearly always the last one, and a new one goes at the end.
const char *ScanMemo::findEncodedWordCloser(const char *textStart, const char *send)
{
    std::vector<CloserStretch> &stretches = mCloserStretches;
    auto next = stretches.end();
    if (!stretches.empty() && textStart < stretches.back().from) {
        next = std::upper_bound(stretches.begin(), stretches.end(), textStart,
            [](const char *pos, const CloserStretch &stretch) { return pos < stretch.from; });
    }
    if (next != stretches.begin()) {
        const CloserStretch &previous = *std::prev(next);
        if (!previous.closer || textStart <= previous.closer) {
            return previous.closer;
        }
    }
    const char *const limit = next != stretches.end() ? next->from : send;
    const char *closer = nullptr;
    for (const char *q = findQuestionMark(textStart, limit); q; q = findQuestionMark(q + 1, limit)) {
        if (q + 1 == send) {
            break;
        }
        if (q[1] == '=') {
            closer = q;
            break;
        }
        VELMO_TOKENIZER_WARNING(QStringLiteral("Stray '?' in q-encoded word, ignoring this."));
    }
    if (!closer && limit != send) {
        // The search ran into the next stretch, which now begins here.
        next->from = textStart;
        return next->closer;
    }
    stretches.insert(next, {textStart, closer});
    return closer;
}

// encoded-word = "=?" charset "?" encoding "?" encoded-text "?="          (RFC 2047 2)
// charset may carry a language: charset "*" language                  (RFC 2231 5)
bool readEncodedWord(const char *&scursor, const char *const send, QString &result, QByteArray &language,
    QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS, ScanMemo &memo)
{
    if (scursor == send || *scursor != '?') {
        return false;
    }
    const char *const charsetStart = ++scursor;
    const char *const charsetEnd = findQuestionMark(charsetStart, send);
    if (!charsetEnd) {
        scursor = send;
        warnPrematureEnd();
        return false;
    }
    const char *star = static_cast<const char *>(std::memchr(charsetStart, '*', charsetEnd - charsetStart));
    const CharsetName charset {charsetStart, static_cast<int>((star ? star : charsetEnd) - charsetStart)};

    const char *const encodingStart = charsetEnd + 1;
    const char *const encodingEnd = findQuestionMark(encodingStart, send);
    if (!encodingEnd) {
        scursor = send;
        warnPrematureEnd();
        return false;
    }

    const char *const textStart = encodingEnd + 1;
    const char *const textEnd = memo.findEncodedWordCloser(textStart, send);
    if (!textEnd) {
        scursor = send;
        warnPrematureEnd();
        return false;
    }
    scursor = textEnd + 2;

    const Tarsk::Codec *codec = wordCodec(encodingStart, encodingEnd);
    if (!codec) {
        VELMO_TOKENIZER_WARNING(QLatin1String("unknown Encoding: \"")
            + QString::fromLatin1(encodingStart, static_cast<int>(encodingEnd - encodingStart)) + QLatin1Char('"'));
        return false;
    }
    QTextCodec *textCodec = textCodecFor(charset, defaultCS, forceCS, usedCS);
    if (!textCodec) {
        VELMO_TOKENIZER_WARNING(
            QLatin1String("unknown Charset: \"") + QString::fromLatin1(charset.data, charset.size) + QLatin1Char('"'));
        return false;
    }
    result = decodeText(*codec, *textCodec, textStart, textEnd);
    language = star ? QByteArray(star + 1, static_cast<int>(charsetEnd - star - 1)) : QByteArray();
    return true;
}

} // namespace Detail

bool parseEncodedWord(const char *&scursor, const char *const send, QString &result, QByteArray &language,
    QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS)
{
    Detail::MemoScope scope(scursor, send);
    return Detail::readEncodedWord(scursor, send, result, language, usedCS, defaultCS, forceCS, scope.memo());
}

} // namespace HeaderParsing
} // namespace Velmo
