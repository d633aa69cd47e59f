// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Inspect {

/**
 * A file name made from @p proposed, a name taken from a mail and therefore hostile, that names
 * a plain new entry inside a directory and is harmless to show and to type:
 * - only what follows the last '/' or '\' is kept;
 * - control characters and line or paragraph separators become '_'; other invisible format
 *   characters (bidi overrides among them) are dropped;
 * - white space at both ends, and dots at the start, are removed (so "." and ".." and hidden
 *   names cannot come out); a leading '-' becomes '_' so the name is never read as an option;
 * - the name is cut to at most maxNameBytes bytes in the file-name encoding, keeping a short
 *   extension, without splitting a character.
 * Returns an empty string when nothing usable remains.
 */
QString sanitizedFileName(const QString &proposed);

/** Room is left below NAME_MAX (255) for the "-N" that makes a name unique. */
constexpr int maxNameBytes = 240;

/** @p name with "-N" put before its extension: ("a.txt", 2) gives "a-2.txt". */
QString numberedName(const QString &name, int number);

/**
 * Writes new files into one directory and never touches an existing entry: each file is
 * created exclusively (O_CREAT|O_EXCL, so neither an existing file nor a symbolic link planted
 * under that name is followed), and a taken name gets "-2", "-3", ... before its extension.
 */
class UniqueFileWriter
{
public:
    explicit UniqueFileWriter(const QString &directory);

    /**
     * Writes @p data under @p name (already sanitised) or the first free numbered form of it.
     * Returns the path written, or an empty string with the reason in @p error.
     */
    QString write(const QString &name, const QByteArray &data, QString *error);

private:
    QString mDirectory;
    // The next number to try for each name, so many files of one name cost linear time.
    QHash<QString, int> mNextNumber;
};

} // namespace Inspect
