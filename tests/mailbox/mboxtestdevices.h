// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Devices for the mbox reader tests: one that hands out a few bytes per read (and may fail part
// way), and one that makes up a mailbox of any size without storing it.

#include <QByteArray>
#include <QIODevice>

#include <cstring>

// Sequential, at most 1 to 7 bytes per read, so that every line and message ends up split
// across reads somewhere; with @p failAt, reading fails there as a disk would.
class TrickleDevice : public QIODevice
{
public:
    explicit TrickleDevice(const QByteArray &data, int failAt = -1)
        : mData(data)
        , mEnd(failAt < 0 ? data.size() : failAt)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (mPos == mEnd && mEnd < mData.size()) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 size = qMin(qMin(maxSize, qint64(1 + mReads++ % 7)), qint64(mEnd - mPos));
        std::memcpy(data, mData.constData() + mPos, size_t(size));
        mPos += int(size);
        return size;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray mData;
    int mEnd;
    int mPos = 0;
    int mReads = 0;
};

// A random-access mailbox of @p count copies of @p unit, made up as it is read.
class RepeatingDevice : public QIODevice
{
public:
    RepeatingDevice(const QByteArray &unit, qint64 count)
        : mUnit(unit)
        , mSize(unit.size() * count)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return mSize; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 start = pos();
        const qint64 size = qMin(maxSize, mSize - start);
        for (qint64 i = 0; i < size;) {
            const int at = int((start + i) % mUnit.size());
            const qint64 piece = qMin(size - i, qint64(mUnit.size() - at));
            std::memcpy(data + i, mUnit.constData() + at, size_t(piece));
            i += piece;
        }
        return qMax(size, qint64(0));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray mUnit;
    qint64 mSize;
};
