// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "messagesource.h"
#include "safename.h"

#include <QString>
#include <QVector>

namespace Velmo {
class Content;
class Message;
} // namespace Velmo

namespace Inspect {

/**
 * The entities --extract writes: the message's attachments() and, for a message that is a
 * single attachment (a lone PDF, say), the message itself.
 */
QVector<Velmo::Content *> attachmentsToExtract(Velmo::Message &message);

/** Writes the attachments of messages into one directory, under safe and unique names. */
class AttachmentExtractor
{
public:
    explicit AttachmentExtractor(const QString &directory);

    /**
     * Writes every attachment of @p message and prints one line per file: its index, the name
     * the mail proposed and the path it went to. False when a file could not be written.
     */
    bool extract(const RawMessage &raw, Velmo::Message &message);

private:
    UniqueFileWriter mWriter;
};

} // namespace Inspect
