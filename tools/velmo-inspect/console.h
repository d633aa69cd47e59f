// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace Inspect {

/**
 * @p text from a message, made safe to show on a terminal: a header or a file name may carry
 * escape sequences or bidirectional overrides that would rewrite what the user sees. C0
 * controls and DEL become their control pictures (U+2400 ...), C1 controls and the bidi
 * embedding, override and isolate characters become U+FFFD.
 */
QString displaySafe(const QString &text);

/** Writes @p bytes to standard output unchanged. */
void writeOut(const QByteArray &bytes);
/** Writes @p line in UTF-8 and a line feed to standard output. */
void writeLine(const QString &line);
/** Writes "velmo-inspect: ", @p message and a line feed to standard error, below any status line. */
void reportError(const QString &message);

/**
 * Shows @p line as the status line on standard error, replacing the one shown before; the
 * caller makes sure standard error is a terminal.
 */
void showStatus(const QString &line);
/** Erases the status line, if one is shown. */
void clearStatus();

bool stdoutIsTerminal();
bool stderrIsTerminal();

} // namespace Inspect
