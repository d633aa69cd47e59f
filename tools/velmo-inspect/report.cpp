// SPDX-License-Identifier: LGPL-2.1-or-later
#include "report.h"

#include "console.h"

namespace Inspect {

namespace {

// These four pieces have the same width of three characters, so that the columns of drawTree()
// line up at any depth.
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
    // A negative size is left out, while an empty body is shown as 0 bytes.
    if (entity.decodedSize >= 0) {
        fields << QStringLiteral("%1 bytes").arg(entity.decodedSize);
    }
    return fields.join(QLatin1String("  "));
}

QString urls(const QList<QUrl> &list)
{
    QStringList shown;
    for (const QUrl &url : list) {
        shown << displaySafe(url.toString());
    }
    return shown.join(QLatin1String(", "));
}

// A value without a type is shown as its text alone: type rfc822 with text a@b gives "rfc822;
// a@b", no type gives "a@b".
QString typed(const Velmo::Reports::TypedValue &value)
{
    const QString type = displaySafe(QString::fromLatin1(value.type));
    return type.isEmpty() ? displaySafe(value.text) : type + QStringLiteral("; ") + displaySafe(value.text);
}

// "List: <id> "description"", then one line per URL field that the message has.
QStringList listLines(const Velmo::MailingList &list)
{
    QStringList lines;
    if (list.isEmpty()) {
        return lines;
    }
    QString title = QStringLiteral("List: <%1>").arg(displaySafe(QString::fromUtf8(list.id)));
    if (!list.description.isEmpty()) {
        title += QStringLiteral("  \"%1\"").arg(displaySafe(list.description));
    }
    lines << title;
    // Adds nothing for an empty list, so the calls below need no conditions of their own.
    const auto add = [&lines](const char *name, const QList<QUrl> &list, const QString &note = QString()) {
        if (!list.isEmpty()) {
            // All three values go into one arg() call, which replaces the markers in a single
            // pass. With chained calls, a %2F inside a URL would be taken for the marker %2.
            lines << QStringLiteral("  %1: %2%3").arg(QLatin1String(name), urls(list), note);
        }
    };
    if (!list.postingAllowed) {
        lines << QStringLiteral("  Post: NO");
    }
    add("Post", list.post);
    add("Unsubscribe", list.unsubscribe, list.oneClickUnsubscribe ? QStringLiteral("  (one-click)") : QString());
    add("Subscribe", list.subscribe);
    add("Help", list.help);
    add("Owner", list.owner);
    add("Archive", list.archive);
    return lines;
}

// "Delivery report from dns; mx", then per recipient "  failed 5.1.1 rfc822; a@b (smtp; 550 ...)".
QStringList deliveryLines(const Velmo::Reports::DeliveryStatus &status)
{
    QStringList lines;
    if (!status.isValid()) {
        return lines;
    }
    lines << QStringLiteral("Delivery report: ")
            + (status.reportingMta.isEmpty() ? QStringLiteral("(no Reporting-MTA)") : typed(status.reportingMta));
    for (const Velmo::Reports::RecipientStatus &r : status.recipients) {
        const QString action = actionToken(r.action);
        QString line = QStringLiteral("  ") + (action.isEmpty() ? QStringLiteral("(no action)") : action);
        if (!r.status.isEmpty()) {
            line += QLatin1Char(' ') + QString::fromLatin1(r.status);
        }
        // The final recipient is preferred, with the original one as the fallback when it is
        // empty.
        line += QLatin1Char(' ') + typed(r.finalRecipient.isEmpty() ? r.originalRecipient : r.finalRecipient);
        if (!r.diagnosticCode.isEmpty()) {
            line += QStringLiteral(" (") + typed(r.diagnosticCode) + QLatin1Char(')');
        }
        lines << line;
    }
    return lines;
}

// "Disposition notification: manual-action/MDN-sent-manually; displayed", then who and which message.
QStringList dispositionLines(const Velmo::Reports::DispositionNotification &n)
{
    QStringList lines;
    if (!n.isValid()) {
        return lines;
    }
    // Shows the text of the stored field instead of composing it from other members. The first
    // match in any letter case wins; without one, the heading line is left out.
    for (const Velmo::Reports::Field &field : n.fields) {
        if (field.name.compare("Disposition", Qt::CaseInsensitive) == 0) {
            lines << QStringLiteral("Disposition notification: ") + displaySafe(field.value);
            break;
        }
    }
    lines << QStringLiteral("  by ") + typed(n.finalRecipient);
    if (!n.originalMessageId.isEmpty()) {
        lines << QStringLiteral("  for <%1>").arg(displaySafe(QString::fromUtf8(n.originalMessageId)));
    }
    return lines;
}

} // namespace

// Needs depths and texts of equal length. For depths 0, 1, 2, 1 the backward pass marks the second
// node as not last, because the fourth has already been seen at depth 1, and the others as last.
// The lines then begin with nothing, "├─ ", "│  └─ " and "└─ ".
QStringList drawTree(const QVector<int> &depths, const QStringList &texts)
{
    // A node is the last of its siblings when no later node of the same depth comes before one
    // of a smaller depth. Scanning backwards finds that for all nodes in one pass.
    QVector<bool> isLast(depths.size());
    QVector<bool> siblingSeen;
    for (int i = depths.size() - 1; i >= 0; --i) {
        const int depth = depths.at(i);
        // Shrinking forgets what was seen at deeper levels, since those nodes belong to another
        // parent; growing adds entries that are false.
        siblingSeen.resize(depth + 1);
        isLast[i] = !siblingSeen.at(depth);
        siblingSeen[depth] = true;
    }

    QStringList lines;
    lines.reserve(depths.size());
    // The guide columns of the current line: one per ancestor below the root.
    QVector<bool> ancestorIsLast;
    for (int i = 0; i < depths.size(); ++i) {
        const int depth = depths.at(i);
        QString prefix;
        if (depth > 0) {
            // Keeps the entries for depths 1 to depth - 1, which are the ancestors of this node,
            // and drops those of the previous branch. A root draws no guide and so has no entry.
            // This relies on a node being at most one level deeper than the one before it.
            ancestorIsLast.resize(depth - 1);
            for (const bool last : qAsConst(ancestorIsLast)) {
                // Below a last sibling the vertical line has ended, so its column stays blank.
                prefix += last ? gap : pipe;
            }
            prefix += isLast.at(i) ? lastBranch : branch;
            // Becomes the ancestor entry for any children that follow on the next lines.
            ancestorIsLast.append(isLast.at(i));
        }
        lines << prefix + texts.at(i);
    }
    return lines;
}

// Splits the entities into the two parallel lists that drawTree() takes, and relies on the tree
// being in depth-first order.
QStringList treeLines(const QVector<EntityInfo> &tree)
{
    QVector<int> depths;
    QStringList texts;
    for (const EntityInfo &entity : tree) {
        depths.append(entity.depth);
        texts.append(entityText(entity));
    }
    return drawTree(depths, texts);
}

QString messageTitle(const RawMessage &raw)
{
    const QString source = displaySafe(raw.source);
    // A Maildir message has its own file and a single message is the whole input, so the source
    // alone identifies it.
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
    // A subject that is present but empty still gets a line; a missing one does not.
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
    // These three lists are empty when the message has no such data, so no heading is left behind.
    lines << listLines(summary.list) << deliveryLines(summary.deliveryStatus) << dispositionLines(summary.disposition);
    lines << treeLines(tree);
    return lines;
}

} // namespace Inspect
