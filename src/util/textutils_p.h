// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The text utilities of util.h with the size limit of their result made a parameter, for the
// library's own callers and its tests.

#include <QByteArray>

namespace Velmo {

/** LFtoCRLF(), giving an empty result and a warning when the result would exceed @p limit. */
QByteArray LFtoCRLF(const QByteArray &s, qint64 limit);

} // namespace Velmo
