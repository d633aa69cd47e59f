// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/undeclaredcharset.h"

#include "util/charsetdetection_p.h"
#include "util/codeclookup.h"
#include "util/utf8text.h"

#include <QTextCodec>

#include <cstring>

namespace Velmo {

namespace {

// Decodes bytes whose charset nobody states by trying the strictest reading first. Pure ASCII is
// appended directly; other bytes go through undeclaredCharset(), which tests for well-formed UTF-8
// and then turns to detection or the fallback name. The name returned picks the decoder:
// appendUtf8() for UTF-8, a QTextCodec for the rest, Latin-1 when no codec is found.
constexpr char kUtf8[] = "UTF-8";

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first 8-bit byte at or behind @p p, or @p end. Eight bytes at a time: most text is ASCII.
const unsigned char *nextEightBit(const unsigned char *p, const unsigned char *end)
{
    // The mask tests the top bit of eight bytes together, so byte order is irrelevant. A hit
    // leaves p at the start of the word, and the byte loop below finds the exact position.
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof(word));
        if (word & 0x8080808080808080ULL) {
            break;
        }
    }
    while (p != end && *p < 0x80) {
        ++p;
    }
    return p;
}

bool isAscii(const char *data, int size)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(data);
    return nextEightBit(begin, begin + size) == begin + size;
}

// Well-formed UTF-8 (Unicode 3.9, table 3-7): no overlong forms, no surrogates, nothing above
// U+10FFFF. Runs of ASCII are passed in one loop; only the sequences are looked at closely.
bool isUtf8(const unsigned char *p, const unsigned char *end)
{
    for (p = nextEightBit(p, end); p != end; p = nextEightBit(p, end)) {
        const unsigned char lead = *p++;
        int more;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // E0 followed by 80 to 9F would be overlong, and ED followed by A0 to BF would encode
            // a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test must come first: it keeps the reads of this and the later continuation
        // bytes inside the buffer.
        if (end - p < more || *p < low || *p > high) {
            return false;
        }
        // The second byte is already checked, so with more at 1 this only steps past it; with 3 it
        // checks two further bytes.
        for (++p; --more > 0; ++p) {
            if (!isContinuation(*p)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

QByteArray fallbackCharset()
{
    static const QByteArray charset = QByteArrayLiteral("ISO-8859-1");
    return charset;
}

QByteArray undeclaredCharset(const char *data, int size)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(data);
    const auto *const end = begin + size;
    const unsigned char *const first = nextEightBit(begin, end);
    if (first == end) {
        return fallbackCharset();
    }
    if (isUtf8(first, end)) {
        // appendUndeclaredText() compares this name with kUtf8, so the two spellings must stay
        // identical.
        return QByteArrayLiteral("UTF-8");
    }
    const QByteArray guessed = guessUndeclaredCharset(data, size);
    return guessed.isEmpty() ? fallbackCharset() : guessed;
}

QString undeclaredText(const char *data, int size)
{
    QString text;
    appendUndeclaredText(text, data, size);
    return text;
}

void appendUndeclaredText(QString &text, const char *data, int size)
{
    // ASCII reads the same in every charset that may be chosen.
    if (isAscii(data, size)) {
        text.append(QLatin1String(data, size));
        return;
    }
    const QByteArray charset = undeclaredCharset(data, size);
    if (charset == kUtf8) {
        appendUtf8(text, data, size);
    } else if (QTextCodec *const codec = codecForCharset(charset)) {
        text.append(codec->toUnicode(data, size));
    } else {
        // Latin-1 maps each byte to one character, so text survives even when the charset has no
        // codec.
        text.append(QLatin1String(data, size));
    }
}

bool isUndeclaredCharset(const QByteArray &declared)
{
    return declared.isEmpty() || declared.compare("us-ascii", Qt::CaseInsensitive) == 0
        || declared.compare("ascii", Qt::CaseInsensitive) == 0;
}

} // namespace Velmo
