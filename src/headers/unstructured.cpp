// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/tarsk.h"
#include "grammar/encoders.h"
#include "headers/charsetcache.h"
#include "headers/headers_p.h"

namespace Velmo {
namespace Headers {
namespace Generics {

Unstructured::Unstructured()
    : Base(new UnstructuredPrivate)
{ }

Unstructured::Unstructured(UnstructuredPrivate *dd)
    : Base(dd)
{ }

Unstructured::~Unstructured() = default;

// RFC 2047 6.2: encoded words become Unicode; other bytes declare no charset and are read as
// UTF-8 when they are valid UTF-8, else in the default charset. The decoder writes the charset
// it used straight into the header, so a reply can reuse it.
void Unstructured::from7BitString(const QByteArray &s)
{
    Q_D(Unstructured);
    d->decoded = Tarsk::decodeRFC2047String(s, &d->encCS, QByteArray(), Tarsk::NoOption);
}

// The stored charset is passed as it is, even when empty: the encoder then falls back on its own.
QByteArray Unstructured::as7BitString(bool withHeaderType) const
{
    Q_D(const Unstructured);
    const QByteArray intro = typeIntro();
    const QByteArray text = encodeWordsInText(d->decoded, d->encCS, false, intro.size());
    return withHeaderType ? intro + text : text;
}

// The text is kept as it was typed; the writer encodes whatever needs it, "=?" words included.
bool Unstructured::fromUnicodeString(const QString &s, const QByteArray &charset)
{
    Q_D(Unstructured);
    d->decoded = s;
    d->encCS = internCharsetName(charset);
    return true;
}

QString Unstructured::asUnicodeString() const
{
    Q_D(const Unstructured);
    return d->decoded;
}

void Unstructured::clear()
{
    Q_D(Unstructured);
    d->decoded.truncate(0);
}

bool Unstructured::isEmpty() const
{
    Q_D(const Unstructured);
    return d->decoded.isEmpty();
}

} // namespace Generics
} // namespace Headers
} // namespace Velmo
