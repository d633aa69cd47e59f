// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/sizelimits.h"

#include "util/logging.h"

namespace Velmo {

// Checks a result's size before it is built and logs a refusal; the caller itself must return the
// empty result.
void warnTooLarge(const char *what, qint64 limit)
{
    qCWarning(VELMO_LOG).nospace() << what << ": the result would be longer than " << limit
                                   << ", more than it may hold; the result is empty";
}

bool fitsWithin(qint64 size, qint64 limit, const char *what)
{
    // The limit itself still fits: with limit 10, size 10 passes and 11 warns.
    if (size <= limit) {
        return true;
    }
    warnTooLarge(what, limit);
    return false;
}

} // namespace Velmo
