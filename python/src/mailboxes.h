// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "parsedmessage.h"

#include <velmo/mailbox.h>

#include <QFile>

#include <memory>
#include <mutex>

namespace VelmoPython {

/** A message read from an mbox, as velmo.MboxMessage: a Message with where it was stored. */
class MboxEntry : public ParsedMessage
{
public:
    MboxEntry(std::shared_ptr<Document> document, const Velmo::MboxMessage &stored);

    qint64 offset() const { return mOffset; }
    py::object envelopeSender() const;
    py::object envelopeDate() const;

private:
    qint64 mOffset;
    QByteArray mEnvelopeSender;
    QDateTime mEnvelopeDate;
};

/** A message of a Maildir folder, as velmo.MaildirMessage: a Message with its file and flags. */
class MaildirEntryMessage : public ParsedMessage
{
public:
    MaildirEntryMessage(std::shared_ptr<Document> document, const Velmo::MaildirEntry &entry);

    py::object path() const;
    py::str key() const;
    py::str flags() const;
    bool isNew() const { return mIsNew; }

private:
    QString mPath;
    QString mKey;
    Velmo::Maildir::Flags mFlags;
    bool mIsNew;
};

/**
 * velmo.maildir(): the messages of a Maildir folder, new/ then cur/, listed when it is made and
 * read and parsed one at a time, with the GIL released and under a lock as MboxIterator.
 */
class MaildirIterator
{
public:
    /** Lists the folder at @p path (str, bytes or os.PathLike). Raises OSError for no Maildir. */
    explicit MaildirIterator(const py::object &path);

    MaildirEntryMessage next();

private:
    Velmo::Maildir mFolder;
    QVector<Velmo::MaildirEntry> mEntries;
    int mNext = 0;
    std::mutex mLock;
};

/**
 * velmo.mbox(): the messages of an mbox file, parsed one at a time as the iterator is advanced,
 * so memory holds one message, not the mailbox. Reading and parsing run with the GIL released;
 * a lock keeps two threads from advancing the same iterator at once.
 */
class MboxIterator
{
public:
    /** Opens @p path (str, bytes or os.PathLike) and starts at byte @p offset. Raises OSError. */
    MboxIterator(py::object path, qint64 offset, const std::string &format, bool strict);

    MboxEntry next();

private:
    py::object mPath;
    QFile mFile;
    std::unique_ptr<Velmo::MboxReader> mReader;
    std::mutex mLock;
};

} // namespace VelmoPython
