// SPDX-License-Identifier: LGPL-2.1-or-later
#include "messagesource.h"

#include <velmo/util.h>

#include <QFileInfo>

#include <cstdio>

namespace Inspect {

// Settles mKind once, and next() then dispatches on it. A directory takes the Maildir branch
// before mFile is touched; other input stays Kind::Message unless it turns out to be an mbox.
bool MessageSource::open(const QString &path, Format format)
{
    mInput = path;
    if (path != QLatin1String("-") && QFileInfo(path).isDir()) {
        return openMaildir(path);
    }
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = mFile.open(stdin, QIODevice::ReadOnly);
    } else {
        mFile.setFileName(path);
        opened = mFile.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        mError = mFile.errorString();
        return false;
    }
    // A forced format skips the look at the first bytes. peek() leaves the read position alone, so
    // even a pipe still delivers these five bytes to whichever reader follows.
    const bool mbox = format == Format::Mbox || mFile.peek(5) == "From ";
    if (mFile.error() != QFileDevice::NoError) {
        mError = mFile.errorString();
        return false;
    }
    if (mbox) {
        mKind = Kind::Mbox;
        // The reader works on mFile itself, so mFile must outlive it; the member order ensures
        // this, as mReader is destroyed first.
        mReader = std::make_unique<Velmo::MboxReader>(&mFile);
    }
    return true;
}

bool MessageSource::openMaildir(const QString &path)
{
    mMaildir = std::make_unique<Velmo::Maildir>(path);
    if (!mMaildir->isValid()) {
        mError = QStringLiteral("a directory that is not a Maildir folder (it needs new/, cur/ and tmp/)");
        return false;
    }
    mKind = Kind::Maildir;
    mEntries = mMaildir->entries();
    return true;
}

// Fills a local message and copies it out on success, so the caller's object is untouched at the
// end or on an error. Either outcome sets mEnded, and later calls return false without reading
// again.
bool MessageSource::next(RawMessage &message)
{
    if (mEnded) {
        return false;
    }
    RawMessage read;
    bool found = false;
    switch (mKind) {
    case Kind::Message:
        found = nextSingleMessage(read);
        break;
    case Kind::Mbox:
        found = nextMboxMessage(read);
        break;
    case Kind::Maildir:
        found = nextMaildirMessage(read);
        break;
    }
    if (!found) {
        mEnded = true;
        return false;
    }
    read.input = mInput;
    if (read.source.isEmpty()) {
        read.source = mInput;
    }
    read.number = ++mCount;
    message = read;
    return true;
}

bool MessageSource::nextSingleMessage(RawMessage &message)
{
    // Set before reading, so the second call to next() ends the input. An empty file still gives
    // one message with empty bytes.
    mEnded = true;
    const QByteArray bytes = mFile.readAll();
    if (mFile.error() != QFileDevice::NoError) {
        mError = mFile.errorString();
        return false;
    }
    // Counted before the conversion, to match the size of the file: a line of one letter with CR
    // LF counts as 3 although the message keeps 2 bytes.
    mBytesRead += bytes.size();
    message.bytes = Velmo::CRLFtoLF(bytes);
    return true;
}

bool MessageSource::nextMboxMessage(RawMessage &message)
{
    Velmo::MboxMessage stored;
    if (!mReader->next(stored)) {
        if (mReader->error() != Velmo::MboxReader::NoError) {
            mError = mReader->errorString() + QStringLiteral(" at byte ") + QString::number(mReader->errorOffset());
        }
        return false;
    }
    message.bytes = stored.data();
    message.offset = stored.offset();
    message.fromMbox = true;
    message.envelopeSender = stored.envelopeSender();
    message.envelopeDate = stored.envelopeDate();
    return true;
}

bool MessageSource::nextMaildirMessage(RawMessage &message)
{
    if (mCount >= mEntries.size()) {
        return false;
    }
    // mCount is the number of messages already delivered and thus the index of the next entry;
    // next() raises it after a success.
    const Velmo::MaildirEntry &entry = mEntries.at(mCount);
    message.bytes = mMaildir->readMessage(entry);
    if (!mMaildir->errorString().isEmpty()) {
        mError = mMaildir->errorString();
        return false;
    }
    message.source = entry.filePath();
    mBytesRead += message.bytes.size();
    return true;
}

bool MessageSource::isMailbox() const { return mKind != Kind::Message; }

QString MessageSource::errorString() const { return mError; }

qint64 MessageSource::bytesRead() const { return mReader ? mReader->position() : mBytesRead; }

qint64 MessageSource::totalBytes() const { return mKind == Kind::Maildir || mFile.isSequential() ? -1 : mFile.size(); }

} // namespace Inspect
