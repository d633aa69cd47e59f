// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Inspect {

/** What velmo-inspect does with each message; exactly one per run. */
enum class Mode { Report, Json, Text, Threads, Part, Extract, Check, Split, ToMbox };

struct Options
{
    Mode mode = Mode::Report;
    bool forceMbox = false;
    /** The index path of --part; empty for the message itself. */
    QString partPath;
    QString extractDirectory;
    /** The directory of --split. */
    QString splitDirectory;
    /** The mbox of --to-mbox. */
    QString mboxFile;
    QStringList files;
};

/** The exit statuses of velmo-inspect. */
enum ExitStatus { ExitOk = 0, ExitDifferences = 1, ExitUsageOrInput = 2 };

/**
 * Reads the command line. Returns the options to run with; or nothing, with the status to exit
 * with in @p exitStatus, when the command line asked for help or the version (printed here) or
 * is wrong (reported on standard error).
 */
std::optional<Options> parseCommandLine(const QStringList &arguments, int *exitStatus);

} // namespace Inspect
