// SPDX-License-Identifier: LGPL-2.1-or-later

// Delivery status notifications (RFC 3464): a group of per-message fields, then a group per
// recipient.

#include "reading/reportfields_p.h"

#include <velmo/content.h>
#include <velmo/reports.h>

namespace Velmo {
namespace Reports {

namespace {

// The per-recipient fields of RFC 3464 2.3.
bool isRecipientField(const Field &f)
{
    // Names outside this list, such as extension fields, give false, so they never open a
    // recipient in readGroups() and go to whichever record is open there.
    for (const char *name : {"Original-Recipient", "Final-Recipient", "Action", "Status", "Remote-MTA",
             "Diagnostic-Code", "Last-Attempt-Date", "Final-Log-ID", "Will-Retry-Until"}) {
        if (isNamed(f, name)) {
            return true;
        }
    }
    return false;
}

// A Final-Recipient or Original-Recipient that the recipient has already belongs to the next
// one (producers differ in which of the two they write first).
bool startsAnotherRecipient(const RecipientStatus &current, const Field &f)
{
    // The test is on the stored value, not on whether the field was seen: a Final-Recipient that
    // parsed to an empty string does not count as already set.
    if (isNamed(f, "Final-Recipient")) {
        return !current.finalRecipient.isEmpty();
    }
    return isNamed(f, "Original-Recipient") && !current.originalRecipient.isEmpty();
}

// action-value (RFC 3464 2.3.3); a comment after the word is allowed.
RecipientStatus::Action actionFrom(const QString &value)
{
    // "Failed (mailbox full)" is cut at the space and "Failed(full)" at the parenthesis; both give
    // "failed" after lowering the case. A word that is not in the table gives ActionUnknown.
    const QString word = value.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0).toLower();
    const struct
    {
        const char *token;
        RecipientStatus::Action action;
    } actions[] = {{"failed", RecipientStatus::Failed}, {"delayed", RecipientStatus::Delayed},
        {"delivered", RecipientStatus::Delivered}, {"relayed", RecipientStatus::Relayed},
        {"expanded", RecipientStatus::Expanded}};
    for (const auto &a : actions) {
        if (word == QLatin1String(a.token)) {
            return a.action;
        }
    }
    return RecipientStatus::ActionUnknown;
}

// status-code = DIGIT "." 1*3DIGIT "." 1*3DIGIT (RFC 3464 2.3.4); what follows is a comment.
QByteArray statusFrom(const QString &value)
{
    QByteArray code;
    // "5.1.1 (no such user)" stops at the space and gives "5.1.1"; a value that starts with a
    // letter gives an empty code. The number of parts is not checked, so "5" passes as it is.
    for (const QChar c : value.trimmed()) {
        if (!c.isDigit() && c != QLatin1Char('.')) {
            break;
        }
        code.append(char(c.unicode()));
    }
    return code;
}

// The field goes into r.fields before its name is looked at, so unknown and repeated fields are
// kept there in their order. The parsed members hold one value each, and a later field of the same
// name replaces the earlier one.
void applyRecipientField(RecipientStatus &r, const Field &f)
{
    r.fields.append(f);
    if (isNamed(f, "Original-Recipient")) {
        r.originalRecipient = originalRecipient(f.value);
    } else if (isNamed(f, "Final-Recipient")) {
        r.finalRecipient = typedValue(f.value);
    } else if (isNamed(f, "Action")) {
        r.action = actionFrom(f.value);
    } else if (isNamed(f, "Status")) {
        r.status = statusFrom(f.value);
    } else if (isNamed(f, "Remote-MTA")) {
        r.remoteMta = typedValue(f.value);
    } else if (isNamed(f, "Diagnostic-Code")) {
        r.diagnosticCode = typedValue(f.value);
    } else if (isNamed(f, "Last-Attempt-Date")) {
        r.lastAttemptDate = reportDate(f.value);
    } else if (isNamed(f, "Will-Retry-Until")) {
        r.willRetryUntil = reportDate(f.value);
    } else if (isNamed(f, "Final-Log-ID")) {
        r.finalLogId = f.value;
    }
}

// Keeps the raw field and the last parsed value, as applyRecipientField() does, for fields that
// come before a group's first recipient field.
void applyMessageField(DeliveryStatus &ds, const Field &f)
{
    ds.fields.append(f);
    if (isNamed(f, "Reporting-MTA")) {
        ds.reportingMta = typedValue(f.value);
    } else if (isNamed(f, "DSN-Gateway")) {
        ds.dsnGateway = typedValue(f.value);
    } else if (isNamed(f, "Received-From-MTA")) {
        ds.receivedFromMta = typedValue(f.value);
    } else if (isNamed(f, "Original-Envelope-Id")) {
        ds.originalEnvelopeId = xtextDecoded(f.value);
    } else if (isNamed(f, "Arrival-Date")) {
        ds.arrivalDate = reportDate(f.value);
    }
}

// Groups are told apart by their fields, not by their position: one without any recipient field
// adds to the message, even when it follows a recipient. Within a group, the first recipient field
// switches from the message to a new recipient, and nothing switches back before the group ends.
void readGroups(DeliveryStatus &ds, const QVector<FieldGroup> &groups)
{
    for (const FieldGroup &group : groups) {
        bool inRecipient = false;
        for (const Field &f : group) {
            // Final-Recipient, Action, Final-Recipient, Action in one group gives two recipients:
            // the second Final-Recipient finds the first one filled. A repeated Action alone opens
            // none. The test of inRecipient must come first, as last() needs a non-empty list,
            // which only a recipient opened in this group guarantees.
            if (isRecipientField(f) && (!inRecipient || startsAnotherRecipient(ds.recipients.last(), f))) {
                ds.recipients.append(RecipientStatus());
                inRecipient = true;
            }
            // Tested after the append above, so the field that opens a recipient is also stored in
            // it. Extension fields that follow stay with that recipient.
            if (inRecipient) {
                applyRecipientField(ds.recipients.last(), f);
            } else {
                applyMessageField(ds, f);
            }
        }
    }
}

} // namespace

DeliveryStatus parseDeliveryStatus(const QByteArray &body)
{
    DeliveryStatus ds;
    readGroups(ds, readFieldGroups(body));
    return ds;
}

DeliveryStatus deliveryStatus(Content *content)
{
    // Without such a part the result is a default DeliveryStatus, the same as for a part that
    // holds no fields.
    Content *part = findPart(content, {"message/delivery-status", "message/global-delivery-status"});
    return part ? parseDeliveryStatus(part->decodedContent()) : DeliveryStatus();
}

} // namespace Reports
} // namespace Velmo
