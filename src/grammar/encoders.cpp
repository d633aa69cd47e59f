// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/encoders.h"

#include "util/addressspecials.h"
#include "util/codeclookup.h"

#include <QTextCodec>

#include <array>

namespace Velmo {

namespace {

// especials = "(" / ")" / "<" / ">" / "@" / "," / ";" / ":" / <"> / "/" / "[" / "]" / "?" / "." / "="
// charset = token    ; token = 1*<Any CHAR except SPACE, CTLs, and especials>   (RFC 2047 2)
constexpr bool isCharsetTokenChar(unsigned char c)
{
    constexpr const char especials[] = "()<>@,;:\"/[]?.=";
    if (c <= ' ' || c >= 0x7F) {
        return false;
    }
    for (const char *e = especials; *e; ++e) {
        if (c == static_cast<unsigned char>(*e)) {
            return false;
        }
    }
    return true;
}

bool isCharsetToken(const QByteArray &name)
{
    for (const char c : name) {
        if (!isCharsetTokenChar(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Bytes that may not stand literally in header text: 8-bit bytes (RFC 2047 1), ESC (it would
// switch an ISO-2022 reader's state), and CR and LF, which would end the header line. In an
// address header the specials would change the meaning of a display name (RFC 5322 3.2.3).
constexpr std::array<bool, 256> makeNeedsEncodingTable(bool addressHeader)
{
    std::array<bool, 256> table {};
    for (int c = 0x80; c < 0x100; ++c) {
        table[c] = true;
    }
    table[0x1B] = true;
    table['\r'] = true;
    table['\n'] = true;
    if (addressHeader) {
        for (const char *c = addressSpecialChars; *c; ++c) {
            table[static_cast<unsigned char>(*c)] = true;
        }
    }
    return table;
}

constexpr std::array<bool, 256> needsEncodingInText = makeNeedsEncodingTable(false);
constexpr std::array<bool, 256> needsEncodingInAddress = makeNeedsEncodingTable(true);

struct CharsetBytes
{
    QByteArray charset;
    QByteArray bytes;
};

// The text in the requested charset, else in the locale's, and in UTF-8 when the chosen one
// cannot hold every character.
CharsetBytes convertText(const QString &text, const QByteArray &charset)
{
    QTextCodec *codec = charset.isEmpty() ? nullptr : codecForCharset(charset);
    QByteArray name = charset;
    if (!codec) {
        codec = QTextCodec::codecForLocale();
        name = codec->name();
    } else if (!isCharsetToken(charset)) {
        // Codec lookup ignores punctuation and white space, so "utf-8\r\n" finds a codec; such
        // a name must not reach the header line.
        name = codec->name();
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QByteArray bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars > 0) {
        return {QByteArrayLiteral("utf-8"), text.toUtf8()};
    }
    return {name, bytes};
}

// The "Q" encoding of RFC 2047 4.2, restricted to the safe set of rule (3) for phrases
// (5 (3)): only letters and digits stay, SP is written as "_".
void appendQEncoded(QByteArray &out, const char *begin, const char *end)
{
    constexpr const char hexDigits[] = "0123456789ABCDEF";
    for (const char *p = begin; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            out += '_';
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0x0F];
        }
    }
}

} // namespace

// encoded-word = "=?" charset "?" encoding "?" encoded-text "?="   (RFC 2047 2)
// One word spans from the start of the first word that needs encoding to the end of the last
// one; RFC 2047 5 (1) lets an encoded word replace any run of words in text.
QByteArray encodeWordsInText(const QString &text, const QByteArray &charset, bool addressHeader)
{
    const CharsetBytes converted = convertText(text, charset);
    const QByteArray &bytes = converted.bytes;
    const std::array<bool, 256> &needsEncoding = addressHeader ? needsEncodingInAddress : needsEncodingInText;
    const char *const data = bytes.constData();
    const int size = bytes.size();

    int start = 0;
    int first = -1;
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == ' ') {
            start = i + 1;
        } else if (needsEncoding[c]) {
            first = i;
            break;
        }
    }
    if (first < 0) {
        return bytes;
    }
    int last = size - 1;
    while (!needsEncoding[static_cast<unsigned char>(data[last])]) {
        --last;
    }
    int end = bytes.indexOf(' ', last);
    if (end < 0) {
        end = size;
    }

    const bool useQ = converted.charset.contains("8859-");
    QByteArray result;
    result.reserve(size + converted.charset.size() + 2 * (end - start) + 16);
    result.append(data, start);
    result += "=?";
    result += converted.charset;
    if (useQ) {
        result += "?Q?";
        appendQEncoded(result, data + start, data + end);
    } else {
        result += "?B?";
        result += QByteArray::fromRawData(data + start, end - start).toBase64();
    }
    result += "?=";
    result.append(data + end, size - end);
    return result;
}

QByteArray encodeWordsAroundSpecials(const QString &text, const QByteArray &charset)
{
    QByteArray result;
    result.reserve(text.size());
    int runStart = 0;
    const auto appendRun = [&](int runEnd) {
        if (runEnd > runStart) {
            result += encodeWordsInText(text.mid(runStart, runEnd - runStart), charset, false);
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (isAddressSpecial(unit)) {
            appendRun(i);
            result += static_cast<char>(unit);
            runStart = i + 1;
        }
    }
    appendRun(text.size());
    return result;
}

} // namespace Velmo
