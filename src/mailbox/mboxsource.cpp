// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxsource_p.h"

#include <QIODevice>

#include <cstring>

namespace Velmo {
namespace Mbox {

namespace {

// Large enough that a read costs little per byte, small enough to be a trifle next to a message.
constexpr int blockSize = 1 << 20;

} // namespace

Source::~Source() = default;

std::optional<QByteArray> Source::lookAhead(qint64, int) { return std::nullopt; }

MemorySource::MemorySource(const char *data, qint64 size, bool views, const QByteArray &keep)
    : mViews(views)
    , mKeep(keep)
{
    mData = data;
    mSize = data ? qMax(size, qint64(0)) : 0;
    mExhausted = true;
}

bool MemorySource::fill() { return true; }

void MemorySource::release(qint64) { }

QByteArray MemorySource::bytes(qint64 from, qint64 to) const
{
    return mViews ? QByteArray::fromRawData(at(from), int(to - from)) : QByteArray(at(from), int(to - from));
}

bool MemorySource::seek(qint64 offset) { return offset >= 0 && offset <= mSize; }

std::optional<QByteArray> MemorySource::lookAhead(qint64 offset, int size)
{
    if (offset >= end()) {
        return QByteArray();
    }
    return QByteArray(at(offset), int(qMin(qint64(size), end() - offset)));
}

DeviceSource::DeviceSource(QIODevice *device)
    : mDevice(device)
{
    mBegin = mReleased = device && !device->isSequential() ? device->pos() : 0;
    if (!device || !device->isReadable()) {
        mExhausted = true;
        mError = QStringLiteral("the device is not open for reading");
    }
}

bool DeviceSource::fill()
{
    if (!mError.isEmpty()) {
        return false;
    }
    compact();
    const int held = mBuffer.size();
    mBuffer.resize(held + blockSize);
    const qint64 got = read(mBuffer.data() + held, blockSize);
    mBuffer.resize(held + int(qMax(got, qint64(0))));
    mData = mBuffer.constData();
    mSize = mBuffer.size();
    if (got < 0) {
        mError = mDevice->errorString();
        return false;
    }
    mExhausted = got == 0;
    return true;
}

// Moves what is still needed to the front. Called only before a read, so that each byte is
// moved at most once however small the messages are.
void DeviceSource::compact()
{
    const int drop = int(mReleased - mBegin);
    if (drop <= 0) {
        return;
    }
    const int keep = mBuffer.size() - drop;
    std::memmove(mBuffer.data(), mBuffer.constData() + drop, size_t(keep));
    mBuffer.resize(keep);
    mBegin = mReleased;
}

// Some bytes, 0 at the end of the data, -1 on an error. A sequential device with nothing at hand
// is waited for; one that has been closed (a socket whose peer hung up) has ended.
qint64 DeviceSource::read(char *into, qint64 size)
{
    for (;;) {
        const qint64 got = mDevice->read(into, size);
        if (got > 0) {
            return got;
        }
        if (got < 0) {
            return mDevice->isOpen() ? -1 : 0;
        }
        if (!mDevice->isSequential() || !mDevice->waitForReadyRead(-1)) {
            return 0;
        }
    }
}

void DeviceSource::release(qint64 offset) { mReleased = qMax(mReleased, qMin(offset, end())); }

QByteArray DeviceSource::bytes(qint64 from, qint64 to) const { return QByteArray(at(from), int(to - from)); }

bool DeviceSource::seek(qint64 offset)
{
    if (!mDevice || !mDevice->isReadable()) {
        return false;
    }
    if (mDevice->isSequential() || offset < 0 || offset > mDevice->size() || !mDevice->seek(offset)) {
        return false;
    }
    mBuffer.clear();
    mData = nullptr;
    mSize = 0;
    mBegin = mReleased = offset;
    mExhausted = false;
    mError.clear();
    return true;
}

std::optional<QByteArray> DeviceSource::lookAhead(qint64 offset, int size)
{
    if (mDevice->isSequential() || !mError.isEmpty()) {
        return std::nullopt;
    }
    const qint64 back = mDevice->pos();
    if (offset > mDevice->size()) {
        return QByteArray();
    }
    if (!mDevice->seek(offset)) {
        mDevice->seek(back);
        return std::nullopt;
    }
    const QByteArray ahead = mDevice->read(size);
    if (!mDevice->seek(back)) {
        mError = mDevice->errorString();
        return std::nullopt;
    }
    return ahead;
}

} // namespace Mbox
} // namespace Velmo
