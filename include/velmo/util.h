// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file util.h The text utilities of textutils.h, the names and the choice of transfer
 * encodings, message classification and the process-wide attachment-name switch.
 */

#include <velmo/headers.h>
#include <velmo/textutils.h>
#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Velmo {

class Content;
class Message;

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
