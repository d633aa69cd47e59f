// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/mailbox.h>

#include <QSharedData>

namespace Velmo {

class MaildirEntryPrivate : public QSharedData
{
public:
    QString folder;
    QString fileName;
    QString key;
    Maildir::Flags flags;
    bool isNew = false;
};

class MaildirPrivate
{
public:
    explicit MaildirPrivate(const QString &path)
        : path(path)
    { }

    QString directory(const char *name) const { return path + QLatin1Char('/') + QLatin1String(name); }
    // The entry of the file @p fileName in new/ (@p isNew) or cur/ of the folder @p folder.
    static MaildirEntry entry(const QString &folder, const QString &fileName, bool isNew);
    // Records why @p what failed: the C library's reason for @p errorNumber.
    void fail(const QString &what, int errorNumber);

    const QString path;
    QString error;
};

namespace MaildirName {

// Maildir file names: unique ":2," flags, the flags as letters in ASCII order.
// The unique part of @p fileName: what comes before the first ':'.
QString key(const QString &fileName);
// The flags of @p fileName's ":2," letters.
Maildir::Flags flags(const QString &fileName);
// The name in cur/ of the file @p fileName with @p flags, keeping its other letters.
QString withFlags(const QString &fileName, Maildir::Flags flags);
// A name no other delivery uses: the time, the process, random bits and the host.
QString unique();

} // namespace MaildirName

} // namespace Velmo
