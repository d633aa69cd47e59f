// SPDX-License-Identifier: LGPL-2.1-or-later
#include "threadlist.h"

#include "console.h"
#include "report.h"
#include "summary.h"

#include <velmo/message.h>

namespace Inspect {

using namespace Velmo;

namespace {

// Deeper levels are drawn at this depth with their depth written out, so that a long chain of
// answers does not draw lines of quadratic length.
constexpr int maxDrawnDepth = 24;

} // namespace

// Each call appends exactly one item and one label, so an index into mItems also finds the label
// in mLabels; lines() depends on this.
void ThreadList::add(const RawMessage &raw, Message &message)
{
    mItems.append(ThreadItem::fromMessage(&message));
    QStringList fields;
    // This reference points into mItems, so nothing may be appended there while it is in use.
    const ThreadItem &item = mItems.last();
    fields << (item.subject.isEmpty() ? QStringLiteral("(no subject)") : displaySafe(item.subject));
    if (const Headers::From *from = message.from(false)) {
        fields << displaySafe(displayMailboxes(from->mailboxes()));
    }
    if (const Headers::Date *date = message.date(false)) {
        fields << isoDate(date->dateTime());
    }
    fields << QLatin1Char('[') + messageTitle(raw) + QLatin1Char(']');
    // Empty fields, such as an invalid date, would otherwise leave a doubled separator in the
    // label.
    fields.removeAll(QString());
    mLabels.append(fields.join(QLatin1String("  ")));
}

QStringList ThreadList::lines() const
{
    const ThreadForest forest = threadMessages(mItems);
    QVector<int> depths;
    QStringList texts;
    for (const int root : forest.roots) {
        // An explicit stack walks each tree in depth-first order, so a long chain of answers does
        // not deepen the call stack.
        QVector<QPair<int, int>> pending {{root, 0}};
        while (!pending.isEmpty()) {
            const auto [node, depth] = pending.takeLast();
            const ThreadNode &n = forest.nodes.at(node);
            // A negative item marks a node without a message of its own, which must not be used to
            // index mLabels.
            QString text = n.item >= 0 ? mLabels.at(n.item)
                : n.messageId.isEmpty()
                ? QStringLiteral("(messages of the same subject)")
                : QStringLiteral("(missing: <%1>)").arg(displaySafe(QString::fromUtf8(n.messageId)));
            // Depth 24 is drawn as it is; depth 25 is drawn at 24 with "[depth 25] " in front.
            if (depth > maxDrawnDepth) {
                text = QStringLiteral("[depth %1] ").arg(depth) + text;
            }
            depths.append(qMin(depth, maxDrawnDepth));
            texts.append(text);
            // Children are pushed in reverse because the last one pushed is taken first: for
            // children 4 and 7, 4 and its whole subtree come out before 7.
            for (auto it = n.children.crbegin(); it != n.children.crend(); ++it) {
                pending.append({*it, depth + 1});
            }
        }
    }
    QStringList lines = drawTree(depths, texts);
    const auto counted = [](int n, const char *one, const char *many) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    // The count covers added messages, not drawn nodes, so placeholders are left out.
    lines.prepend(counted(mItems.size(), "message", "messages") + QStringLiteral(" in ")
        + counted(forest.roots.size(), "thread", "threads"));
    return lines;
}

} // namespace Inspect
