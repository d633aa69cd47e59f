// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/charsetcache.h"
#include "util/undeclaredcharset.h"

#include <velmo/content.h>

namespace Velmo {

// In a file of its own so that header code can use it without pulling in the content node.
QByteArray Content::defaultCharset()
{
    static const QByteArray charset = internCharsetName(fallbackCharset());
    return charset;
}

} // namespace Velmo
