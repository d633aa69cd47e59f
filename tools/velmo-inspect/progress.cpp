// SPDX-License-Identifier: LGPL-2.1-or-later
#include "progress.h"

#include "console.h"

namespace Inspect {

namespace {

constexpr qint64 redrawIntervalMs = 200;
constexpr double mebibyte = 1024.0 * 1024.0;

} // namespace

// The initialiser of mShareTerminalWithOutput reads mEnabled, so mEnabled must stay declared
// before it: members are initialised in declaration order.
ProgressLine::ProgressLine(const QString &source, qint64 totalBytes)
    : mSource(displaySafe(source))
    , mTotalBytes(totalBytes)
    , mEnabled(stderrIsTerminal())
    , mShareTerminalWithOutput(mEnabled && stdoutIsTerminal())
{
    mClock.start();
}

ProgressLine::~ProgressLine() { clearStatus(); }

void ProgressLine::update(int messages, qint64 bytes)
{
    const qint64 now = mClock.elapsed();
    // mLastDraw starts at 0, so nothing is drawn in the first 200 ms.
    if (!mEnabled || now - mLastDraw < redrawIntervalMs) {
        return;
    }
    mLastDraw = now;
    const double seconds = qMax(now, qint64(1)) / 1000.0;
    QString line = QStringLiteral("%1: %2 messages, %3 MiB")
                       .arg(mSource, QString::number(messages), QString::number(bytes / mebibyte, 'f', 1));
    // Leaves out the share when the size is unknown (-1) and avoids dividing by 0; 50 of 200 bytes
    // give 25%.
    if (mTotalBytes > 0) {
        line += QStringLiteral(" (%1%)").arg(100 * bytes / mTotalBytes);
    }
    // The rate is an average since construction: 50 MiB after 2000 ms give 25.0 MiB/s.
    line += QStringLiteral(", %1 MiB/s").arg(bytes / mebibyte / seconds, 0, 'f', 1);
    showStatus(line);
}

void ProgressLine::makeRoomForOutput()
{
    if (mShareTerminalWithOutput) {
        clearStatus();
    }
}

} // namespace Inspect
