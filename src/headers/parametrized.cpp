// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/parameterlist_p.h"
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
    appendParameterList(result, d->parameters, d->encCS);
    return result;
}

bool Parametrized::isEmpty() const
{
    Q_D(const Parametrized);
    return d->parameters.isEmpty();
}

void Parametrized::clear()
{
    Q_D(Parametrized);
    d->parameters.clear();
}

QString Parametrized::parameter(const QString &key) const
{
    Q_D(const Parametrized);
    return d->parameters.value(key.toLower());
}

bool Parametrized::hasParameter(const QString &key) const
{
    Q_D(const Parametrized);
    return d->parameters.contains(key.toLower());
}

void Parametrized::setParameter(const QString &key, const QString &value)
{
    Q_D(Parametrized);
    d->parameters.insert(key.toLower(), value);
}

// On success the header takes the charset the list named, empty when it named none; on failure
// the charset stays and the list is empty.
bool Parametrized::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(Parametrized);
    d->parameters.clear();
    QByteArray charset;
    if (!HeaderParsing::readParameterList(scursor, send, d->parameters, charset, isCRLF)) {
        return false;
    }
    d->encCS = charset;
    return true;
}

} // namespace Generics
} // namespace Headers
} // namespace Velmo
