// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsonreport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Inspect {

namespace {

constexpr int schemaVersion = 1;

QJsonValue stringOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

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

} // namespace

QJsonObject summaryJson(const MessageSummary &summary, const QVector<EntityInfo> &tree)
{
    QJsonArray parts;
    for (const EntityInfo &entity : tree) {
        parts.append(entityJson(entity));
    }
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
        {QStringLiteral("parts"), parts},
    };
}

QJsonObject messageJson(const RawMessage &raw, const MessageSummary &summary, const QVector<EntityInfo> &tree)
{
    QJsonObject record = summaryJson(summary, tree);
    record.insert(QStringLiteral("source"), raw.source);
    record.insert(QStringLiteral("number"), raw.number);
    record.insert(QStringLiteral("offset"), double(raw.offset));
    return record;
}

QByteArray jsonLine(const QJsonObject &record) { return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n'; }

} // namespace Inspect
