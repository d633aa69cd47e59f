// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {

// The charset to read undeclared 8-bit text in when it is not UTF-8: detectCharset()'s guess,
// when detection is on (setCharsetDetectionEnabled) and the text has enough 8-bit bytes for a
// guess to mean something; empty otherwise, and the caller keeps its default.
QByteArray guessUndeclaredCharset(const char *data, int size);

} // namespace Velmo
