// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// UTF-8 read into the UTF-16 of QString in one pass: with AVX-512, ASCII and sequences of two
// and three bytes 32 bytes a step; otherwise runs of ASCII 16 or 32 bytes a step and the
// sequences between them byte-wise. The result is the one Qt's UTF-8 codec gives for the same
// bytes, whatever they are, so that either may read any text: a byte order mark at the start is
// dropped, and every byte that does not begin a well-formed sequence (a stray continuation byte,
// C0, C1 and F5-FF, an overlong form, a surrogate, a code point above U+10FFFF, a sequence cut
// short by another byte or by the end) becomes one U+FFFD, reading going on at the byte behind it.

#include <QString>

namespace Velmo {

/** @p size bytes at @p data read as UTF-8; a string of its own, empty (not null) for no bytes. */
QString utf8ToUnicode(const char *data, int size);
/** Appends @p size bytes at @p data, read as UTF-8, to @p text. */
void appendUtf8(QString &text, const char *data, int size);

} // namespace Velmo
