// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/parameterwriter.h"

#include "grammar/encoders.h"
#include "grammar/headercharset.h"
#include "util/logging.h"

#include <velmo/util.h>

#include <array>
#include <limits>

namespace Velmo {

namespace {

// RFC 5322 2.1.1: lines SHOULD be no longer than 78 characters.
constexpr int longestLine = 78;
// A charset name longer than this would leave too little room in the first section.
constexpr int longestCharsetName = 40;

// attribute-char := <any (US-ASCII) CHAR except SPACE, CTLs, "*", "'", "%", or tspecials>
//                                                                     (RFC 2231 7)
constexpr std::array<bool, 256> makeAttributeChars()
{
    std::array<bool, 256> table {};
    for (int c = 0x21; c < 0x7f; ++c) {
        table[c] = true;
    }
    for (const char *c = "*'%()<>@,;:\\\"/[]?="; *c; ++c) {
        table[static_cast<unsigned char>(*c)] = false;
    }
    return table;
}
constexpr std::array<bool, 256> attributeChars = makeAttributeChars();

bool isPrintableAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }

int digitCount(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10) {
        ++digits;
    }
    return digits;
}

// What is left of a line for the value of section @p section: the line holds the blank of the
// fold, the key, "*", the section number, "*" when extended, "=", the value and ";".
int sectionRoom(const QByteArray &key, int section, bool extended)
{
    return longestLine - 1 - key.size() - 1 - digitCount(section) - (extended ? 1 : 0) - 1 - 1;
}

// quoted-string = DQUOTE *(qtext / quoted-pair) DQUOTE   (RFC 5322 3.2.4, RFC 2045 5.1)
void appendQuoted(QByteArray &out, QStringView value)
{
    out += '"';
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += '\\';
        }
        out += char(c.unicode());
    }
    out += '"';
}

int quotedLength(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\\') ? 2 : 1; }

// key*0="..."; key*1="..."   (RFC 2231 3)
QByteArray quotedSections(const QByteArray &key, const QString &value)
{
    QByteArray out;
    int pos = 0;
    for (int section = 0; pos < value.size(); ++section) {
        const int room = sectionRoom(key, section, false) - 2;
        int end = pos;
        for (int length = 0; end < value.size() && (end == pos || length + quotedLength(value.at(end)) <= room);
             ++end) {
            length += quotedLength(value.at(end));
        }
        if (section > 0) {
            out += "; ";
        }
        out += key + '*' + QByteArray::number(section) + '=';
        appendQuoted(out, QStringView(value).mid(pos, end - pos));
        pos = end;
    }
    return out;
}

void appendPercentEncoded(QByteArray &out, const QByteArray &bytes)
{
    constexpr const char hexDigits[] = "0123456789ABCDEF";
    const EncodedLength length {&attributeChars};
    const int at = out.size();
    out.resize(at + length.of(bytes.size(), length.escapedIn(bytes.constData(), bytes.size())));
    char *to = out.data() + at;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (attributeChars[u]) {
            *to++ = c;
        } else {
            *to++ = '%';
            *to++ = hexDigits[u >> 4];
            *to++ = hexDigits[u & 0xf];
        }
    }
}

// extended-initial-value := [charset] "'" [language] "'" extended-other-values   (RFC 2231 7)
QByteArray extendedValue(
    const QByteArray &key, const QString &value, const QByteArray &requestedCharset, bool mayContinue)
{
    HeaderCharset charset = headerCharsetFor(value, requestedCharset);
    if (charset.name.size() > longestCharsetName) {
        charset = utf8HeaderCharset();
    }
    const QByteArray intro = charset.name + "''";
    const EncodedLength length {&attributeChars};

    const int singleRoom
        = mayContinue ? longestLine - 1 - key.size() - 2 - intro.size() - 1 : std::numeric_limits<int>::max();
    PieceConverter whole(value, charset);
    const QByteArray first = whole.next(singleRoom, length);
    if (whole.atEnd()) {
        QByteArray out = key + "*=" + intro;
        appendPercentEncoded(out, first);
        return out;
    }

    QByteArray out;
    PieceConverter pieces(value, charset);
    for (int section = 0; !pieces.atEnd(); ++section) {
        const int room = sectionRoom(key, section, true) - (section == 0 ? intro.size() : 0);
        if (section > 0) {
            out += "; ";
        }
        out += key + '*' + QByteArray::number(section) + "*=";
        if (section == 0) {
            out += intro;
        }
        appendPercentEncoded(out, pieces.next(room, length));
    }
    return out;
}

} // namespace

// Text that looks like an encoded word is not plain either: readers decode those even inside
// quoted strings, against RFC 2047 5.
bool isPlainParameterValue(const QString &value)
{
    QChar previous;
    for (const QChar c : value) {
        if (!isPrintableAscii(c) || (previous == QLatin1Char('=') && c == QLatin1Char('?'))) {
            return false;
        }
        previous = c;
    }
    return true;
}

namespace {

// Writes encodeAttribute(@p key) at @p to, which has room for its characters.
char *writeAttribute(char *to, const QString &key)
{
    for (const QChar c : key) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            *to++ = ' ';
        } else {
            *to++ = isPrintableAscii(c) ? char(c.unicode()) : '_';
        }
    }
    return to;
}

// Appends encodeParameter(@p key, @p value, @p charset, @p mayContinue) to @p out.
void appendParameter(
    QByteArray &out, const QString &key, const QString &value, const QByteArray &charset, bool mayContinue)
{
    if (!isPlainParameterValue(value)) {
        out += extendedValue(encodeAttribute(key), value, charset, mayContinue);
        return;
    }
    // attribute "=" quoted-string, written in one step when it fits on a line.
    int quoted = 2;
    for (const QChar c : value) {
        quoted += quotedLength(c);
    }
    const int length = key.size() + 1 + quoted;
    // The blank of the fold in front and the ";" behind share the line.
    if (mayContinue && length + 2 > longestLine) {
        out += quotedSections(encodeAttribute(key), value);
        return;
    }
    const int at = out.size();
    out.resize(at + length);
    char *to = writeAttribute(out.data() + at, key);
    *to++ = '=';
    *to++ = '"';
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            *to++ = '\\';
        }
        *to++ = char(c.unicode());
    }
    *to = '"';
}

} // namespace

QByteArray encodeAttribute(const QString &key)
{
    QByteArray rv(key.size(), Qt::Uninitialized);
    writeAttribute(rv.data(), key);
    return rv;
}

QByteArray encodeParameter(const QString &key, const QString &value, const QByteArray &charset, bool mayContinue)
{
    QByteArray out;
    appendParameter(out, key, value, charset, mayContinue);
    return out;
}

// parameter := attribute "=" value                                    (RFC 2045 5.1)
// Printable ASCII goes in a quoted-string; anything else takes the RFC 2231 extended form, or,
// while the attachment-name switch is on, encoded words inside the quotes, which RFC 2047 5
// forbids but some mail programs read in file names. The multipart boundary is never continued:
// readers look for it as it stands.
void appendParameterList(QByteArray &out, const ParameterMap &parameters, const QByteArray &charset)
{
    bool first = true;
    for (const ParameterMap::Entry &parameter : parameters) {
        if (!first) {
            out += "; ";
        }
        first = false;
        const QString &value = parameter.second;
        if (!isPlainParameterValue(value) && useOutlookAttachmentEncoding()) {
            qCDebug(VELMO_LOG) << "doing:" << value << QLatin1String(charset);
            const QByteArray attribute = encodeAttribute(parameter.first);
            out += attribute;
            out += "=\"";
            // The parameter begins a line of its own once folded: a blank, the attribute, '=', '"'.
            out += encodeWordsInText(value, charset, true, attribute.size() + 3);
            out += '"';
        } else {
            appendParameter(out, parameter.first, value, charset, parameter.first != QLatin1String("boundary"));
        }
    }
}

} // namespace Velmo
