// SPDX-License-Identifier: LGPL-2.1-or-later
#include "content/wireform_p.h"

#include "codec/tarsk.h"
#include "content/content_p.h"
#include "util/sizelimits.h"

#include <velmo/message.h>

#include <QIODevice>

#include <cstring>
#include <memory>
#include <vector>

namespace Velmo {

namespace {

// Transfer encodings with LF line ends (RFC 2045 6.7, 6.8); base64 text gets a last line end of
// its own, which its encoder does not write.
const Tarsk::Codec *codecOf(WireSink::Coding coding)
{
    return Tarsk::Codec::codecForName(coding == WireSink::Base64 ? "base64" : "quoted-printable");
}

// The piece encoded, in one array; empty, with a warning, when that does not fit.
QByteArray encodedWhole(const WireSink::Piece &piece)
{
    const bool base64 = piece.coding == WireSink::Base64;
    QByteArray encoded
        = codecOf(piece.coding)->encode(piece.bytes, Tarsk::Codec::NewlineLF, maxByteArraySize - (base64 ? 1 : 0));
    if (base64 && !encoded.isEmpty()) {
        encoded += '\n';
    }
    return encoded;
}

// A size the encoded piece cannot be smaller than: quoted-printable never shortens text, and
// base64 writes four characters for every three bytes.
qint64 leastEncodedSize(const WireSink::Piece &piece)
{
    const qint64 n = piece.bytes.size();
    return piece.coding == WireSink::Base64 ? (n + 2) / 3 * 4 : n;
}

const char *findLF(const char *from, const char *end)
{
    return static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
}

// The LF to CR LF rule of LFtoCRLF, applied as the form goes by: decided at its first LF, which
// is left alone, with all others, when a CR precedes it.
class LineEnds
{
public:
    explicit LineEnds(bool crlf)
        : mUndecided(crlf)
    { }

    // Calls @p put with the runs of [data, data + size), and "\r" in front of every LF when
    // converting (the LF goes out with the run after it); false as soon as @p put is.
    template<typename Put>
    bool write(const char *data, qint64 size, Put put)
    {
        const char *const end = data + size;
        if (mUndecided) {
            const char *const lf = findLF(data, end);
            if (!lf) {
                mLast = data[size - 1];
                return put(data, size);
            }
            decide((lf > data ? lf[-1] : mLast) != '\r');
        }
        if (!mConvert) {
            return put(data, size);
        }
        const char *from = data;
        for (const char *lf = findLF(data, end); lf; lf = findLF(lf + 1, end)) {
            if (!put(from, lf - from) || !put("\r", 1)) {
                return false;
            }
            from = lf;
        }
        return put(from, end - from);
    }
    // Encoded text holds no CR (quoted-printable escapes it, base64 has none): encoded text in
    // front of the first LF decides for converting.
    void beforeEncoded()
    {
        if (mUndecided) {
            decide(true);
        }
    }
    bool converting() const { return mConvert; }

private:
    void decide(bool convert)
    {
        mUndecided = false;
        mConvert = convert;
    }

    bool mUndecided;
    bool mConvert = false;
    char mLast = 0;
};

// The first walk for an array: the size of the output. Encoded pieces are kept, to be encoded
// once the pieces that are not encoded have been found to leave room for them.
class Sizer : public WireSink
{
public:
    explicit Sizer(bool crlf)
        : lineEnds(crlf)
    { }

    void addEncodedMessage(Message *message, Coding coding) override
    {
        const QByteArray wire = message->encodedContent(coding == Base64);
        if (wire.isEmpty()) {
            failed = true; // it said why
        }
        *this += Piece {wire, coding};
    }

    LineEnds lineEnds;
    qint64 size = 0; // of the pieces not encoded, with the CRs that they get
    std::vector<Piece> encoded;
    bool failed = false;

protected:
    void take(const Piece &piece) override
    {
        if (piece.coding != AsIs) {
            lineEnds.beforeEncoded();
            encoded.push_back(piece);
            return;
        }
        lineEnds.write(piece.bytes.constData(), piece.bytes.size(), [this](const char *, qint64 n) {
            size += n;
            return true;
        });
    }
};

// The second walk: the pieces copied into the array, with the encoded pieces of the first.
class ArrayWriter : public WireSink
{
public:
    ArrayWriter(char *to, bool crlf, const std::vector<QByteArray> &encoded)
        : mTo(to)
        , mLineEnds(crlf)
        , mEncoded(encoded)
    { }

    void addEncodedMessage(Message *, Coding) override { copyNextEncoded(); }

protected:
    void take(const Piece &piece) override
    {
        if (piece.coding != AsIs) {
            copyNextEncoded();
        } else {
            copy(piece.bytes);
        }
    }

private:
    void copyNextEncoded()
    {
        mLineEnds.beforeEncoded();
        copy(mEncoded.at(mNext++));
    }
    void copy(const QByteArray &bytes)
    {
        mLineEnds.write(bytes.constData(), bytes.size(), [this](const char *data, qint64 n) {
            std::memcpy(mTo, data, size_t(n));
            mTo += n;
            return true;
        });
    }

    char *mTo;
    LineEnds mLineEnds;
    const std::vector<QByteArray> &mEncoded;
    size_t mNext = 0;
};

// Output to a device through a buffer, so that short pieces do not become short writes; a run
// longer than the buffer is written straight from where it lies, and an encoded piece is
// encoded a buffer at a time. After a failed write nothing more is written.
class DeviceWriter : public WireSink
{
public:
    DeviceWriter(QIODevice *device, bool crlf)
        : mDevice(device)
        , mLineEnds(crlf)
    { }

    void addEncodedMessage(Message *message, Coding coding) override
    {
        const QByteArray wire = message->encodedContent(coding == Base64);
        mOk = mOk && !wire.isEmpty(); // it said why
        *this += Piece {wire, coding};
    }
    bool finish()
    {
        mOk = mOk && send(mBuffer.constData(), mUsed);
        mUsed = 0;
        return mOk;
    }

protected:
    void take(const Piece &piece) override
    {
        if (!mOk) {
            return;
        }
        if (piece.coding == AsIs) {
            mOk = write(piece.bytes.constData(), piece.bytes.size());
        } else {
            mLineEnds.beforeEncoded();
            mOk = writeEncoded(piece);
        }
    }

private:
    static constexpr int bufferSize = 64 * 1024;

    bool write(const char *data, qint64 size)
    {
        return mLineEnds.write(data, size, [this](const char *run, qint64 n) { return put(run, n); });
    }
    bool writeEncoded(const Piece &piece)
    {
        std::unique_ptr<Tarsk::Encoder> encoder(codecOf(piece.coding)->makeEncoder(Tarsk::Codec::NewlineLF));
        const char *source = piece.bytes.constData();
        const char *const sourceEnd = source + piece.bytes.size();
        QByteArray out(bufferSize, Qt::Uninitialized);
        bool consumed = false;
        bool finished = false;
        while (!finished) {
            char *cursor = out.data();
            const char *const outEnd = cursor + out.size();
            consumed = consumed || encoder->encode(source, sourceEnd, cursor, outEnd);
            finished = consumed && encoder->finish(cursor, outEnd);
            if (cursor != out.constData() && !write(out.constData(), cursor - out.constData())) {
                return false;
            }
        }
        return piece.coding != Base64 || write("\n", 1);
    }
    bool put(const char *data, qint64 size)
    {
        if (mUsed + size > bufferSize) {
            const bool sent = send(mBuffer.constData(), mUsed);
            mUsed = 0;
            if (!sent) {
                return false;
            }
            if (size > bufferSize) {
                return send(data, size);
            }
        }
        std::memcpy(mBuffer.data() + mUsed, data, size_t(size));
        mUsed += int(size);
        return true;
    }
    bool send(const char *data, qint64 size) { return size == 0 || mDevice->write(data, size) == size; }

    QIODevice *mDevice;
    LineEnds mLineEnds;
    QByteArray mBuffer = QByteArray(bufferSize, Qt::Uninitialized);
    int mUsed = 0;
    bool mOk = true;
};

} // namespace

QByteArray wireFormArray(Content *q, bool withHead, bool crlf, const char *what)
{
    Sizer sizer(crlf);
    ContentData::writeWireForm(q, withHead, sizer);
    if (sizer.failed) {
        warnTooLarge(what, maxByteArraySize);
        return QByteArray();
    }
    // A form that cannot fit is given up before any piece is encoded.
    qint64 size = sizer.size;
    for (const WireSink::Piece &piece : sizer.encoded) {
        size += leastEncodedSize(piece);
    }
    if (!fitsInByteArray(size, what)) {
        return QByteArray();
    }
    std::vector<QByteArray> encoded;
    encoded.reserve(sizer.encoded.size());
    size = sizer.size;
    for (const WireSink::Piece &piece : sizer.encoded) {
        encoded.push_back(encodedWhole(piece));
        const QByteArray &bytes = encoded.back();
        if (bytes.isEmpty()) {
            return QByteArray(); // the codec said that it does not fit
        }
        size += bytes.size() + (sizer.lineEnds.converting() ? bytes.count('\n') : 0);
    }
    if (!fitsInByteArray(size, what) || size == 0) {
        return QByteArray();
    }
    QByteArray out(int(size), Qt::Uninitialized);
    ArrayWriter writer(out.data(), crlf, encoded);
    ContentData::writeWireForm(q, withHead, writer);
    return out;
}

bool streamWireForm(Content *q, QIODevice *device, bool crlf)
{
    DeviceWriter writer(device, crlf);
    ContentData::writeWireForm(q, true, writer);
    return writer.finish();
}

} // namespace Velmo
