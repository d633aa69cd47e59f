// SPDX-License-Identifier: LGPL-2.1-or-later
#include "extraction.h"

#include "console.h"
#include "entityinfo.h"
#include "report.h"

#include <velmo/message.h>
#include <velmo/util.h>

#include <QHash>

namespace Inspect {

using namespace Velmo;

namespace {

// For a name the mail does not give (or that sanitising empties): the entity's index, and
// ".eml" for an attached message so that it opens as one.
QString fallbackName(Content *content, const QString &index)
{
    // An attached message at index 2.1 becomes "part-2.1.eml", and a plain leaf there "part-2.1";
    // the message itself has no index and starts from "part".
    QString name = index.isEmpty() ? QStringLiteral("part") : QStringLiteral("part-") + index;
    if (content->bodyIsMessage()) {
        name += QLatin1String(".eml");
    }
    return name;
}

} // namespace

QVector<Content *> attachmentsToExtract(Message &message)
{
    QVector<Content *> found = message.attachments();
    // Applies only to a message without children, where the root is both the mail and its one
    // body. The result then points at the caller's own message, so it must not outlive it.
    if (found.isEmpty() && message.contents().isEmpty() && isAttachment(&message)) {
        found.append(&message);
    }
    return found;
}

AttachmentExtractor::AttachmentExtractor(const QString &directory)
    : mWriter(directory)
{ }

bool AttachmentExtractor::extract(const RawMessage &raw, Message &message)
{
    const QVector<Content *> attachments = attachmentsToExtract(message);
    if (attachments.isEmpty()) {
        return true;
    }
    // One walk records the index of each entity by pointer, so the loop below needs no search of
    // the tree for every attachment.
    QHash<Content *, QString> indexes;
    walkTree(&message, [&indexes](Content *content, const QString &index, int) { indexes.insert(content, index); });

    bool ok = true;
    for (Content *attachment : attachments) {
        const QString index = indexes.value(attachment);
        const QString proposed = proposedFileName(attachment);
        // The proposed name comes from the mail, so it is sanitised before it reaches the writer;
        // the original is kept for the printed line.
        QString name = sanitizedFileName(proposed);
        if (name.isEmpty()) {
            name = fallbackName(attachment, index);
        }
        const QByteArray data = entityBytes(attachment);
        QString error;
        const QString path = mWriter.write(name, data, &error);
        // An empty path is the writer's sign of failure. The loop goes on with the next
        // attachment, and the false result makes the caller raise the exit status.
        if (path.isEmpty()) {
            reportError(
                QStringLiteral("%1: cannot write attachment %2: %3").arg(messageTitle(raw), index, displaySafe(error)));
            ok = false;
            continue;
        }
        // The root's index is empty, so it is shown as "message" to keep the column filled.
        const QString shownIndex = index.isEmpty() ? QStringLiteral("message") : index;
        const QString shownName = proposed.isEmpty() ? QStringLiteral("(no name)")
                                                     : QLatin1Char('"') + displaySafe(proposed) + QLatin1Char('"');
        writeLine(
            QStringLiteral("%1 %2 -> %3 (%4 bytes)").arg(shownIndex, shownName, path, QString::number(data.size())));
    }
    return ok;
}

} // namespace Inspect
