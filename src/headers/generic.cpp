// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headers_p.h"

#include <cstring>

namespace Velmo {
namespace Headers {

Generic::Generic()
    : Generics::Unstructured(new GenericPrivate)
{ }

Generic::Generic(const char *t, int len)
    : Generics::Unstructured(new GenericPrivate)
{
    setType(t, len);
}

Generic::~Generic() = default;

void Generic::clear()
{
    Q_D(Generic);
    d->type.reset();
    Unstructured::clear();
}

bool Generic::isEmpty() const
{
    Q_D(const Generic);
    return !d->type || Unstructured::isEmpty();
}

const char *Generic::type() const
{
    Q_D(const Generic);
    return d->type.get();
}

// The name may lie inside a larger buffer (a head being scanned), so only @p len bytes are read.
void Generic::setType(const char *type, int len)
{
    Q_D(Generic);
    d->type.reset();
    if (!type) {
        return;
    }
    const size_t size = len < 0 ? std::strlen(type) : static_cast<size_t>(len);
    d->type.reset(new char[size + 1]);
    std::memcpy(d->type.get(), type, size);
    d->type[size] = '\0';
}

} // namespace Headers
} // namespace Velmo
