// SPDX-License-Identifier: LGPL-2.1-or-later
#include "summary.h"

#include <velmo/message.h>
#include <velmo/util.h>

#include <QStringList>

namespace Inspect {

using namespace Velmo;

// Reduces a parsed message to plain values and turns those values into display text. Each header
// is requested with false and its pointer tested, so an absent header leaves the field at its
// default instead of being dereferenced. The flags, list fields and reports are computed from the
// whole message and assigned unconditionally. The formatting helpers keep no state, and ThreadList
// uses them for its labels too.
MessageSummary summarise(Message &message)
{
    MessageSummary summary;
    // The optional is set whenever the header exists, so an empty Subject stays distinct from a
    // missing one.
    if (const Headers::Subject *subject = message.subject(false)) {
        summary.subject = subject->asUnicodeString();
    }
    if (const Headers::From *from = message.from(false)) {
        summary.from = from->mailboxes();
    }
    if (const Headers::To *to = message.to(false)) {
        summary.to = to->mailboxes();
    }
    if (const Headers::Cc *cc = message.cc(false)) {
        summary.cc = cc->mailboxes();
    }
    if (const Headers::Date *date = message.date(false)) {
        summary.date = date->dateTime();
    }
    if (const Headers::MessageID *id = message.messageID(false)) {
        summary.messageId = id->identifier();
    }
    summary.isSigned = isSigned(&message);
    summary.isEncrypted = isEncrypted(&message);
    summary.hasAttachment = hasAttachment(&message);
    summary.hasInvitation = hasInvitation(&message);
    summary.list = MailingList::fromMessage(&message);
    summary.deliveryStatus = Reports::deliveryStatus(&message);
    summary.disposition = Reports::dispositionNotification(&message);
    return summary;
}

QString displayMailbox(const Types::Mailbox &mailbox) { return mailbox.prettyAddress(Types::Mailbox::QuoteIfNeeded); }

QString displayMailboxes(const QVector<Types::Mailbox> &mailboxes)
{
    QStringList shown;
    shown.reserve(mailboxes.size());
    for (const Types::Mailbox &mailbox : mailboxes) {
        shown.append(displayMailbox(mailbox));
    }
    return shown.join(QLatin1String(", "));
}

// An invalid date gives a null string, which ThreadList::add relies on to drop the field from its
// label.
QString isoDate(const QDateTime &date) { return date.isValid() ? date.toString(Qt::ISODate) : QString(); }

QString actionToken(Reports::RecipientStatus::Action action)
{
    using R = Reports::RecipientStatus;
    switch (action) {
    case R::Failed:
        return QStringLiteral("failed");
    case R::Delayed:
        return QStringLiteral("delayed");
    case R::Delivered:
        return QStringLiteral("delivered");
    case R::Relayed:
        return QStringLiteral("relayed");
    case R::Expanded:
        return QStringLiteral("expanded");
    // ActionUnknown leaves the switch for the null string below. With no default label, a compiler
    // that checks enum switches can report an enumerator that has no case.
    case R::ActionUnknown:
        break;
    }
    return QString();
}

} // namespace Inspect
