// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {
namespace Headers {

// A MIME type, a token, a boundary, a message identifier or a newsgroup name goes into a head as
// the caller set it: none has an encoded form (RFC 2047 5 allows encoded words only in text,
// comments and phrases) and none can be folded inside. So one that would break what every
// assembled head keeps to, 7-bit text (RFC 5322 2.2) in lines of at most 998 bytes (RFC 5322
// 2.1.1), is refused: false, with a warning naming @p header.
//
// The value must be printable ASCII (blanks, tabs and the line breaks written as blanks
// included) and fit on one line beside the name, its colon and blank, and @p punctuation more
// bytes (brackets, a separator).
bool fitsHeadAsIs(const char *header, const QByteArray &value, int punctuation);

} // namespace Headers
} // namespace Velmo
