// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file textutils.h Text utilities: line ends, the quoting of header words, multipart
 * boundaries and bidirectional controls. util.h includes this header.
 */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QString>

namespace Velmo {

// Line ends

/** Every CR LF becomes LF, when the data holds any. */
VELMO_EXPORT QByteArray CRLFtoLF(const QByteArray &s);
/** The same for a NUL-terminated string. */
VELMO_EXPORT QByteArray CRLFtoLF(const char *s);
/**
 * Every LF becomes CR LF, unless the data already uses CR LF (its first LF follows a CR). When
 * the result would not fit in a QByteArray (2 GiB), it is empty and a warning is logged.
 */
VELMO_EXPORT QByteArray LFtoCRLF(const QByteArray &s);
/** Every CR becomes LF, unless the data uses CR LF. */
VELMO_EXPORT QByteArray CRtoLF(const QByteArray &s);
/** The same for a NUL-terminated string. */
VELMO_EXPORT QByteArray CRtoLF(const char *s);

// Header words

/**
 * True when every character lies in U+0001..U+00FF, so it can be written as Latin-1 (despite
 * the name, Latin-1 letters count). False for text holding U+0000.
 */
VELMO_EXPORT bool isUsAscii(const QString &s);
/**
 * Removes double quotes and, inside them, the backslashes of quoted pairs (RFC 5322 3.2.4); a
 * backslash outside quotes is kept. An unbalanced quote simply runs to the end.
 */
VELMO_EXPORT void removeQuotes(QByteArray &str);
/** The same for Unicode text. */
VELMO_EXPORT void removeQuotes(QString &str);
/**
 * Escapes '"' and '\', and puts the text in double quotes when it needs them or @p forceQuotes
 * is set. When the result would not fit in an array (2 GiB), @p str becomes empty and a warning
 * is logged.
 */
VELMO_EXPORT void addQuotes(QByteArray &str, bool forceQuotes);
/** The same for Unicode text. */
VELMO_EXPORT void addQuotes(QString &str, bool forceQuotes);
/**
 * A new multipart boundary: "nextPart" and a unique string of digits, a dot and ten random
 * letters and digits, drawn from Qt's system-seeded generator (safe from any thread).
 */
VELMO_EXPORT QByteArray multiPartBoundary();
/**
 * Closes every explicit directional embedding or override (U+202A, U+202B, U+202D, U+202E) left
 * open in @p input, with one U+202C each, placed before a final '"'; a U+202C that closes
 * nothing is dropped. Either repair logs a warning ("Possible Unicode spoofing").
 */
VELMO_EXPORT QString balanceBidiState(const QString &input);
/** @p input without U+202A, U+202B, U+202D and U+202E. */
VELMO_EXPORT QString removeBidiControlChars(const QString &input);

} // namespace Velmo
