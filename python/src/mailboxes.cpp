// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mailboxes.h"

#include "pyconvert.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace VelmoPython {

namespace {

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
    const std::string name = py::bytes(py::module_::import("os").attr("fsencode")(path));
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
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
        throw py::value_error("an offset is not negative");
    }
    const Velmo::MboxReader::Format chosen = formatNamed(format);
    const int fd = openForReading(mPath);
    if (!mFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, mPath.ptr());
        throw py::error_already_set();
    }
    // The reader starts at the device's position and gives offsets as positions in the file.
    mFile.seek(offset);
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
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> held(mLock);
        if (mReader->next(stored)) {
            document = parseDocument(stored.data());
        } else {
            error = mReader->error();
            reason = mReader->errorString();
            errorOffset = mReader->errorOffset();
        }
    }
    if (document) {
        return MboxEntry(std::move(document), stored);
    }
    if (error == Velmo::MboxReader::NoError) {
        throw py::stop_iteration();
    }
    const py::object name = py::module_::import("os").attr("fsdecode")(mPath);
    PyErr_Format(error == Velmo::MboxReader::MessageTooLarge ? PyExc_ValueError : PyExc_OSError, "%S: %U at byte %lld",
        name.ptr(), toStr(reason).ptr(), static_cast<long long>(errorOffset));
    throw py::error_already_set();
}

} // namespace VelmoPython
