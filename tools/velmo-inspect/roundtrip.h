// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

namespace Inspect {

/**
 * The --check test of one message's bytes (LF line ends). Two properties must hold:
 * - a frozen parse reproduces the bytes exactly in encodedContent();
 * - the message parsed, assembled and encoded again parses back to the same summary and the
 *   same tree: the same entities with the same types, charsets, encodings, dispositions, file
 *   names and decoded bodies.
 * Returns one line per difference found; an empty list when the message passes.
 */
QStringList roundTripDifferences(const QByteArray &bytes);

} // namespace Inspect
