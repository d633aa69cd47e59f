// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mailboxes.h"

#include "pyconvert.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace VelmoPython {

namespace {

// Turns mbox files and Maildir folders into Python iterators that parse one message per step. A
// constructor checks its arguments, then opens or lists the source. Each next() drops the GIL,
// takes the iterator's lock, reads and parses, and carries the results and error details out in
// locals. With the GIL held again it returns a message object, raises StopIteration at the end, or
// raises the Python error that fits the failure.
Velmo::MboxReader::Format formatNamed(const std::string &name)
{
    static const std::pair<const char *, Velmo::MboxReader::Format> formats[] = {
        {"mboxrd", Velmo::MboxReader::Mboxrd},
        {"mboxo", Velmo::MboxReader::Mboxo},
        {"mboxcl", Velmo::MboxReader::Mboxcl},
        {"mboxcl2", Velmo::MboxReader::Mboxcl2},
    };
    for (const auto &format : formats) {
        if (name == format.first) {
            return format.second;
        }
    }
    throw py::value_error("unknown mbox format '" + name + "': mboxrd, mboxo, mboxcl or mboxcl2");
}

// Opened here rather than by QFile, so that a failure raises the OSError subclass of its errno
// (FileNotFoundError, PermissionError, ...) with the file name.
int openForReading(const py::object &path)
{
    const QByteArray name = QFile::encodeName(pathFromPython(path));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Comes straight after the failed open(), while errno still holds its reason.
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
        throw py::error_already_set();
    }
    return fd;
}

} // namespace

MboxEntry::MboxEntry(std::shared_ptr<Document> document, const Velmo::MboxMessage &stored)
    : ParsedMessage(document, &document->message, QString())
    , mOffset(stored.offset())
    , mEnvelopeSender(stored.envelopeSender())
    , mEnvelopeDate(stored.envelopeDate())
{ }

py::object MboxEntry::envelopeSender() const { return latin1OrNone(mEnvelopeSender); }

py::object MboxEntry::envelopeDate() const { return toDateTime(mEnvelopeDate); }

MboxIterator::MboxIterator(py::object path, qint64 offset, const std::string &format, bool strict)
    : mPath(std::move(path))
{
    if (offset < 0) {
        throw py::value_error("offset must not be negative");
    }
    // Checked before the file is opened, so a wrong name leaves no descriptor to close.
    const Velmo::MboxReader::Format chosen = formatNamed(format);
    const int fd = openForReading(mPath);
    // Once this succeeds mFile owns the descriptor and closes it; until then it is closed by hand,
    // as in the branch below.
    if (!mFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, mPath.ptr());
        throw py::error_already_set();
    }
    // The reader starts at the device's position and gives offsets as positions in the file.
    mFile.seek(offset);
    // The reader works on mFile through a pointer. mFile is declared before mReader in the class,
    // so it is destroyed after it.
    mReader = std::make_unique<Velmo::MboxReader>(&mFile);
    mReader->setFormat(chosen);
    mReader->setEnvelopeRule(strict ? Velmo::MboxReader::StrictFromLine : Velmo::MboxReader::AnyFromLine);
}

MboxEntry MboxIterator::next()
{
    Velmo::MboxMessage stored;
    std::shared_ptr<Document> document;
    Velmo::MboxReader::Error error = Velmo::MboxReader::NoError;
    QString reason;
    qint64 errorOffset = -1;
    {
        // The GIL is released before the lock is taken, and the lock is given up before the GIL is
        // taken back. If a thread waited for mLock with the GIL held, it could block the lock's
        // holder from getting the GIL again, and both would hang.
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> held(mLock);
        if (mReader->next(stored)) {
            document = parseDocument(stored.data());
        } else {
            // Copied while the lock is held, since another thread may advance the reader once it
            // is free.
            error = mReader->error();
            reason = mReader->errorString();
            errorOffset = mReader->errorOffset();
        }
    }
    if (document) {
        return MboxEntry(std::move(document), stored);
    }
    // No message and no error means that the end of the mbox was reached.
    if (error == Velmo::MboxReader::NoError) {
        throw py::stop_iteration();
    }
    const py::object name = py::module_::import("os").attr("fsdecode")(mPath);
    PyErr_Format(error == Velmo::MboxReader::MessageTooLarge ? PyExc_ValueError : PyExc_OSError, "%S: %U at byte %lld",
        name.ptr(), toStr(reason).ptr(), static_cast<long long>(errorOffset));
    throw py::error_already_set();
}

MaildirEntryMessage::MaildirEntryMessage(std::shared_ptr<Document> document, const Velmo::MaildirEntry &entry)
    : ParsedMessage(document, &document->message, QString())
    , mPath(entry.filePath())
    , mKey(entry.key())
    , mFlags(entry.flags())
    , mIsNew(entry.isNew())
{ }

py::object MaildirEntryMessage::path() const { return pathToPython(mPath); }

py::str MaildirEntryMessage::key() const { return toStr(mKey); }

py::str MaildirEntryMessage::flags() const
{
    // The letters in the order of the file name convention (ASCII order).
    static const std::pair<char, Velmo::Maildir::Flag> letters[] = {
        {'D', Velmo::Maildir::Draft},
        {'F', Velmo::Maildir::Flagged},
        {'P', Velmo::Maildir::Passed},
        {'R', Velmo::Maildir::Replied},
        {'S', Velmo::Maildir::Seen},
        {'T', Velmo::Maildir::Trashed},
    };
    // Each set flag adds its letter in table order: Seen and Replied give "RS", and no flags give
    // an empty string.
    std::string shown;
    for (const auto &letter : letters) {
        if (mFlags.testFlag(letter.second)) {
            shown += letter.first;
        }
    }
    return py::str(shown);
}

MaildirIterator::MaildirIterator(const py::object &path)
    : mFolder(pathFromPython(path))
{
    if (!mFolder.isValid()) {
        PyErr_Format(PyExc_OSError, "%S: not a Maildir folder (it has no new/, cur/ and tmp/)",
            py::module_::import("os").attr("fsdecode")(path).ptr());
        throw py::error_already_set();
    }
    // Listing needs no lock: no other thread can use this object before its constructor returns.
    py::gil_scoped_release released;
    mEntries = mFolder.entries();
}

MaildirEntryMessage MaildirIterator::next()
{
    Velmo::MaildirEntry entry;
    std::shared_ptr<Document> document;
    QString failure;
    {
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> held(mLock);
        if (mNext < mEntries.size()) {
            // mNext moves on before the read, so the next call passes over a file that failed.
            // With three entries and the second gone, four calls give a message, OSError, a
            // message and StopIteration.
            entry = mEntries.at(mNext++);
            const QByteArray bytes = mFolder.readMessage(entry);
            failure = mFolder.errorString();
            if (failure.isEmpty()) {
                document = parseDocument(bytes);
            }
        }
    }
    if (document) {
        return MaildirEntryMessage(std::move(document), entry);
    }
    // entry is still as constructed, so the list is used up; a failed read leaves it set.
    if (entry.isNull()) {
        throw py::stop_iteration();
    }
    // A file that went away since the listing (a mail reader moved it): the next one follows.
    PyErr_SetObject(PyExc_OSError, toStr(failure).ptr());
    throw py::error_already_set();
}

} // namespace VelmoPython
