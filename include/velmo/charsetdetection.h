// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file charsetdetection.h Guessing the charset of 8-bit text that declares none, and the
 * process-wide switch for using the guess while reading.
 */

#include <velmo/velmo_export.h>

#include <QByteArray>

namespace Velmo {

/**
 * The charset that @p data is most likely written in, by the statistics of the uchardet library:
 * "UTF-8" for valid UTF-8, else a name such as "KOI8-R", "WINDOWS-1251", "SHIFT_JIS" or
 * "GB18030" that QTextCodec knows. Empty when @p data has no byte above 0x7F (there is nothing
 * to guess) or when no guess can be made. Only the first MiB is looked at. Thread-safe.
 */
VELMO_EXPORT QByteArray detectCharset(const QByteArray &data);

/**
 * Whether reading guesses the charset of undeclared 8-bit text that is not valid UTF-8: text
 * bodies whose Content-Type names no charset or US-ASCII, and header text outside encoded
 * words. The guess of detectCharset() is used when the text has at least 16 bytes above 0x7F
 * (fewer say too little; a name or a word stays ISO-8859-1); otherwise, and with the switch
 * off, such text is read as ISO-8859-1. On by default; a declared charset always wins. The
 * switch is process-wide (atomic); change it before reading, not while other threads parse.
 */
VELMO_EXPORT void setCharsetDetectionEnabled(bool enabled);
/** The state set by setCharsetDetectionEnabled(). */
VELMO_EXPORT bool charsetDetectionEnabled();

} // namespace Velmo
