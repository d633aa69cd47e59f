// SPDX-License-Identifier: LGPL-2.1-or-later
#include "maildir_p.h"

#include <velmo/util.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Velmo {

// Lists, reads and re-flags the messages of a Maildir folder, where a message's whole state lies
// in its file name and directory. Listing and flag changes both build their entries here, purely
// from the name, without touching the disk. An entry is therefore a snapshot: once its file is
// renamed, the old entry's path no longer leads to it. Operations that can fail clear the error
// text first, then record a reason in it.
MaildirEntry MaildirPrivate::entry(const QString &folder, const QString &fileName, bool isNew)
{
    MaildirEntry entry;
    MaildirEntryPrivate *e = entry.d.data();
    e->folder = folder;
    e->fileName = fileName;
    e->key = MaildirName::key(fileName);
    e->flags = MaildirName::flags(fileName);
    e->isNew = isNew;
    return entry;
}

void MaildirPrivate::fail(const QString &what, int errorNumber)
{
    error = what + QLatin1String(": ") + QString::fromLocal8Bit(std::strerror(errorNumber));
}

Maildir::Maildir(const QString &path)
    : d(new MaildirPrivate(path))
{ }

Maildir::~Maildir() = default;

QString Maildir::path() const { return d->path; }

bool Maildir::isValid() const
{
    for (const char *name : {"new", "cur", "tmp"}) {
        if (!QFileInfo(d->directory(name)).isDir()) {
            return false;
        }
    }
    return true;
}

bool Maildir::create()
{
    // mkpath() also succeeds for a directory that exists, so calling this on a complete or
    // half-made folder is fine. After a failure the directories already made stay.
    d->error.clear();
    for (const char *name : {"new", "cur", "tmp"}) {
        if (!QDir().mkpath(d->directory(name))) {
            d->error = d->directory(name) + QLatin1String(": cannot create the directory");
            return false;
        }
    }
    return true;
}

QVector<MaildirEntry> Maildir::entries() const
{
    QVector<MaildirEntry> found;
    // Entries from new/ come first, then those from cur/, each group sorted by file name. A
    // directory that cannot be listed adds nothing and sets no error.
    for (const bool isNew : {true, false}) {
        const QDir directory(d->directory(isNew ? "new" : "cur"));
        const QStringList names = directory.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            found.append(MaildirPrivate::entry(d->path, name, isNew));
        }
    }
    return found;
}

QByteArray Maildir::readMessage(const MaildirEntry &entry)
{
    d->error.clear();
    if (entry.isNull()) {
        d->error = QStringLiteral("no such message");
        return QByteArray();
    }
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        d->error = file.fileName() + QLatin1String(": ") + file.errorString();
        return QByteArray();
    }
    // An empty message file gives an empty result too; only errorString() tells it from a failure.
    return CRLFtoLF(file.readAll());
}

MaildirEntry Maildir::setFlags(const MaildirEntry &entry, Flags flags)
{
    d->error.clear();
    if (entry.isNull()) {
        d->error = QStringLiteral("no such message");
        return MaildirEntry();
    }
    const QString fileName = MaildirName::withFlags(entry.fileName(), flags);
    // The target is in cur/ even when no flags are given, so this also takes a message out of
    // new/: "new/a" with Seen becomes "cur/a:2,S". When name and directory already match, the
    // rename is skipped.
    const QString target = entry.d->folder + QLatin1String("/cur/") + fileName;
    if (target != entry.filePath()
        && std::rename(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(target).constData()) != 0) {
        d->fail(entry.filePath(), errno);
        return MaildirEntry();
    }
    return MaildirPrivate::entry(entry.d->folder, fileName, false);
}

QString Maildir::errorString() const { return d->error; }

MaildirEntry::MaildirEntry()
    : d(new MaildirEntryPrivate)
{ }

MaildirEntry::MaildirEntry(const MaildirEntry &other) = default;

MaildirEntry::~MaildirEntry() = default;

MaildirEntry &MaildirEntry::operator=(const MaildirEntry &other) = default;

// A default-constructed entry has no file name, which is what marks it as null.
bool MaildirEntry::isNull() const { return d->fileName.isEmpty(); }

QString MaildirEntry::key() const { return d->key; }

QString MaildirEntry::fileName() const { return d->fileName; }

QString MaildirEntry::filePath() const
{
    if (isNull()) {
        return QString();
    }
    return d->folder + (d->isNew ? QLatin1String("/new/") : QLatin1String("/cur/")) + d->fileName;
}

bool MaildirEntry::isNew() const { return d->isNew; }

Maildir::Flags MaildirEntry::flags() const { return d->flags; }

} // namespace Velmo
