// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file mailbox.h Mailboxes: mbox files read one message at a time and appended to, Maildir
 * folders listed and delivered into.
 */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

#include <memory>

class QIODevice;

namespace Velmo {

class MboxMessagePrivate;
class MboxSplitter;

/**
 * One message of an mbox as MboxReader hands it out: its bytes, its envelope line and where it
 * lies in the mailbox. An implicitly shared value; copies are cheap.
 */
class VELMO_EXPORT MboxMessage
{
public:
    /** A null message: no envelope, no data, offset -1. */
    MboxMessage();
    /** A copy that shares the data. */
    MboxMessage(const MboxMessage &other);
    ~MboxMessage();
    /** Shares the data of @p other. */
    MboxMessage &operator=(const MboxMessage &other);

    /** True for a default-constructed message, which no reader handed out. */
    bool isNull() const;

    /**
     * The message as a mail reader sees it: without its envelope line and without the empty
     * line that separates it from the next, quoted "From " lines unquoted, LF line ends. Ready
     * for Content::setContent().
     *
     * A reader over memory (a mapped file) hands out a view of that memory when the stored
     * message holds no quoted line and no CR; the memory must then outlive this array and every
     * copy of it, including the entities that parse it.
     */
    QByteArray data() const;

    /** True when the message began with an envelope line; false for bytes before the first one. */
    bool hasEnvelope() const;
    /** The envelope line after "From ", without its line end ("a@example.org Tue Dec 22 10:00:00 2026"). */
    QByteArray envelope() const;
    /** The first word of the envelope: the sender's address, "-" or "MAILER-DAEMON"; empty without one. */
    QByteArray envelopeSender() const;
    /**
     * The date of the envelope, a ctime-style date ("Tue Dec 22 10:00:00 2026", a zone may come
     * before or after the year), in UTC. Invalid when the envelope holds no such date.
     */
    QDateTime envelopeDate() const;

    /** The byte offset of the message's first byte (its envelope line) in the mailbox. */
    qint64 offset() const;
    /**
     * The number of mailbox bytes from offset() to where the next message begins: envelope line,
     * stored message and separator. offset() + storedSize() is the next message's offset().
     */
    qint64 storedSize() const;

private:
    friend class MboxSplitter;
    QSharedDataPointer<MboxMessagePrivate> d;
};

/**
 * Reads the messages of an mbox one at a time, from a device (a file, a socket, standard input)
 * or from memory (a file mapped with QFile::map()).
 *
 * @code
 * QFile file(path);
 * file.open(QIODevice::ReadOnly);
 * Velmo::MboxReader reader(&file);
 * Velmo::MboxMessage stored;
 * while (reader.next(stored)) {
 *     Velmo::Message message;
 *     message.setContent(stored.data());
 *     message.parse();
 * }
 * if (reader.error() != Velmo::MboxReader::NoError) {
 *     qWarning() << reader.errorString() << "at byte" << reader.errorOffset();
 * }
 * @endcode
 *
 * Every byte sequence is read: bytes before the first envelope line form a message without
 * envelope (unless they are only empty lines), a truncated last message is handed out as far as
 * it goes, CR LF line ends become LF, NUL bytes are kept. Memory is bounded by the largest
 * message, never by the mailbox; offsets are 64-bit. A message must be smaller than 2 GiB, the
 * limit of a QByteArray; a larger one stops the reader with MessageTooLarge.
 *
 * A reader is used from one thread at a time; the device or memory is not owned.
 */
class VELMO_EXPORT MboxReader
{
public:
    /** How messages are stored, which says how they are delimited and unquoted. */
    enum Format {
        /** Envelope lines delimit; a stored line of ">"s and "From " loses one ">". */
        Mboxrd = 0,
        /** Envelope lines delimit; only a stored ">From " loses its ">" (">>From " stays). */
        Mboxo = 1,
        /** The Content-Length of each head delimits its body when the data agrees; unquoted as Mboxo. */
        Mboxcl = 2,
        /** The Content-Length delimits the body when the data agrees; nothing is unquoted. */
        Mboxcl2 = 3,
    };

    /** Which lines beginning with "From " are envelope lines. */
    enum EnvelopeRule {
        /** Every such line, as writers quote the others; with or without an empty line before it. */
        AnyFromLine = 0,
        /**
         * Only such a line at the start, after an empty line, or of the form of an envelope
         * (a sender, then a ctime-style date): for mailboxes written without quoting.
         */
        StrictFromLine = 1,
    };

    /** Why reading stopped early. */
    enum Error {
        NoError = 0, ///< reading went well, up to the end or so far
        /** The device failed (or is not open for reading); errorString() says why. */
        ReadError = 1,
        /** A message of 2 GiB or more, which cannot be handed out. */
        MessageTooLarge = 2,
    };

    /**
     * Reads from @p device, which is open for reading, starting at its current position.
     * Offsets are positions of the device (for a sequential device, bytes since that start).
     * On a sequential device without data at hand, next() waits for more (waitForReadyRead()).
     */
    explicit MboxReader(QIODevice *device);
    /**
     * Reads the @p size bytes at @p data, such as a file mapped by QFile::map(); messages are
     * handed out as views of that memory where possible, which must stay mapped as long as they
     * or anything parsed from them are used.
     */
    MboxReader(const uchar *data, qint64 size);
    /** Reads @p mailbox; each message is a copy of its part, which does not depend on the array. */
    explicit MboxReader(const QByteArray &mailbox);
    /** Leaves the device or memory as it is (a device stays open, at some position). */
    ~MboxReader();

    /** The format messages are read in; Mboxrd unless set. */
    Format format() const;
    /** Applies to the messages read after the call. */
    void setFormat(Format format);
    /** The rule for envelope lines; AnyFromLine unless set. */
    EnvelopeRule envelopeRule() const;
    /** Applies to the messages read after the call. */
    void setEnvelopeRule(EnvelopeRule rule);

    /**
     * Reads the next message into @p message. False at the end of the mailbox and after an
     * error (see error()); @p message is then left as it was.
     */
    bool next(MboxMessage &message);
    /** True when next() has returned false: the end of the mailbox or an error. */
    bool atEnd() const;
    /** The offset at which the next message begins: the bytes consumed so far. */
    qint64 position() const;
    /**
     * Continues reading at @p offset, normally the offset() of a message read before, and
     * clears the error. False, with nothing changed, for a sequential device or an offset
     * outside the mailbox.
     */
    bool seek(qint64 offset);

    /** NoError while reading goes well and at the regular end. */
    Error error() const;
    /** Why reading stopped; empty without an error. */
    QString errorString() const;
    /** The offset of the message that could not be read; -1 without an error. */
    qint64 errorOffset() const;

private:
    Q_DISABLE_COPY(MboxReader)
    std::unique_ptr<MboxSplitter> const d;
};

class MboxWriterPrivate;

/**
 * Appends messages to an mbox in the mboxrd way: an envelope line, the message with every line
 * of ">"s and "From " quoted by one more ">", a line end if the message lacks one, and an empty
 * line. An MboxReader in the default format gives back the same bytes for every message with
 * LF line ends that ends in a line end (or is empty).
 */
class VELMO_EXPORT MboxWriter
{
public:
    /**
     * Writes to @p device, which is open for writing (for a file, ReadWrite | Append), at its
     * current position. When the device can be read back, the first write makes sure that what
     * comes before ends with an empty line. The device is not owned.
     */
    explicit MboxWriter(QIODevice *device);
    /** Leaves the device open; whatever it buffers is its own to flush. */
    ~MboxWriter();

    /**
     * Appends @p message (LF line ends). The envelope line gets @p sender, or when it is empty
     * the address of the message's Return-Path, else of its first From mailbox, else
     * "MAILER-DAEMON", which a bounce's null Return-Path "<>" also gives (blanks and controls
     * in the sender become '_'), and @p date in UTC, or the
     * current time when it is invalid. False when the device fails (see errorString()); the
     * mbox may then end in part of the message.
     */
    bool write(const QByteArray &message, const QByteArray &sender = QByteArray(), const QDateTime &date = QDateTime());
    /** The device's reason for the last failed write; empty when none failed. */
    QString errorString() const;

private:
    Q_DISABLE_COPY(MboxWriter)
    std::unique_ptr<MboxWriterPrivate> const d;
};

class MaildirEntry;
class MaildirPrivate;

/**
 * A Maildir folder: messages are files in new/ (not yet seen by a mail reader) and cur/, whose
 * names carry the message flags (":2," and letters); a delivery writes into tmp/ and then
 * renames the complete file into place, so new/ and cur/ never hold a partial message.
 *
 * A Maildir object is used from one thread at a time; several processes may deliver into the
 * same folder at once.
 */
class VELMO_EXPORT Maildir
{
public:
    /** The flags of the Maildir file-name convention, each a letter of the name. */
    enum Flag {
        NoFlags = 0, ///< none of the six
        Passed = 0x01, ///< "P": resent, forwarded or bounced
        Replied = 0x02, ///< "R"
        Seen = 0x04, ///< "S"
        Trashed = 0x08, ///< "T": marked for deletion
        Draft = 0x10, ///< "D"
        Flagged = 0x20, ///< "F"
    };
    /** A combination of Flag values. */
    Q_DECLARE_FLAGS(Flags, Flag)

    /** The folder at @p path; nothing is read or created yet. */
    explicit Maildir(const QString &path);
    ~Maildir();

    /** The folder's path as given. */
    QString path() const;
    /** True when the folder has its new/, cur/ and tmp/ directories. */
    bool isValid() const;
    /** Creates the folder and its new/, cur/ and tmp/ directories where missing; false on failure. */
    bool create();

    /**
     * The messages in new/, then those in cur/, each sorted by file name; names that begin with
     * a dot are skipped. Empty for a folder that cannot be read.
     */
    QVector<MaildirEntry> entries() const;
    /** The bytes of @p entry's file with LF line ends; empty, with errorString(), when it cannot be read. */
    QByteArray readMessage(const MaildirEntry &entry);

    /**
     * Delivers @p message: writes it to a new uniquely named file in tmp/, flushes it to the
     * disk (fsync), and renames it into new/, or with @p flags into cur/ under those flags.
     * Returns the entry delivered; a null entry, with errorString(), when any step fails (a full
     * disk, a missing directory), in which case no file of the delivery is left behind. A
     * process that dies while writing leaves its partial file in tmp/ only, where mail readers
     * never look.
     */
    MaildirEntry deliver(const QByteArray &message, Flags flags = NoFlags);
    /**
     * Gives @p entry the flags @p flags by renaming its file into cur/; letters the name holds
     * beyond the six flags are kept. Returns the renamed entry; a null entry, with
     * errorString(), on failure.
     */
    MaildirEntry setFlags(const MaildirEntry &entry, Flags flags);

    /** The reason of the last failure; empty when there was none. */
    QString errorString() const;

private:
    Q_DISABLE_COPY(Maildir)
    std::unique_ptr<MaildirPrivate> const d;
};

class MaildirEntryPrivate;

/** One message file of a Maildir folder, as Maildir::entries() lists it. An implicitly shared value. */
class VELMO_EXPORT MaildirEntry
{
public:
    /** A null entry. */
    MaildirEntry();
    /** A copy that shares the data. */
    MaildirEntry(const MaildirEntry &other);
    ~MaildirEntry();
    /** Shares the data of @p other. */
    MaildirEntry &operator=(const MaildirEntry &other);

    /** True for a default-constructed entry and for what a failed Maildir call returns. */
    bool isNull() const;
    /** The unique part of the file name, which stays when the flags change. */
    QString key() const;
    /** The file name in its directory, with the flags. */
    QString fileName() const;
    /** The path of the file. */
    QString filePath() const;
    /** True for a file in new/. */
    bool isNew() const;
    /** The flags of the file name; NoFlags for a name without ":2,". */
    Maildir::Flags flags() const;

private:
    friend class Maildir;
    friend class MaildirPrivate;
    QSharedDataPointer<MaildirEntryPrivate> d;
};

} // namespace Velmo

Q_DECLARE_OPERATORS_FOR_FLAGS(Velmo::Maildir::Flags)
Q_DECLARE_TYPEINFO(Velmo::MboxMessage, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Velmo::MaildirEntry, Q_MOVABLE_TYPE);
