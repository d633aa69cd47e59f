// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headers_p.h"

#include <velmo/headerparsing.h>

namespace Velmo {
namespace Headers {

// Holds a Content-Disposition value as a disposition, an optional extension type and the
// parameters kept by the Parametrized base, and converts it from and to header text. parse() fills
// these from the wire, the setters change them, and as7BitString() writes them back. The
// disposition decides whether there is a value at all: while it is DispNone nothing is written,
// even if a file name has been set.
ContentDisposition::ContentDisposition()
    : Generics::Parametrized(new ContentDispositionPrivate)
{ }

ContentDisposition::~ContentDisposition() = default;

VELMO_HEADER_TYPE_IMPL(ContentDisposition, "Content-Disposition")

QByteArray ContentDisposition::as7BitString(bool withHeaderType) const
{
    Q_D(const ContentDisposition);
    if (isEmpty()) {
        return {};
    }
    // An extension type replaces only the word "attachment"; with DispInline the token is
    // overwritten below, whatever is stored here.
    const char *token = d->extensionType.isEmpty() ? nullptr : d->extensionType.constData();
    switch (d->disposition) {
    case DispInline:
        token = "inline";
        break;
    case DispAttachment:
        if (!token) {
            token = "attachment";
        }
        break;
    case DispNone:
        break;
    }
    if (!token) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    result += token;
    if (!d->parameters.isEmpty()) {
        result += "; ";
        result += Parametrized::as7BitString(false);
    }
    return result;
}

void ContentDisposition::clear()
{
    Q_D(ContentDisposition);
    d->disposition = DispNone;
    d->extensionType.clear();
    Parametrized::clear();
}

bool ContentDisposition::isEmpty() const
{
    Q_D(const ContentDisposition);
    return d->disposition == DispNone;
}

contentDisposition ContentDisposition::disposition() const
{
    Q_D(const ContentDisposition);
    return d->disposition;
}

// Drops an extension type read earlier: after parsing "x-foo", a call with DispAttachment makes
// the header write "attachment".
void ContentDisposition::setDisposition(contentDisposition disp)
{
    Q_D(ContentDisposition);
    d->disposition = disp;
    d->extensionType.clear();
}

QString ContentDisposition::filename() const { return parameter(QStringLiteral("filename")); }

void ContentDisposition::setFilename(const QString &filename) { setParameter(QStringLiteral("filename"), filename); }

// disposition := "Content-Disposition" ":" disposition-type *(";" disposition-parm)
// disposition-type := "inline" / "attachment" / extension-token           (RFC 2183 2)
// Any other type is treated as "attachment" (RFC 2183 2.8) and kept, to be written as read.
bool ContentDisposition::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(ContentDisposition);
    // Starting from DispNone means that a failure before the type is read leaves the header empty.
    clear();
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    QByteArray token;
    if (!HeaderParsing::parseToken(scursor, send, token, HeaderParsing::TokenStrict)) {
        return false;
    }
    // Lets "INLINE" match below; an extension type is stored in this lower-case form too.
    token = token.toLower();
    if (token == "inline") {
        d->disposition = DispInline;
    } else {
        d->disposition = DispAttachment;
        if (token != "attachment") {
            d->extensionType = token;
        }
    }
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return true;
    }
    // The type stays set although the parse fails: "inline foo" returns false with DispInline
    // stored.
    if (*scursor != ';') {
        return false;
    }
    ++scursor;
    return Parametrized::parse(scursor, send, isCRLF);
}

} // namespace Headers
} // namespace Velmo
