// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Where the mbox reader's bytes come from: memory that holds the whole mailbox, or a device read
// block by block into a buffer that holds the current message and what has been read past it.
// Positions are offsets in the mailbox, so they stay valid when the buffer moves.

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

namespace Velmo {
namespace Mbox {

class Source
{
public:
    virtual ~Source();

    // The bytes held are the mailbox's from offset begin() to end().
    qint64 begin() const { return mBegin; }
    qint64 end() const { return mBegin + mSize; }
    const char *at(qint64 offset) const { return mData + (offset - mBegin); }
    qint64 offsetOf(const char *p) const { return mBegin + (p - mData); }
    // True when end() is the end of the mailbox.
    bool exhausted() const { return mExhausted; }

    // Reads more: end() grows or exhausted() becomes true. False on a read error.
    virtual bool fill() = 0;
    // The bytes before @p offset are not needed any more.
    virtual void release(qint64 offset) = 0;
    // The held bytes [from, to) as an array of their own or as a view.
    virtual QByteArray bytes(qint64 from, qint64 to) const = 0;
    // Starts again at @p offset, holding nothing; false when the source cannot go there.
    virtual bool seek(qint64 offset) = 0;
    // Up to @p size bytes at @p offset (beyond end()) without holding them: fewer at the end of
    // the mailbox, none when @p offset lies beyond it; nothing when the source can only be read
    // in order.
    virtual std::optional<QByteArray> lookAhead(qint64 offset, int size);

    QString errorString() const { return mError; }

protected:
    const char *mData = nullptr;
    qint64 mBegin = 0;
    qint64 mSize = 0;
    bool mExhausted = false;
    QString mError;
};

// A mailbox in memory. With @p views, bytes() hands out views of it; otherwise copies, so that
// messages do not depend on @p keep, the array that holds the memory (if any).
class MemorySource : public Source
{
public:
    MemorySource(const char *data, qint64 size, bool views, const QByteArray &keep = QByteArray());

    bool fill() override;
    void release(qint64 offset) override;
    QByteArray bytes(qint64 from, qint64 to) const override;
    bool seek(qint64 offset) override;
    std::optional<QByteArray> lookAhead(qint64 offset, int size) override;

private:
    const bool mViews;
    const QByteArray mKeep;
};

// A mailbox read from a device, from its position at construction on.
class DeviceSource : public Source
{
public:
    explicit DeviceSource(QIODevice *device);

    bool fill() override;
    void release(qint64 offset) override;
    QByteArray bytes(qint64 from, qint64 to) const override;
    bool seek(qint64 offset) override;
    std::optional<QByteArray> lookAhead(qint64 offset, int size) override;

private:
    void compact();
    qint64 read(char *into, qint64 size);

    QIODevice *const mDevice;
    QByteArray mBuffer;
    qint64 mReleased = 0;
};

} // namespace Mbox
} // namespace Velmo
