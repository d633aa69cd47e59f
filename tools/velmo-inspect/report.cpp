// SPDX-License-Identifier: LGPL-2.1-or-later
#include "report.h"

#include "console.h"

namespace Inspect {

namespace {

const QString branch = QStringLiteral("├─ ");
const QString lastBranch = QStringLiteral("└─ ");
const QString pipe = QStringLiteral("│  ");
const QString gap = QStringLiteral("   ");

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// "1.2  text/plain  charset=utf-8  quoted-printable  inline  "name.txt"  120 bytes"
QString entityText(const EntityInfo &entity)
{
    QStringList fields;
    if (!entity.index.isEmpty()) {
        fields << entity.index;
    }
    fields << displaySafe(QString::fromLatin1(entity.mimeType));
    if (!entity.charset.isEmpty()) {
        fields << QStringLiteral("charset=") + displaySafe(QString::fromLatin1(entity.charset));
    }
    fields << entity.encoding;
    if (!entity.disposition.isEmpty()) {
        fields << entity.disposition;
    }
    if (!entity.fileName.isEmpty()) {
        fields << QLatin1Char('"') + displaySafe(entity.fileName) + QLatin1Char('"');
    }
    if (entity.decodedSize >= 0) {
        fields << QStringLiteral("%1 bytes").arg(entity.decodedSize);
    }
    return fields.join(QLatin1String("  "));
}

} // namespace

QStringList treeLines(const QVector<EntityInfo> &tree)
{
    // An entity is the last of its siblings when no later entity of the same depth comes
    // before one of a smaller depth. Scanning backwards finds that for all entities in one pass.
    QVector<bool> isLast(tree.size());
    QVector<bool> siblingSeen;
    for (int i = tree.size() - 1; i >= 0; --i) {
        const int depth = tree.at(i).depth;
        siblingSeen.resize(depth + 1);
        isLast[i] = !siblingSeen.at(depth);
        siblingSeen[depth] = true;
    }

    QStringList lines;
    lines.reserve(tree.size());
    // The guide columns of the current line: one per ancestor below the root.
    QVector<bool> ancestorIsLast;
    for (int i = 0; i < tree.size(); ++i) {
        const int depth = tree.at(i).depth;
        QString prefix;
        if (depth > 0) {
            ancestorIsLast.resize(depth - 1);
            for (const bool last : qAsConst(ancestorIsLast)) {
                prefix += last ? gap : pipe;
            }
            prefix += isLast.at(i) ? lastBranch : branch;
            ancestorIsLast.append(isLast.at(i));
        }
        lines << prefix + entityText(tree.at(i));
    }
    return lines;
}

QString messageTitle(const RawMessage &raw)
{
    const QString source = displaySafe(raw.source);
    if (!raw.fromMbox) {
        return source;
    }
    return QStringLiteral("%1, message %2 at byte %3")
        .arg(source, QString::number(raw.number), QString::number(raw.offset));
}

QStringList messageReport(const RawMessage &raw, const MessageSummary &summary, const QVector<EntityInfo> &tree)
{
    QStringList lines;
    lines << QStringLiteral("== ") + messageTitle(raw);
    if (summary.subject) {
        lines << QStringLiteral("Subject: ") + displaySafe(*summary.subject);
    }
    const auto addMailboxes = [&lines](const char *name, const QVector<Velmo::Types::Mailbox> &mailboxes) {
        if (!mailboxes.isEmpty()) {
            lines << QLatin1String(name) + QStringLiteral(": ") + displaySafe(displayMailboxes(mailboxes));
        }
    };
    addMailboxes("From", summary.from);
    addMailboxes("To", summary.to);
    addMailboxes("Cc", summary.cc);
    if (summary.date.isValid()) {
        lines << QStringLiteral("Date: ") + isoDate(summary.date);
    }
    if (!summary.messageId.isEmpty()) {
        lines << QStringLiteral("Message-ID: <") + displaySafe(QString::fromLatin1(summary.messageId))
                + QLatin1Char('>');
    }
    lines << QStringLiteral("Signed: %1  Encrypted: %2  Attachments: %3  Invitation: %4")
                 .arg(yesNo(summary.isSigned), yesNo(summary.isEncrypted), yesNo(summary.hasAttachment),
                     yesNo(summary.hasInvitation));
    lines << treeLines(tree);
    return lines;
}

} // namespace Inspect
