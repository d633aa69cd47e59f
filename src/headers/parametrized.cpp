// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/encoders.h"
#include "headers/headers_p.h"
#include "headers/linebreaks_p.h"
#include "util/codeclookup.h"
#include "util/logging.h"

#include <velmo/headerparsing.h>
#include <velmo/util.h>

#include <QTextCodec>

#include <array>
#include <atomic>

namespace Velmo {

namespace {

// Read while headers of any thread render, so it is atomic; nothing is ordered by it.
std::atomic<bool> outlookAttachmentEncoding {false};

// Bytes an RFC 2231 extended value writes as "%" HEXDIG HEXDIG besides those at or above 0x80:
// the percent sign, the tspecials, space, ESC, and CR and LF, which would end the header line.
constexpr std::array<bool, 256> makeExtendedValueEscapes()
{
    std::array<bool, 256> table {};
    for (const char *c = "%()<>@,;:\"/[]?.= "; *c; ++c) {
        table[static_cast<unsigned char>(*c)] = true;
    }
    table[0x1b] = true;
    table['\r'] = true;
    table['\n'] = true;
    for (int c = 0x80; c < 0x100; ++c) {
        table[c] = true;
    }
    return table;
}
constexpr std::array<bool, 256> extendedValueEscapes = makeExtendedValueEscapes();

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

bool isAttributeText(const QByteArray &s)
{
    for (const char c : s) {
        if (!attributeChars[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return true;
}

struct ExtendedValueBytes
{
    QByteArray charset;
    QByteArray bytes;
};

// The value in the header's charset, else in the locale's. A charset set by a caller may hold
// bytes that cannot stand in the value (a line break above all); codec lookup ignores them, so
// the name of the codec that did the work is written instead.
ExtendedValueBytes convertValue(const QString &value, const QByteArray &charset)
{
    if (charset == "us-ascii") {
        return {charset, value.toLatin1()};
    }
    QTextCodec *codec = codecForCharset(charset);
    if (!codec) {
        codec = QTextCodec::codecForLocale();
    }
    return {isAttributeText(charset) ? charset : codec->name(), codec->fromUnicode(value)};
}

bool holdsLineBreak(const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// extended-initial-value := [charset] "'" [language] "'" extended-other-values   (RFC 2231 7)
// Bytes that need no escape at all are written bare, without charset and language.
QByteArray encodeExtendedValue(const QString &value, const QByteArray &charset)
{
    if (value.isEmpty()) {
        return {};
    }
    const ExtendedValueBytes converted = convertValue(value, charset);
    const QByteArray &bytes = converted.bytes;
    bool plain = true;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain) {
        return bytes;
    }
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QByteArray result = converted.charset + "''";
    result.reserve(result.size() + 3 * bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) {
            break;
        }
        if (extendedValueEscapes[u]) {
            result += '%';
            result += hexDigits[u >> 4];
            result += hexDigits[u & 0xf];
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

void setUseOutlookAttachmentEncoding(bool violateStandard)
{
    outlookAttachmentEncoding.store(violateStandard, std::memory_order_relaxed);
}

bool useOutlookAttachmentEncoding() { return outlookAttachmentEncoding.load(std::memory_order_relaxed); }

namespace Headers {
namespace Generics {

Parametrized::Parametrized()
    : Structured(new ParametrizedPrivate)
{ }

Parametrized::Parametrized(ParametrizedPrivate *dd)
    : Structured(dd)
{ }

Parametrized::~Parametrized() = default;

// parameter := attribute "=" value                                    (RFC 2045 5.1)
// Latin-1 text goes in a quoted-string; anything else takes the RFC 2231 extended form, or, while
// the attachment-name switch is on, an encoded word inside the quotes, which RFC 2047 5 forbids
// but some mail programs read in file names. A line break has no place in a quoted-string, so a
// value holding one takes the extended form, where it is percent-escaped.
QByteArray Parametrized::as7BitString(bool withHeaderType) const
{
    Q_D(const Parametrized);
    if (isEmpty()) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    bool first = true;
    for (auto it = d->parameterHash.cbegin(), end = d->parameterHash.cend(); it != end; ++it) {
        if (!first) {
            result += "; ";
        }
        first = false;
        const QString &value = it.value();
        result += blankLineBreaks(it.key().toLatin1());
        const bool latin1 = isUsAscii(value);
        if (latin1 && !holdsLineBreak(value)) {
            QByteArray quoted = value.toLatin1();
            addQuotes(quoted, true);
            result += '=';
            result += quoted;
        } else if (!latin1 && useOutlookAttachmentEncoding()) {
            qCDebug(VELMO_LOG) << "doing:" << value << QLatin1String(d->encCS);
            result += "=\"";
            result += encodeWordsInText(value, d->encCS, false);
            result += '"';
        } else {
            result += "*=";
            result += encodeExtendedValue(value, d->encCS);
        }
    }
    return result;
}

bool Parametrized::isEmpty() const
{
    Q_D(const Parametrized);
    return d->parameterHash.isEmpty();
}

void Parametrized::clear()
{
    Q_D(Parametrized);
    d->parameterHash.clear();
}

QString Parametrized::parameter(const QString &key) const
{
    Q_D(const Parametrized);
    return d->parameterHash.value(key.toLower());
}

bool Parametrized::hasParameter(const QString &key) const
{
    Q_D(const Parametrized);
    return d->parameterHash.contains(key.toLower());
}

void Parametrized::setParameter(const QString &key, const QString &value)
{
    Q_D(Parametrized);
    d->parameterHash.insert(key.toLower(), value);
}

// On success the header takes the charset the list named, empty when it named none; on failure
// the charset stays and the map keeps what the grammar left in it.
bool Parametrized::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(Parametrized);
    d->parameterHash.clear();
    QByteArray charset;
    if (!HeaderParsing::parseParameterListWithCharset(scursor, send, d->parameterHash, charset, isCRLF)) {
        return false;
    }
    d->encCS = charset;
    return true;
}

} // namespace Generics
} // namespace Headers
} // namespace Velmo
