// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file util.h Text utilities, the choice of a transfer encoding, message classification and the
 * process-wide attachment-name switch.
 */

#include <velmo/headers.h>
#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Velmo {

class Content;
class Message;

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

// Transfer encodings

/** The display name of @p enc ("7bit", "quoted-printable", ...; "unknown" for other values). */
VELMO_EXPORT QString nameForEncoding(Headers::contentEncoding enc);
/**
 * The transfer encodings that suit @p data, best first: 7bit and 8bit where the data is text of
 * lines that allow them, then quoted-printable and base64 in the order of the shorter result,
 * only base64 for 8-bit data that is not text. Never empty.
 */
VELMO_EXPORT QVector<Headers::contentEncoding> encodingsForData(const QByteArray &data);

/** While on, non-Latin-1 parameter values are written as RFC 2047 words in quotes instead of RFC 2231. */
VELMO_EXPORT void setUseOutlookAttachmentEncoding(bool violateStandard);
/** The state of the switch set by setUseOutlookAttachmentEncoding(); off by default. */
VELMO_EXPORT bool useOutlookAttachmentEncoding();

// Classification

// Each gives false for a null argument.

/** True for a signature or encrypted data part (application/pgp-signature, pkcs7-mime, ...). */
VELMO_EXPORT bool isCryptoPart(Content *content);
/**
 * True when @p content is offered as a file: an encapsulated message, or an entity with a file
 * name or the "attachment" disposition; never a multipart, a crypto part or the message's text.
 */
VELMO_EXPORT bool isAttachment(Content *content);
/** True when @p content or an entity below it is an attachment (not looking into multipart/related). */
VELMO_EXPORT bool hasAttachment(Content *content);
/** True for a "text/calendar" entity. */
VELMO_EXPORT bool isInvitation(Content *content);
/** True when @p content or an entity below it is an invitation. */
VELMO_EXPORT bool hasInvitation(Content *content);
/**
 * True for a multipart/signed message, one whose main body part is a signature, or one whose
 * main text/plain part holds an inline OpenPGP signature (a line "-----BEGIN PGP SIGNED
 * MESSAGE-----").
 */
VELMO_EXPORT bool isSigned(Message *message);
/**
 * True for a multipart/encrypted message, one whose main body part is encrypted data, or one
 * whose main text/plain part holds an inline OpenPGP message (a line "-----BEGIN PGP MESSAGE-----").
 */
VELMO_EXPORT bool isEncrypted(Message *message);

} // namespace Velmo
