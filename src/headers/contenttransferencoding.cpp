// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/asciicase_p.h"
#include "headers/headers_p.h"

#include <velmo/util.h>

#include <cstring>

namespace Velmo {

namespace {

// Translates between transfer encodings and their header names, and tracks whether the body counts
// as decoded. parse() goes from the token of the Token base to the enum value and setEncoding()
// the other way, both through the one table encodingNames. The decoded flag is separate state, set
// by parse(), clear() and setDecoded(); needToEncode() combines it with the encoding.
struct EncodingName
{
    const char *name;
    Headers::contentEncoding encoding;
};

// The header forms (RFC 2045 6.1; uuencode has no registered name, so only its "x-" form).
constexpr EncodingName encodingNames[] = {
    {"7Bit", Headers::Enc7Bit},
    {"8Bit", Headers::Enc8Bit},
    {"quoted-printable", Headers::EncQuotedPrintable},
    {"base64", Headers::EncBase64},
    {"x-uuencode", Headers::EncUUEncode},
    {"binary", Headers::EncBinary},
};

} // namespace

// These names are not interchangeable with encodingNames: "uuencode" has no entry there, so
// parse() would treat it as an unknown mechanism.
QString nameForEncoding(Headers::contentEncoding enc)
{
    switch (enc) {
    case Headers::Enc7Bit:
        return QStringLiteral("7bit");
    case Headers::Enc8Bit:
        return QStringLiteral("8bit");
    case Headers::EncQuotedPrintable:
        return QStringLiteral("quoted-printable");
    case Headers::EncBase64:
        return QStringLiteral("base64");
    case Headers::EncUUEncode:
        return QStringLiteral("uuencode");
    case Headers::EncBinary:
        return QStringLiteral("binary");
    }
    // Reached only by a value that matches no case above.
    return QStringLiteral("unknown");
}

namespace Headers {

ContentTransferEncoding::ContentTransferEncoding()
    : Generics::Token(new ContentTransferEncodingPrivate)
{ }

ContentTransferEncoding::~ContentTransferEncoding() = default;

VELMO_HEADER_TYPE_IMPL(ContentTransferEncoding, "Content-Transfer-Encoding")

void ContentTransferEncoding::clear()
{
    Q_D(ContentTransferEncoding);
    d->decoded = true;
    d->cte = Enc7Bit;
    Token::clear();
}

contentEncoding ContentTransferEncoding::encoding() const
{
    Q_D(const ContentTransferEncoding);
    return d->cte;
}

void ContentTransferEncoding::setEncoding(contentEncoding e)
{
    Q_D(ContentTransferEncoding);
    d->cte = e;
    // A value without a table entry still changes the encoding but leaves the old token in place.
    // The decoded flag is not touched either way.
    for (const EncodingName &entry : encodingNames) {
        if (entry.encoding == e) {
            setToken(entry.name);
            return;
        }
    }
}

bool ContentTransferEncoding::isDecoded() const
{
    Q_D(const ContentTransferEncoding);
    return d->decoded;
}

void ContentTransferEncoding::setDecoded(bool isDecoded)
{
    Q_D(ContentTransferEncoding);
    d->decoded = isDecoded;
}

// After parsing "base64" the flag is false, as the body is still in encoded form, so the answer is
// false; setDecoded(true) turns it to true. For uuencode and binary it is false whatever the flag
// says.
bool ContentTransferEncoding::needToEncode() const
{
    Q_D(const ContentTransferEncoding);
    return d->decoded && (d->cte == EncQuotedPrintable || d->cte == EncBase64);
}

// encoding := "Content-Transfer-Encoding" ":" mechanism                 (RFC 2045 6.1)
// An unknown mechanism is kept as read and treated as 7bit, so it is written back unchanged.
bool ContentTransferEncoding::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(ContentTransferEncoding);
    // The Enc7Bit set here is what remains when no entry matches below: "x-foo" keeps its token,
    // counts as 7bit and so ends up as decoded.
    clear();
    if (!Token::parse(scursor, send, isCRLF)) {
        return false;
    }
    const QByteArray &token = d->token;
    for (const EncodingName &entry : encodingNames) {
        if (asciiEqualsIgnoreCase(
                token.constData(), static_cast<size_t>(token.size()), entry.name, std::strlen(entry.name))) {
            d->cte = entry.encoding;
            break;
        }
    }
    // 7bit and 8bit bodies are held as they came; every other encoding is undone on demand.
    d->decoded = d->cte == Enc7Bit || d->cte == Enc8Bit;
    return true;
}

} // namespace Headers
} // namespace Velmo
