// SPDX-License-Identifier: LGPL-2.1-or-later
#include "entityinfo.h"

#include <velmo/content.h>
#include <velmo/util.h>

#include <QCryptographicHash>

namespace Inspect {

using namespace Velmo;

namespace {

// The library stops building structure at a bounded depth, so this recursion is bounded too.
void walkFrom(Content *content, const QString &index, int depth,
    const std::function<void(Content *, const QString &, int)> &visit)
{
    // Visiting before descending gives the parent ahead of its children, so describeTree() lists a
    // multipart before its parts. The root arrives with an empty index and depth 0.
    visit(content, index, depth);
    const QVector<Content *> children = content->contents();
    for (int i = 0; i < children.size(); ++i) {
        const QString number = QString::number(i + 1);
        // Numbers count from 1, and the root's empty index adds no leading dot: the second child
        // of the root is "2", and the first child of that one is "2.1".
        walkFrom(children.at(i), index.isEmpty() ? number : index + QLatin1Char('.') + number, depth + 1, visit);
    }
}

EntityInfo describe(Content *content, const QString &index, int depth, bool withDigest)
{
    EntityInfo info;
    info.index = index;
    info.depth = depth;
    Headers::ContentType *type = content->contentType();
    info.mimeType = type->mimeType();
    info.charset = charsetOf(type);
    // With false, a missing header comes back as null instead of being added to the tree; a null
    // here is reported as 7bit, the MIME default.
    const Headers::ContentTransferEncoding *cte = content->contentTransferEncoding(false);
    info.encoding = nameForEncoding(cte ? cte->encoding() : Headers::Enc7Bit);
    info.disposition = dispositionName(content->contentDisposition(false));
    info.fileName = proposedFileName(content);
    // A leaf with an empty body gets size 0, while an entity with children keeps -1 and an empty
    // digest. The body is decoded once and serves both fields.
    if (content->contents().isEmpty()) {
        const QByteArray body = content->decodedContent();
        info.decodedSize = body.size();
        if (withDigest) {
            info.digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
        }
    }
    return info;
}

} // namespace

QByteArray charsetOf(Headers::ContentType *type)
{
    // Text types go through charset(), which may supply a value where the mail names none; for
    // other types the bare parameter is read, so a missing one stays empty.
    if (type->isText()) {
        return type->charset();
    }
    return type->parameter(QStringLiteral("charset")).toLatin1();
}

QString dispositionName(Headers::ContentDisposition *disposition)
{
    // A null pointer is treated like DispNone, so callers can pass the result of
    // contentDisposition(false) unchecked.
    switch (disposition ? disposition->disposition() : Headers::DispNone) {
    case Headers::DispInline:
        return QStringLiteral("inline");
    case Headers::DispAttachment:
        return QStringLiteral("attachment");
    case Headers::DispNone:
        break;
    }
    return QString();
}

void walkTree(Content *root, const std::function<void(Content *, const QString &, int)> &visit)
{
    walkFrom(root, QString(), 0, visit);
}

QVector<EntityInfo> describeTree(Content *root, bool withDigest)
{
    QVector<EntityInfo> entities;
    walkTree(root, [&](Content *content, const QString &index, int depth) {
        entities.append(describe(content, index, depth, withDigest));
    });
    return entities;
}

QByteArray entityBytes(Content *content)
{
    // An attached message comes as the message it is, whatever transfer encoding carried it.
    const bool decoded = content->contents().isEmpty() || content->bodyIsMessage();
    // A multipart falls to encodedBody(), which keeps the boundaries; a leaf or an attached
    // message is decoded.
    return decoded ? content->decodedContent() : content->encodedBody();
}

QString proposedFileName(Content *content)
{
    // A disposition without a filename does not end the search: the type's "name" is still tried.
    // Both headers may be missing, which gives an empty string that callers must expect.
    if (const Headers::ContentDisposition *disposition = content->contentDisposition(false)) {
        const QString name = disposition->filename();
        if (!name.isEmpty()) {
            return name;
        }
    }
    const Headers::ContentType *type = content->contentType(false);
    return type ? type->name() : QString();
}

} // namespace Inspect
