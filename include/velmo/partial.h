// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file partial.h Putting together what was sent in pieces: "message/partial" messages
 * (RFC 2046 5.2.2) and files posted in several yEnc articles.
 */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

namespace Velmo {

class Content;
class Message;

/**
 * The message that @p parts were cut from. Each part is an entity of type "message/partial"
 * (usually a whole received Message); they may come in any order, and a part given twice counts
 * once. All must carry the same "id", the numbers 1 to "total" must all be there, and at least
 * one part must state the total; otherwise null is returned.
 *
 * As RFC 2046 5.2.2 says, the new head is the head of the message that carried part 1, without
 * its Content-* fields, Subject, Message-ID, Encrypted and MIME-Version, followed by exactly
 * those fields of the head enclosed in part 1 (its other fields are dropped); the heads of the
 * later parts are discarded. The body is the bodies of the parts joined in order, after the
 * enclosed head. The result is parsed and owned by the caller; the parts are not changed.
 */
VELMO_EXPORT QSharedPointer<Message> reassemblePartialMessage(const QVector<Content *> &parts);

/** A file posted in several yEnc articles, as rejoinYencFile() puts it together. */
struct VELMO_EXPORT YencFile
{
    /** The file name of the "=ybegin" lines; empty when no article held a yEnc part. */
    QByteArray name;
    /** The size the articles announce; -1 when no article held a yEnc part. */
    qint64 size = -1;
    /** True when the parts cover the whole file. */
    bool complete = false;
    /** The file's bytes when complete; empty otherwise. */
    QByteArray data;
};

/**
 * Rejoins the yEnc parts held by @p articles, in any order: each entity's decoded body is read
 * for a "=ybegin" line, an optional "=ypart" line, the encoded data and the "=yend" line (the
 * "message/partial" entities that parsing makes of such articles qualify, and so does any text
 * entity holding one). Each part is placed at its "begin" offset; parts of another name or size
 * than the first, repeated parts and entities without a well-formed part are ignored. The
 * checksums are not verified.
 */
VELMO_EXPORT YencFile rejoinYencFile(const QVector<Content *> &articles);

} // namespace Velmo
