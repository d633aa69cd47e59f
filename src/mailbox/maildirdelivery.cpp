// SPDX-License-Identifier: LGPL-2.1-or-later
// Delivery the Maildir way: the message is written whole into tmp/ and flushed to the disk, and
// only then renamed into new/ (or cur/), so that a reader never sees part of a message.
#include "maildir_p.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Velmo {

namespace {

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// Makes a rename into @p directory last; best effort, as some file systems cannot sync one.
void syncDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

MaildirEntry Maildir::deliver(const QByteArray &message, Flags flags)
{
    d->error.clear();
    // Another delivery that drew the same name is all but impossible; O_EXCL makes sure.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString name = MaildirName::unique();
        const QByteArray temporary = QFile::encodeName(d->directory("tmp") + QLatin1Char('/') + name);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            d->fail(QFile::decodeName(temporary), errno);
            return MaildirEntry();
        }
        const bool written = writeAll(fd, message) && ::fsync(fd) == 0;
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            d->fail(QFile::decodeName(temporary), written ? errno : writeError);
            ::unlink(temporary.constData());
            return MaildirEntry();
        }
        const bool isNew = flags == NoFlags;
        const QString fileName = isNew ? name : MaildirName::withFlags(name, flags);
        const QByteArray directory = QFile::encodeName(d->directory(isNew ? "new" : "cur"));
        const QByteArray target = directory + '/' + QFile::encodeName(fileName);
        if (std::rename(temporary.constData(), target.constData()) != 0) {
            d->fail(QFile::decodeName(target), errno);
            ::unlink(temporary.constData());
            return MaildirEntry();
        }
        syncDirectory(directory);
        return MaildirPrivate::entry(d->path, fileName, isNew);
    }
    d->error = d->directory("tmp") + QLatin1String(": no unique name");
    return MaildirEntry();
}

} // namespace Velmo
