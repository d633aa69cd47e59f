// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

namespace BenchInput {

// The messages of the given mbox files, message files and directories, each with LF line ends,
// loaded into memory. Directories are searched recursively for *.msg, *.eml, *.txt and *.ntx,
// leaving out licence texts and the decoded bodies that come with the test messages.
QVector<QByteArray> load(const QStringList &paths);

// The messages of one mbox (split at "From " lines that follow an empty line).
QVector<QByteArray> splitMbox(const QByteArray &mbox);

// The slow-input set: messages of a few megabytes built to hit the worst case of one part of the
// parser each. Input 0 is ordinary mail of the same size, the yardstick for the others.
int slowInputCount();
const char *slowInputName(int which);
QByteArray slowInput(int which);

// The inputs of the codec measurements: @p size random bytes (for base64), and text with some
// 8-bit bytes and line ends, as quoted-printable bodies hold (4% 8-bit bytes, 2% line ends).
QByteArray randomBytes(int size);
QByteArray textBytes(int size);

} // namespace BenchInput
