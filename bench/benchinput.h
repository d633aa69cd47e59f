// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

namespace BenchInput {

// The messages of the given mbox files, message files and directories (searched recursively for
// *.msg, *.eml and *.txt), each with LF line ends, loaded into memory.
QVector<QByteArray> load(const QStringList &paths);

// The messages of one mbox (split at "From " lines that follow an empty line).
QVector<QByteArray> splitMbox(const QByteArray &mbox);

} // namespace BenchInput
