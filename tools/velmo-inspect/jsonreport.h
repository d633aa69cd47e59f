// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "entityinfo.h"
#include "messagesource.h"
#include "summary.h"

#include <QByteArray>
#include <QJsonObject>
#include <QVector>

namespace Inspect {

/**
 * What the --json record says about the message itself: every field except those telling where
 * it was found ("source", "number", "offset").
 */
QJsonObject summaryJson(const MessageSummary &summary, const QVector<EntityInfo> &tree);

/**
 * The --json record of one message, schema 1 (described in tools/velmo-inspect.md). Fields are
 * only ever added, never renamed or given another meaning; a change of meaning would raise
 * "schema".
 */
QJsonObject messageJson(const RawMessage &raw, const MessageSummary &summary, const QVector<EntityInfo> &tree);

/** The record as one line of JSON Lines: compact, UTF-8, ending in LF. */
QByteArray jsonLine(const QJsonObject &record);

} // namespace Inspect
