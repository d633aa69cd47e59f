// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/lexical_p.h"
#include "headers/charsetcache.h"
#include "headers/headers_p.h"

#include <velmo/content.h>

namespace Velmo {
namespace Headers {
namespace Generics {

Structured::Structured()
    : Base(new StructuredPrivate)
{ }

Structured::Structured(StructuredPrivate *dd)
    : Base(dd)
{ }

Structured::~Structured() = default;

// The result of parse() is dropped on purpose: each family keeps what its grammar could read.
void Structured::from7BitString(const char *s, size_t len) { parseValue(s, len); }

// List headers call the grammar once per element; the scope lets all those calls share what their
// scans of the value found.
bool Structured::parseValue(const char *s, size_t len)
{
    Q_D(Structured);
    if (d->encCS.isEmpty()) {
        d->encCS = Content::defaultCharset();
    }
    const HeaderParsing::Detail::MemoScope scope(s, s + len);
    const char *cursor = s;
    return parse(cursor, s + len, false);
}

void Structured::from7BitString(const QByteArray &s) { from7BitString(s.constData(), static_cast<size_t>(s.size())); }

QString Structured::asUnicodeString() const
{
    // constData() is NUL-terminated, so this reads up to the first zero byte.
    return QString::fromLatin1(as7BitString(false).constData());
}

// Characters outside Latin-1 become '?' here; families that can carry them override this.
bool Structured::fromUnicodeString(const QString &s, const QByteArray &charset)
{
    Q_D(Structured);
    d->encCS = internCharsetName(charset);
    const QByteArray latin1 = s.toLatin1();
    return parseValue(latin1.constData(), size_t(latin1.size()));
}

} // namespace Generics
} // namespace Headers
} // namespace Velmo
