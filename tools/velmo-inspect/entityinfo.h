// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace Velmo {
class Content;
namespace Headers {
class ContentDisposition;
class ContentType;
} // namespace Headers
} // namespace Velmo

namespace Inspect {

/** What velmo-inspect reports about one entity of a MIME tree. */
struct EntityInfo
{
    /** The index path in the form ContentIndex::toString() gives; empty for the message itself. */
    QString index;
    /** 0 for the message, 1 for its parts, and so on. */
    int depth = 0;
    QByteArray mimeType;
    /** The charset used to read a text entity, or the "charset" parameter of another; may be empty. */
    QByteArray charset;
    QString encoding;
    /** "inline", "attachment" or empty. */
    QString disposition;
    /** The disposition's "filename", else the type's "name"; may be empty. */
    QString fileName;
    /** The size of the decoded body; -1 for a container (multipart, encapsulated message). */
    qint64 decodedSize = -1;
    /** A digest of the decoded body, filled in only when asked for. */
    QByteArray digest;
};

/**
 * Visits @p root and every entity below it in tree order, with its index path and depth. The
 * paths are built on the way down: Content::index() searches the tree from the top, which for
 * every entity of a large tree would be quadratic.
 */
void walkTree(Velmo::Content *root, const std::function<void(Velmo::Content *, const QString &, int)> &visit);

/** The entities of @p root in tree order; with @p withDigest each leaf's body digest too. */
QVector<EntityInfo> describeTree(Velmo::Content *root, bool withDigest = false);

/**
 * The bytes velmo-inspect hands out for an entity: the decoded body of a leaf; the
 * encapsulated message of a "message/rfc822" entity, without the transfer encoding that may
 * have carried it; for a multipart its body as it stands, with its boundaries.
 */
QByteArray entityBytes(Velmo::Content *content);

/** The charset a text entity is read in, or the "charset" parameter of another; may be empty. */
QByteArray charsetOf(Velmo::Headers::ContentType *type);

/** "inline", "attachment" or empty (no disposition, or none of the two). */
QString dispositionName(Velmo::Headers::ContentDisposition *disposition);

/** The file name a mail proposes for @p content: the disposition's, else the type's "name". */
QString proposedFileName(Velmo::Content *content);

} // namespace Inspect
