// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/mailbox.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QVector>

#include <memory>

namespace Inspect {

/** One message as read from an input, with LF line ends. */
struct RawMessage
{
    QByteArray bytes;
    /** The input as named on the command line; "-" for standard input. */
    QString input;
    /** Where the message came from: the input, or for a Maildir the path of the message's file. */
    QString source;
    /** 1-based position of the message in its input. */
    int number = 0;
    /** Byte offset in the input where the message begins (in an mbox, its "From " line). */
    qint64 offset = 0;
    bool fromMbox = false;
    /** The sender and date of the envelope line, for a message from an mbox. */
    QByteArray envelopeSender;
    QDateTime envelopeDate;
};

/**
 * Reads messages from a file, a Maildir folder or standard input, one at a time.
 *
 * A single message file is read whole. An mbox (a first line beginning with "From ", or any
 * input when the format is forced) is read by the library's MboxReader in its default format
 * (mboxrd, every line that begins with "From " an envelope line), so memory stays bounded by
 * the largest message. A directory with new/, cur/ and tmp/ is a Maildir: its messages in
 * new/, then in cur/. CR LF line ends become LF.
 */
class MessageSource
{
public:
    enum class Format { Detect, Mbox };

    /** Opens @p path ("-" for standard input); false with errorString() when it cannot be read. */
    bool open(const QString &path, Format format = Format::Detect);
    /** The next message; false at the end of the input or on a read error (see errorString()). */
    bool next(RawMessage &message);

    /** True for an input that holds several messages: an mbox or a Maildir. */
    bool isMailbox() const;
    /** The reason of the last failure; empty when there was none. */
    QString errorString() const;
    qint64 bytesRead() const;
    /** The size of the input, or -1 when it is not known (a pipe, a Maildir). */
    qint64 totalBytes() const;

private:
    enum class Kind { Message, Mbox, Maildir };

    bool openMaildir(const QString &path);
    bool nextSingleMessage(RawMessage &message);
    bool nextMboxMessage(RawMessage &message);
    bool nextMaildirMessage(RawMessage &message);

    QFile mFile;
    QString mInput;
    QString mError;
    Kind mKind = Kind::Message;
    bool mEnded = false;
    int mCount = 0;
    qint64 mBytesRead = 0;
    std::unique_ptr<Velmo::MboxReader> mReader;
    std::unique_ptr<Velmo::Maildir> mMaildir;
    QVector<Velmo::MaildirEntry> mEntries;
};

} // namespace Inspect
