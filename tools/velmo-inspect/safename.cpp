// SPDX-License-Identifier: LGPL-2.1-or-later
#include "safename.h"

#include <QFile>
#include <QFileInfo>

namespace Inspect {

namespace {

// Attempts per name before giving up, so a full or hostile directory cannot keep us looping.
constexpr int maxNumber = 100000;
// A longer "extension" is more likely part of the name itself.
constexpr int maxExtensionLength = 16;

QString lastPathComponent(const QString &name)
{
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

QString withoutUnsafeCharacters(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar ch : name) {
        switch (ch.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            result += QLatin1Char('_');
            break;
        case QChar::Other_Format:
            break;
        default:
            result += ch;
        }
    }
    return result;
}

QString withoutLeadingDotsAndSpaces(const QString &name)
{
    int start = 0;
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace())) {
        ++start;
    }
    return name.mid(start);
}

int extensionStart(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts no extension. The length includes the dot: in a.txt it is 4 and
    // the result is 1. Without an extension the result is the size of the name, so that name.mid()
    // gives an empty string.
    return dot > 0 && name.size() - dot <= maxExtensionLength ? dot : name.size();
}

int encodedSize(const QString &name) { return QFile::encodeName(name).size(); }

// Drops whole characters (a surrogate pair stays together) from the end of the stem.
QString truncated(const QString &name)
{
    if (encodedSize(name) <= maxNameBytes) {
        return name;
    }
    const int dot = extensionStart(name);
    QString stem = name.left(dot);
    const QString extension = name.mid(dot);
    // Measures encoded bytes, as one character may take several. In UTF-8, 300 letters a followed
    // by .txt come down to 236 letters and .txt.
    while (!stem.isEmpty() && encodedSize(stem + extension) > maxNameBytes) {
        const bool pair = stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate()
            && stem.at(stem.size() - 2).isHighSurrogate();
        stem.chop(pair ? 2 : 1);
    }
    return stem.trimmed() + extension;
}

// An entry of any kind, a dangling symbolic link included.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString sanitizedFileName(const QString &proposed)
{
    QString name = withoutUnsafeCharacters(lastPathComponent(proposed));
    // Runs after the format characters are gone, since one of them could stand before a leading
    // dot and shield it from removal.
    name = withoutLeadingDotsAndSpaces(name).trimmed();
    // Checked after trimming, which can bring a '-' to the front: "  -x" gives "_x".
    if (name.startsWith(QLatin1Char('-'))) {
        name[0] = QLatin1Char('_');
    }
    name = truncated(name);
    // Truncation may have left only dots or white space.
    return withoutLeadingDotsAndSpaces(name);
}

QString numberedName(const QString &name, int number)
{
    const int dot = extensionStart(name);
    return name.left(dot) + QLatin1Char('-') + QString::number(number) + name.mid(dot);
}

UniqueFileWriter::UniqueFileWriter(const QString &directory)
    : mDirectory(directory)
{ }

QString UniqueFileWriter::write(const QString &name, const QByteArray &data, QString *error)
{
    // The reference stays valid because nothing else is inserted into mNextNumber during the call.
    // A new name starts at 0 and is raised to 1, which stands for the plain name.
    int &next = mNextNumber[name];
    for (next = qMax(next, 1); next <= maxNumber; ++next) {
        const QString path = mDirectory + QLatin1Char('/') + (next == 1 ? name : numberedName(name, next));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Creation is tried first and this check merely explains its failure, so no entry can
            // slip in between a check and the creation.
            if (entryExists(path)) {
                continue;
            }
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return QString();
        }
        // Moves on before writing, so this name is not tried again even if the write fails. After
        // a.txt the next call starts with a-2.txt.
        ++next;
        // write() may do no more than fill the buffer; flush() brings out errors such as a full
        // disk.
        if (file.write(data) != data.size() || !file.flush()) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return QString();
        }
        return path;
    }
    *error = QStringLiteral("%1: no free name in %2").arg(name, mDirectory);
    return QString();
}

} // namespace Inspect
