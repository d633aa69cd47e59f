// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Inspect {

/** One message as read from an input, with LF line ends. */
struct RawMessage
{
    QByteArray bytes;
    /** The input as named on the command line; "-" for standard input. */
    QString source;
    /** 1-based position of the message in its input. */
    int number = 0;
    /** Byte offset in the input where the message begins (in an mbox, its "From " line). */
    qint64 offset = 0;
    bool fromMbox = false;
};

/**
 * Reads messages from a file or standard input, one at a time.
 *
 * A single message file is read whole. An mbox (a first line beginning with "From ", or any
 * input when the format is forced) is read line by line, so that memory stays bounded by the
 * largest message, and split the mboxrd way:
 * - a message begins with a line starting with "From " at the very start of the input or
 *   after an empty line; that envelope line is dropped;
 * - the one empty line that precedes the next envelope line (or ends the input) belongs to
 *   the mailbox, not to the message, and is dropped;
 * - a line of one or more ">" followed by "From " loses one ">" (mboxrd unquoting; an mboxo
 *   writer's ">From " becomes "From " as well, the one case in which both formats agree).
 * CR LF line ends become LF.
 */
class MessageSource
{
public:
    enum class Format { Detect, Mbox };

    /** Opens @p path ("-" for standard input); false with errorString() when it cannot be read. */
    bool open(const QString &path, Format format = Format::Detect);
    /** The next message; false at the end of the input or on a read error (see errorString()). */
    bool next(RawMessage &message);

    bool isMbox() const;
    /** The reason of the last failure; empty when there was none. */
    QString errorString() const;
    qint64 bytesRead() const;
    /** The size of the input, or -1 when it is not known (a pipe). */
    qint64 totalBytes() const;

private:
    bool nextSingleMessage(RawMessage &message);
    bool nextMboxMessage(RawMessage &message);
    QByteArray readLine();

    QFile mFile;
    QString mSource;
    QString mError;
    bool mMbox = false;
    bool mEnded = false;
    int mCount = 0;
    qint64 mPosition = 0;
    // An envelope line already read; it begins the next message.
    bool mHaveEnvelope = false;
    qint64 mEnvelopeOffset = 0;
};

} // namespace Inspect
