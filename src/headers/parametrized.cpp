// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/encoders.h"
#include "grammar/parameterwriter.h"
#include "headers/headers_p.h"
#include "util/logging.h"

#include <velmo/headerparsing.h>
#include <velmo/util.h>

#include <atomic>

namespace Velmo {

namespace {

// Read while headers of any thread render, so it is atomic; nothing is ordered by it.
std::atomic<bool> outlookAttachmentEncoding {false};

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
// Printable ASCII goes in a quoted-string; anything else takes the RFC 2231 extended form, or,
// while the attachment-name switch is on, encoded words inside the quotes, which RFC 2047 5
// forbids but some mail programs read in file names. The multipart boundary is never continued:
// readers look for it as it stands.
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
        if (!isPlainParameterValue(value) && useOutlookAttachmentEncoding()) {
            qCDebug(VELMO_LOG) << "doing:" << value << QLatin1String(d->encCS);
            const QByteArray attribute = encodeAttribute(it.key());
            result += attribute;
            result += "=\"";
            // The parameter begins a line of its own once folded: a blank, the attribute, '=', '"'.
            result += encodeWordsInText(value, d->encCS, true, attribute.size() + 3);
            result += '"';
        } else {
            result += encodeParameter(it.key(), value, d->encCS, it.key() != QLatin1String("boundary"));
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
