// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {
namespace Headers {

// Header names, tokens and MIME types have no encoding that could carry a line break, so a CR or
// LF set by a caller is written as a blank: a rendered header never ends its line early, which
// would let the rest of the value pose as a header of its own.
inline void blankLineBreaks(char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            text[i] = ' ';
        }
    }
}

inline QByteArray blankLineBreaks(QByteArray s)
{
    if (s.contains('\r') || s.contains('\n')) {
        blankLineBreaks(s.data(), s.size());
    }
    return s;
}

} // namespace Headers
} // namespace Velmo
