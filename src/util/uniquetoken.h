// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {

// A string unique to this process and moment: the process id plus time/d, ".", ten characters of
// a 61-character alphabet. Behind multipart boundaries and generated Message-IDs.
QByteArray uniqueToken();

} // namespace Velmo
