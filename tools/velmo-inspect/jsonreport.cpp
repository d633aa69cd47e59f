// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsonreport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Inspect {

namespace {

// Written as "schema" in each record, so that a reader can tell which layout it has.
constexpr int schemaVersion = 1;

// Null and empty strings both become JSON null, so a reader cannot tell a missing field from an
// empty one. Where that difference matters, as for the subject, the caller must choose the value
// itself.
QJsonValue stringOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// No mailboxes give an empty array, not null, so a reader can loop without a check. A mailbox
// without a display name has "" as its name.
QJsonArray mailboxesJson(const QVector<Velmo::Types::Mailbox> &mailboxes)
{
    QJsonArray list;
    for (const Velmo::Types::Mailbox &mailbox : mailboxes) {
        list.append(QJsonObject {
            {QStringLiteral("name"), mailbox.name()},
            {QStringLiteral("address"), mailbox.addrSpec().asString()},
        });
    }
    return list;
}

QJsonObject entityJson(const EntityInfo &entity)
{
    // The index stays a string even when empty, since "" stands for the message itself. A size of
    // 0 is written as 0, and the -1 of a container as null. The size passes through double, which
    // holds whole numbers exactly up to 2^53. The digest is not written.
    return QJsonObject {
        {QStringLiteral("index"), entity.index},
        {QStringLiteral("depth"), entity.depth},
        {QStringLiteral("type"), QString::fromLatin1(entity.mimeType)},
        {QStringLiteral("charset"), stringOrNull(QString::fromLatin1(entity.charset))},
        {QStringLiteral("encoding"), entity.encoding},
        {QStringLiteral("disposition"), stringOrNull(entity.disposition)},
        {QStringLiteral("filename"), stringOrNull(entity.fileName)},
        {QStringLiteral("size"), entity.decodedSize >= 0 ? QJsonValue(double(entity.decodedSize)) : QJsonValue()},
    };
}

QJsonArray urlsJson(const QList<QUrl> &urls)
{
    QJsonArray list;
    for (const QUrl &url : urls) {
        // FullyEncoded keeps the address in ASCII, ready to be used as a link: a space comes out
        // as %20.
        list.append(url.toString(QUrl::FullyEncoded));
    }
    return list;
}

QJsonValue listJson(const Velmo::MailingList &list)
{
    // A default QJsonValue is null, so mail without list data still has the "list" key, and a
    // reader tests the value and not the presence of the key.
    if (list.isEmpty()) {
        return QJsonValue();
    }
    // Texts that are missing become null, while missing addresses become empty arrays.
    return QJsonObject {
        {QStringLiteral("id"), stringOrNull(QString::fromUtf8(list.id))},
        {QStringLiteral("description"), stringOrNull(list.description)},
        {QStringLiteral("postingAllowed"), list.postingAllowed},
        {QStringLiteral("post"), urlsJson(list.post)},
        {QStringLiteral("unsubscribe"), urlsJson(list.unsubscribe)},
        {QStringLiteral("oneClickUnsubscribe"), list.oneClickUnsubscribe},
        {QStringLiteral("subscribe"), urlsJson(list.subscribe)},
        {QStringLiteral("help"), urlsJson(list.help)},
        {QStringLiteral("owner"), urlsJson(list.owner)},
        {QStringLiteral("archive"), urlsJson(list.archive)},
    };
}

// {"type": "rfc822", "text": "joe@example.org"}; null for a missing field.
QJsonValue typedJson(const Velmo::Reports::TypedValue &value)
{
    // A value that has text but no type is still written, with "type" as null.
    if (value.isEmpty()) {
        return QJsonValue();
    }
    return QJsonObject {
        {QStringLiteral("type"), stringOrNull(QString::fromLatin1(value.type))},
        {QStringLiteral("text"), value.text},
    };
}

// Each key is present for each recipient, with null where the report gave nothing. The dates rely
// on isoDate() returning an empty string for a date that is not set, which stringOrNull() turns
// into null.
QJsonObject recipientJson(const Velmo::Reports::RecipientStatus &r)
{
    return QJsonObject {
        {QStringLiteral("originalRecipient"), typedJson(r.originalRecipient)},
        {QStringLiteral("finalRecipient"), typedJson(r.finalRecipient)},
        {QStringLiteral("action"), stringOrNull(actionToken(r.action))},
        {QStringLiteral("status"), stringOrNull(QString::fromLatin1(r.status))},
        {QStringLiteral("remoteMta"), typedJson(r.remoteMta)},
        {QStringLiteral("diagnosticCode"), typedJson(r.diagnosticCode)},
        {QStringLiteral("lastAttemptDate"), stringOrNull(isoDate(r.lastAttemptDate))},
        {QStringLiteral("willRetryUntil"), stringOrNull(isoDate(r.willRetryUntil))},
        {QStringLiteral("finalLogId"), stringOrNull(r.finalLogId)},
    };
}

QJsonValue deliveryStatusJson(const Velmo::Reports::DeliveryStatus &status)
{
    // Mail that is not a delivery report gets null here, so a non-null value is enough to
    // recognise one.
    if (!status.isValid()) {
        return QJsonValue();
    }
    QJsonArray recipients;
    // Recipients keep the order of the report, one object each; a report that names none gives an
    // empty array.
    for (const Velmo::Reports::RecipientStatus &r : status.recipients) {
        recipients.append(recipientJson(r));
    }
    return QJsonObject {
        {QStringLiteral("reportingMta"), typedJson(status.reportingMta)},
        {QStringLiteral("dsnGateway"), typedJson(status.dsnGateway)},
        {QStringLiteral("receivedFromMta"), typedJson(status.receivedFromMta)},
        {QStringLiteral("originalEnvelopeId"), stringOrNull(status.originalEnvelopeId)},
        {QStringLiteral("arrivalDate"), stringOrNull(isoDate(status.arrivalDate))},
        {QStringLiteral("recipients"), recipients},
    };
}

QJsonValue dispositionJson(const Velmo::Reports::DispositionNotification &n)
{
    // The same convention as for delivery reports: null unless the message holds a valid
    // notification.
    if (!n.isValid()) {
        return QJsonValue();
    }
    namespace MDN = Velmo::MDN;
    QJsonArray modifiers;
    // Modifiers are written as their protocol tokens, in the order they were parsed. The usual
    // notification without modifiers gives an empty array.
    for (const MDN::DispositionModifier modifier : n.modifiers) {
        modifiers.append(QString::fromLatin1(MDN::dispositionModifierToken(modifier)));
    }
    // The modes and the type are enums and go through their token functions, so they are written
    // without the null case; the free texts and identifiers may be null.
    return QJsonObject {
        {QStringLiteral("reportingUserAgent"), stringOrNull(n.reportingUserAgent)},
        {QStringLiteral("mdnGateway"), typedJson(n.mdnGateway)},
        {QStringLiteral("originalRecipient"), typedJson(n.originalRecipient)},
        {QStringLiteral("finalRecipient"), typedJson(n.finalRecipient)},
        {QStringLiteral("originalMessageId"), stringOrNull(QString::fromUtf8(n.originalMessageId))},
        {QStringLiteral("actionMode"), QString::fromLatin1(MDN::actionModeToken(n.actionMode))},
        {QStringLiteral("sendingMode"), QString::fromLatin1(MDN::sendingModeToken(n.sendingMode))},
        {QStringLiteral("type"), QString::fromLatin1(MDN::dispositionTypeToken(n.type))},
        {QStringLiteral("modifiers"), modifiers},
        {QStringLiteral("failure"), stringOrNull(n.failure)},
        {QStringLiteral("error"), stringOrNull(n.error)},
        {QStringLiteral("warning"), stringOrNull(n.warning)},
    };
}

} // namespace

// The MIME tree is written flat, in the order given. A reader rebuilds the nesting from "index"
// and "depth": "2.1" at depth 2 lies within "2" at depth 1.
QJsonObject summaryJson(const MessageSummary &summary, const QVector<EntityInfo> &tree)
{
    QJsonArray parts;
    for (const EntityInfo &entity : tree) {
        parts.append(entityJson(entity));
    }
    // A missing subject is null but an empty one stays "", which stringOrNull() would merge.
    // QJsonObject keeps its keys sorted, so the order of this list does not show in the output.
    return QJsonObject {
        {QStringLiteral("schema"), schemaVersion},
        {QStringLiteral("subject"), summary.subject ? QJsonValue(*summary.subject) : QJsonValue()},
        {QStringLiteral("from"), mailboxesJson(summary.from)},
        {QStringLiteral("to"), mailboxesJson(summary.to)},
        {QStringLiteral("cc"), mailboxesJson(summary.cc)},
        {QStringLiteral("date"), stringOrNull(isoDate(summary.date))},
        {QStringLiteral("messageId"), stringOrNull(QString::fromLatin1(summary.messageId))},
        {QStringLiteral("signed"), summary.isSigned},
        {QStringLiteral("encrypted"), summary.isEncrypted},
        {QStringLiteral("hasAttachment"), summary.hasAttachment},
        {QStringLiteral("hasInvitation"), summary.hasInvitation},
        {QStringLiteral("list"), listJson(summary.list)},
        {QStringLiteral("deliveryStatus"), deliveryStatusJson(summary.deliveryStatus)},
        {QStringLiteral("dispositionNotification"), dispositionJson(summary.disposition)},
        {QStringLiteral("parts"), parts},
    };
}

QJsonObject messageJson(const RawMessage &raw, const MessageSummary &summary, const QVector<EntityInfo> &tree)
{
    // The origin is added at the same level as the summary. insert() replaces an existing key, so
    // summaryJson() must not use "source", "number" or "offset" itself.
    QJsonObject record = summaryJson(summary, tree);
    record.insert(QStringLiteral("source"), raw.source);
    record.insert(QStringLiteral("number"), raw.number);
    // QJsonValue stores this as a double, so offsets are exact up to 2^53 bytes, far beyond the
    // size of a real mailbox.
    record.insert(QStringLiteral("offset"), double(raw.offset));
    return record;
}

// Compact output has no line breaks, and one inside a string is escaped as \n, so each record
// takes exactly one line and a reader can split the output at line feeds.
QByteArray jsonLine(const QJsonObject &record) { return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n'; }

} // namespace Inspect
