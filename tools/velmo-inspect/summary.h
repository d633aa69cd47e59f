// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/mailinglist.h>
#include <velmo/reports.h>
#include <velmo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace Velmo {
class Message;
}

namespace Inspect {

/** The message headers and the classification that velmo-inspect reports for a message. */
struct MessageSummary
{
    /** Unset when the message has no such header. */
    std::optional<QString> subject;
    QVector<Velmo::Types::Mailbox> from;
    QVector<Velmo::Types::Mailbox> to;
    QVector<Velmo::Types::Mailbox> cc;
    /** Invalid when there is no Date header or it could not be read. */
    QDateTime date;
    /** The message identifier without angle brackets; empty when there is none. */
    QByteArray messageId;
    bool isSigned = false;
    bool isEncrypted = false;
    bool hasAttachment = false;
    bool hasInvitation = false;
    /** The list fields; empty for a message not sent by a list. */
    Velmo::MailingList list;
    /** The delivery report of a bounce, the disposition notification of a read receipt. */
    Velmo::Reports::DeliveryStatus deliveryStatus;
    Velmo::Reports::DispositionNotification disposition;
};

MessageSummary summarise(Velmo::Message &message);

/** A mailbox for display: the name quoted when it needs it, so commas in it are not misread. */
QString displayMailbox(const Velmo::Types::Mailbox &mailbox);
/** The mailboxes for display, joined with ", ". */
QString displayMailboxes(const QVector<Velmo::Types::Mailbox> &mailboxes);
/** The date in ISO 8601 with its offset from UTC, such as 2024-03-01T10:15:00+01:00. */
QString isoDate(const QDateTime &date);
/** The token of an Action field ("failed", ...); empty for ActionUnknown. */
QString actionToken(Velmo::Reports::RecipientStatus::Action action);

} // namespace Inspect
