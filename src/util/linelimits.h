// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {

// What the 7bit and 8bit transfer encodings allow (RFC 2045 2.7, 2.8; RFC 5322 2.1.1): lines of
// at most a given length, without NUL, and for 7bit no byte above 127.
struct LineLimits
{
    bool broken = false; // a NUL, or a line longer than the limit
    bool eightBit = false; // a byte above 127; not looked for behind what broke the limits
};

// Checks @p data in one pass, stopping where the limits break. A line is counted without its
// line end: the LF, and a CR right in front of it; a last line without LF counts whole.
LineLimits checkLineLimits(const QByteArray &data, int longestLine);

} // namespace Velmo
