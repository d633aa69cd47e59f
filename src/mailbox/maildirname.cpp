// SPDX-License-Identifier: LGPL-2.1-or-later
// The Maildir naming convention: "time.MusecPpidRrandom.host" for a delivered file, then
// ":2," and the flag letters in ASCII order once a mail reader has seen it.
#include "maildir_p.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace Velmo {
namespace MaildirName {

namespace {

const struct
{
    Maildir::Flag flag;
    char letter;
} flagLetters[] = {
    {Maildir::Draft, 'D'},
    {Maildir::Flagged, 'F'},
    {Maildir::Passed, 'P'},
    {Maildir::Replied, 'R'},
    {Maildir::Seen, 'S'},
    {Maildir::Trashed, 'T'},
};

const QLatin1String infoPrefix(":2,");

// The letters after ":2,"; empty for a name without them.
QString infoLetters(const QString &fileName)
{
    const int colon = fileName.indexOf(QLatin1Char(':'));
    if (colon < 0 || !fileName.midRef(colon).startsWith(infoPrefix)) {
        return QString();
    }
    return fileName.mid(colon + infoPrefix.size());
}

bool isFlagLetter(QChar c)
{
    return std::any_of(std::begin(flagLetters), std::end(flagLetters),
        [c](const auto &entry) { return c == QLatin1Char(entry.letter); });
}

// '/' and ':' cannot stand in a unique name; the convention writes them as octal escapes.
QString hostPart()
{
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty()) {
        host = QStringLiteral("localhost");
    }
    return host.replace(QLatin1Char('/'), QLatin1String("\\057")).replace(QLatin1Char(':'), QLatin1String("\\072"));
}

} // namespace

QString key(const QString &fileName) { return fileName.left(fileName.indexOf(QLatin1Char(':'))); }

Maildir::Flags flags(const QString &fileName)
{
    const QString letters = infoLetters(fileName);
    Maildir::Flags result;
    for (const auto &entry : flagLetters) {
        if (letters.contains(QLatin1Char(entry.letter))) {
            result |= entry.flag;
        }
    }
    return result;
}

QString withFlags(const QString &fileName, Maildir::Flags flags)
{
    QString letters;
    for (const QChar c : infoLetters(fileName)) {
        if (!isFlagLetter(c) && !letters.contains(c)) {
            letters += c;
        }
    }
    for (const auto &entry : flagLetters) {
        if (flags & entry.flag) {
            letters += QLatin1Char(entry.letter);
        }
    }
    std::sort(letters.begin(), letters.end());
    return key(fileName) + infoPrefix + letters;
}

QString unique()
{
    using namespace std::chrono;
    const qint64 microseconds
        = duration_cast<std::chrono::microseconds>(system_clock::now().time_since_epoch()).count();
    return QString::number(microseconds / 1000000) + QLatin1String(".M") + QString::number(microseconds % 1000000)
        + QLatin1Char('P') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('R')
        + QString::number(QRandomGenerator::global()->generate64(), 16) + QLatin1Char('.') + hostPart();
}

} // namespace MaildirName
} // namespace Velmo
