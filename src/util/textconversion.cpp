// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/textconversion.h"

#include "util/utf8text.h"

#include <QTextCodec>

#include <memory>

namespace Velmo {

namespace {

// No codec of Qt gives more than eight characters per byte or bytes per character, so inputs up
// to an eighth of the limit are converted in one call, as Qt is fastest at. Larger ones go in
// pieces of this size, each piece's result counted before it is kept.
constexpr int pieceSize = 1 << 20;
constexpr qint64 expansion = 8;

} // namespace

bool isQtUtf8(const QTextCodec *codec)
{
    static const QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    return codec == utf8;
}

QString toUnicode(QTextCodec *codec, const char *data, int size)
{
    return isQtUtf8(codec) ? utf8ToUnicode(data, size) : codec->toUnicode(data, size);
}

QString toUnicodeWithin(QTextCodec *codec, const QByteArray &bytes, const char *what, qint64 limit)
{
    // UTF-8 gives at most one character per byte.
    if (isQtUtf8(codec) && bytes.size() < limit) {
        return utf8ToUnicode(bytes.constData(), bytes.size());
    }
    if (bytes.size() <= limit / expansion) {
        return codec->toUnicode(bytes);
    }
    // The decoder keeps a character split between two pieces until the second one.
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    QString text;
    for (int at = 0; at < bytes.size(); at += pieceSize) {
        const QString piece = decoder->toUnicode(bytes.constData() + at, qMin(pieceSize, bytes.size() - at));
        if (!fitsWithin(qint64(text.size()) + piece.size() + 1, limit, what)) {
            return QString();
        }
        text += piece;
    }
    // A character cut off by the end of the data, which a single call would also have replaced.
    if (decoder->needsMoreData()) {
        text += QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QByteArray fromUnicodeWithin(QTextCodec *codec, const QString &text, const char *what, qint64 limit)
{
    if (text.size() <= limit / expansion) {
        return codec->fromUnicode(text);
    }
    // Without a byte order mark, as a single call writes none into UTF-8.
    std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder(QTextCodec::IgnoreHeader));
    QByteArray bytes;
    for (int at = 0; at < text.size(); at += pieceSize) {
        const QByteArray piece = encoder->fromUnicode(text.constData() + at, qMin(pieceSize, text.size() - at));
        if (!fitsWithin(qint64(bytes.size()) + piece.size(), limit, what)) {
            return QByteArray();
        }
        bytes += piece;
    }
    return bytes;
}

} // namespace Velmo
