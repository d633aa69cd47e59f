// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {

// The canonical, upper-case form of a charset name, shared by every header that stores it. The
// process-wide table only grows; it may be used from several threads at once.
QByteArray internCharsetName(const QByteArray &name);

} // namespace Velmo
