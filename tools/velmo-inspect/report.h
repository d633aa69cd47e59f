// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "entityinfo.h"
#include "messagesource.h"
#include "summary.h"

#include <QStringList>
#include <QVector>

namespace Inspect {

/**
 * The default output for one message: a title line naming where it came from, the decoded
 * message headers, the classification, then the MIME tree drawn with box-drawing lines, one
 * entity a line.
 */
QStringList messageReport(const RawMessage &raw, const MessageSummary &summary, const QVector<EntityInfo> &tree);

/**
 * A tree drawn with box-drawing lines: one line per node, given in depth-first order by its
 * depth (0 for a root) and its text.
 */
QStringList drawTree(const QVector<int> &depths, const QStringList &texts);

/** The MIME tree alone, one line per entity, in the order of @p tree (as describeTree gives it). */
QStringList treeLines(const QVector<EntityInfo> &tree);

/** "FILE" for a message file, "FILE, message N at byte OFFSET" for a message of an mbox. */
QString messageTitle(const RawMessage &raw);

} // namespace Inspect
