// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file reports.h Reading the machine-readable part of "multipart/report" messages (RFC 6522):
 * delivery status notifications (bounces, RFC 3464) and message disposition notifications (read
 * receipts, RFC 8098).
 */

#include <velmo/mdn.h>
#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

namespace Velmo {

class Content;

namespace Reports {

/** A field as received: its name and its unfolded value. */
struct VELMO_EXPORT Field
{
    /** The field name as written ("Final-Recipient", "X-Postfix-Queue-ID", ...). */
    QByteArray name;
    /** The value, unfolded, without the white space around it. */
    QString value;
};

/**
 * A value of the form "type; text", such as "rfc822; joe@example.org", "dns; mx.example.org" or
 * "smtp; 550 5.1.1 unknown user". Without a ';' the whole value is the text.
 */
struct VELMO_EXPORT TypedValue
{
    /** The type, lower case ("rfc822", "dns", "smtp", "x-local", ...); empty when absent. */
    QByteArray type;
    /** What follows the ';' (an address, a host name, a reply), without the white space around it. */
    QString text;

    /** True when the field was missing or empty. */
    bool isEmpty() const { return type.isEmpty() && text.isEmpty(); }
};

/** What happened to the message for one recipient (RFC 3464 2.3). */
struct VELMO_EXPORT RecipientStatus
{
    /** The Action field (RFC 3464 2.3.3). */
    enum Action {
        ActionUnknown, ///< missing, or none of the five below
        Failed, ///< "failed": the message could not be delivered
        Delayed, ///< "delayed": not delivered yet; delivery will be tried again
        Delivered, ///< "delivered": delivered to the recipient's mailbox
        Relayed, ///< "relayed": handed on to a system that sends no reports
        Expanded, ///< "expanded": delivered, and forwarded to the members of a list or alias
    };

    /**
     * The Original-Recipient, as the sender addressed the recipient (the ORCPT of RFC 3461 4.2);
     * an address of type "rfc822" has its xtext escapes decoded ("joe+2Btag@example.org" is
     * "joe+tag@example.org"), malformed escapes kept as written. Empty when missing. The field
     * as written is in fields.
     */
    TypedValue originalRecipient;
    /** The Final-Recipient, the address the report is about ("rfc822; joe@example.org"), as written. */
    TypedValue finalRecipient;
    /** The Action field; ActionUnknown when missing or not one of the five of RFC 3464 2.3.3. */
    Action action = ActionUnknown;
    /** The status code "class.subject.detail" (RFC 3463), such as "5.1.1"; empty when missing. */
    QByteArray status;
    /** The Remote-MTA, the server that gave the answer ("dns; mx.example.org"); empty when missing. */
    TypedValue remoteMta;
    /** The Diagnostic-Code, that server's answer ("smtp; 550 5.1.1 unknown user"); empty when missing. */
    TypedValue diagnosticCode;
    /** The Last-Attempt-Date; invalid when missing or unreadable. */
    QDateTime lastAttemptDate;
    /** The Will-Retry-Until of a delayed delivery; invalid when missing or unreadable. */
    QDateTime willRetryUntil;
    /** The Final-Log-ID, the reporting server's name for the delivery; empty when missing. */
    QString finalLogId;
    /** Every field of this recipient in order, extension fields included. */
    QVector<Field> fields;
};

/** A delivery status notification (RFC 3464 2.1): per-message fields and the recipients. */
struct VELMO_EXPORT DeliveryStatus
{
    /** The Reporting-MTA, the server that wrote the report ("dns; mx.example.org"); empty when missing. */
    TypedValue reportingMta;
    /** The DSN-Gateway, when a gateway translated the report from another mail system. */
    TypedValue dsnGateway;
    /** The Received-From-MTA, the server the message came from; empty when missing. */
    TypedValue receivedFromMta;
    /**
     * The Original-Envelope-Id that the sender gave with the message (the ENVID of RFC 3461 4.4),
     * its xtext escapes decoded as in RecipientStatus::originalRecipient; empty when missing.
     */
    QString originalEnvelopeId;
    /** The Arrival-Date; invalid when missing or unreadable. */
    QDateTime arrivalDate;
    /** The per-message fields in order, extension fields included. */
    QVector<Field> fields;
    /** One entry per recipient group, in order. */
    QVector<RecipientStatus> recipients;

    /** True when at least one recipient was reported. */
    bool isValid() const { return !recipients.isEmpty(); }
};

/** A message disposition notification (RFC 8098 3.1, with the fields of RFC 3798). */
struct VELMO_EXPORT DispositionNotification
{
    /** The Reporting-UA value, such as "pc.example.com; Mailer 1.0". */
    QString reportingUserAgent;
    /** The MDN-Gateway, when a gateway translated the notification; empty when missing. */
    TypedValue mdnGateway;
    /**
     * The Original-Recipient, as the sender addressed the recipient; an address of type "rfc822"
     * has its xtext escapes decoded as in RecipientStatus::originalRecipient. Empty when missing.
     */
    TypedValue originalRecipient;
    /** The Final-Recipient, the recipient the notification is about ("rfc822; joe@example.org"). */
    TypedValue finalRecipient;
    /** The Original-Message-ID without angle brackets. */
    QByteArray originalMessageId;
    /** True when the Disposition field was read; the four values below are valid then. */
    bool hasDisposition = false;
    /** The action mode of the Disposition field. */
    MDN::ActionMode actionMode = MDN::ActionManual;
    /** The sending mode of the Disposition field. */
    MDN::SendingMode sendingMode = MDN::SendingManual;
    /** The disposition type of the Disposition field. */
    MDN::DispositionType type = MDN::MdnDisplayed;
    /** The modifiers this library knows, in order; others are left out. */
    QVector<MDN::DispositionModifier> modifiers;
    /** The Failure field, why no proper notification could be made; empty when missing. */
    QString failure;
    /** The Error field; empty when missing. */
    QString error;
    /** The Warning field; empty when missing. */
    QString warning;
    /** Every field in order, extension fields included. */
    QVector<Field> fields;

    /** True when the notification names its final recipient and its disposition. */
    bool isValid() const { return hasDisposition && !finalRecipient.isEmpty(); }
};

/**
 * Reads the body of a "message/delivery-status" or "message/global-delivery-status" entity:
 * groups of fields separated by empty lines, the per-message group first. Reading is lenient:
 * several empty lines count as one, a group that begins with a recipient field is a recipient,
 * and a second Final-Recipient or Original-Recipient starts the next recipient even without an
 * empty line. Unknown fields are kept in the field lists; MIME fields are dropped, and a group
 * after a "Content-Transfer-Encoding: base64" field is decoded (some producers nest the
 * recipient group so). Values are read as UTF-8 where they are valid UTF-8, else as ISO-8859-1. Never fails; a body
 * with nothing of the kind gives an invalid report.
 */
VELMO_EXPORT DeliveryStatus parseDeliveryStatus(const QByteArray &body);

/** Reads the body of a "message/disposition-notification" entity; lenient as parseDeliveryStatus(). */
VELMO_EXPORT DispositionNotification parseDispositionNotification(const QByteArray &body);

/**
 * The delivery status in the tree of @p content: the first entity of type
 * "message/delivery-status" or "message/global-delivery-status" at or below it (encapsulated
 * messages are not entered), its body decoded and read by parseDeliveryStatus(). An invalid
 * report when there is none or @p content is null.
 */
VELMO_EXPORT DeliveryStatus deliveryStatus(Content *content);

/** The disposition notification in the tree of @p content, found as deliveryStatus() finds its part. */
VELMO_EXPORT DispositionNotification dispositionNotification(Content *content);

/**
 * The message a report is about, as the report returned it: the first child of @p report of
 * type "message/rfc822", "message/global" or "text/rfc822-headers", or null. For a
 * "text/rfc822-headers" part only the head is there.
 */
VELMO_EXPORT Content *reportedMessage(Content *report);

} // namespace Reports
} // namespace Velmo
