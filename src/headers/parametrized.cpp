// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/parameterwriter.h"
#include "headers/headers_p.h"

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

QByteArray Parametrized::as7BitString(bool withHeaderType) const
{
    Q_D(const Parametrized);
    if (isEmpty()) {
        return {};
    }
    QByteArray result = withHeaderType ? typeIntro() : QByteArray();
    appendParameterList(result, d->parameterHash, d->encCS);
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
