// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace Inspect {

/**
 * The progress line shown on standard error while an mbox is read: messages, bytes and rate.
 * It is drawn only when standard error is a terminal, at most a few times a second, and is
 * erased before output goes to the same terminal and when the mbox is done, so it never ends
 * up in a file or a pipe.
 */
class ProgressLine
{
public:
    /** @p totalBytes is the size of the input, or -1 when it is not known. */
    ProgressLine(const QString &source, qint64 totalBytes);
    ~ProgressLine();

    /** Redraws the line when enough time has passed since the last time. */
    void update(int messages, qint64 bytes);
    /** Removes the line if standard output is the terminal it is drawn on, before writing there. */
    void makeRoomForOutput();

private:
    QString mSource;
    qint64 mTotalBytes;
    bool mEnabled;
    bool mShareTerminalWithOutput;
    QElapsedTimer mClock;
    qint64 mLastDraw = 0;
};

} // namespace Inspect
