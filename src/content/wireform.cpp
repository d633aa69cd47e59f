// SPDX-License-Identifier: LGPL-2.1-or-later
#include "content/wireform_p.h"

#include "codec/tarsk.h"
#include "util/sizelimits.h"

#include <QIODevice>

#include <cstring>
#include <memory>

namespace Velmo {

namespace {

// Transfer encodings with LF line ends (RFC 2045 6.7, 6.8); base64 text gets a last line end of
// its own, which its encoder does not write.
const Tarsk::Codec *codecOf(WireForm::Coding coding)
{
    return Tarsk::Codec::codecForName(coding == WireForm::Base64 ? "base64" : "quoted-printable");
}

// The piece as it goes on the wire, in one array; empty, with a warning, when it does not fit.
QByteArray wholePiece(const WireForm::Piece &piece)
{
    if (piece.coding == WireForm::AsIs) {
        return piece.bytes;
    }
    const bool base64 = piece.coding == WireForm::Base64;
    QByteArray encoded
        = codecOf(piece.coding)->encode(piece.bytes, Tarsk::Codec::NewlineLF, maxByteArraySize - (base64 ? 1 : 0));
    if (base64 && !encoded.isEmpty()) {
        encoded += '\n';
    }
    return encoded;
}

// A size the piece cannot be smaller than on the wire: encoding never shortens quoted-printable
// text, and base64 writes four characters for every three bytes.
qint64 leastSize(const WireForm::Piece &piece)
{
    const qint64 n = piece.bytes.size();
    return piece.coding == WireForm::Base64 ? (n + 2) / 3 * 4 : n;
}

const char *findLF(const char *from, const char *end)
{
    return static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
}

qint64 countLFs(const QByteArray &bytes)
{
    qint64 count = 0;
    const char *const end = bytes.constData() + bytes.size();
    for (const char *lf = findLF(bytes.constData(), end); lf; lf = findLF(lf + 1, end)) {
        ++count;
    }
    return count;
}

// Calls @p put with the runs of [data, data + size) and a CR in front of every LF; the LF goes
// out with the run after it. False as soon as @p put is.
template<typename Put>
bool convertLineEnds(const char *data, qint64 size, Put put)
{
    const char *const end = data + size;
    const char *from = data;
    for (const char *lf = findLF(data, end); lf; lf = findLF(lf + 1, end)) {
        if (!put(from, lf - from) || !put("\r", 1)) {
            return false;
        }
        from = lf;
    }
    return put(from, end - from);
}

// Output to a device through a buffer, so that short pieces do not become short writes; a
// piece longer than the buffer is written straight from where it lies.
class DeviceSink
{
public:
    DeviceSink(QIODevice *device, bool convert)
        : mDevice(device)
        , mConvert(convert)
    { }

    bool write(const char *data, qint64 size)
    {
        if (!mConvert) {
            return put(data, size);
        }
        return convertLineEnds(data, size, [this](const char *run, qint64 n) { return put(run, n); });
    }
    bool flush()
    {
        const bool sent = send(mBuffer.constData(), mUsed);
        mUsed = 0;
        return sent;
    }

    // Encodes @p piece through the buffer, one buffer at a time.
    bool writeEncoded(const WireForm::Piece &piece)
    {
        std::unique_ptr<Tarsk::Encoder> encoder(codecOf(piece.coding)->makeEncoder(Tarsk::Codec::NewlineLF));
        const char *source = piece.bytes.constData();
        const char *const sourceEnd = source + piece.bytes.size();
        QByteArray out(pieceSize, Qt::Uninitialized);
        bool consumed = false;
        bool finished = false;
        while (!finished) {
            char *cursor = out.data();
            const char *const outEnd = cursor + out.size();
            consumed = consumed || encoder->encode(source, sourceEnd, cursor, outEnd);
            finished = consumed && encoder->finish(cursor, outEnd);
            if (!write(out.constData(), cursor - out.constData())) {
                return false;
            }
        }
        return piece.coding != WireForm::Base64 || write("\n", 1);
    }

private:
    static constexpr int pieceSize = 64 * 1024;

    bool put(const char *data, qint64 size)
    {
        if (mUsed + size > pieceSize) {
            if (!flush()) {
                return false;
            }
            if (size > pieceSize) {
                return send(data, size);
            }
        }
        std::memcpy(mBuffer.data() + mUsed, data, size_t(size));
        mUsed += int(size);
        return true;
    }
    bool send(const char *data, qint64 size) { return size == 0 || mDevice->write(data, size) == size; }

    QIODevice *mDevice;
    const bool mConvert;
    QByteArray mBuffer = QByteArray(pieceSize, Qt::Uninitialized);
    int mUsed = 0;
};

} // namespace

WireForm &WireForm::operator+=(const Piece &piece)
{
    if (!piece.isEmpty()) {
        mPieces.push_back(piece);
    }
    return *this;
}

// Encoded text holds no CR (quoted-printable escapes it, base64 has none): an encoded piece in
// front of the first LF means it is no CR LF text.
bool WireForm::convertsLineEnds(bool crlf) const
{
    if (!crlf) {
        return false;
    }
    char before = 0;
    for (const Piece &piece : mPieces) {
        if (piece.coding != AsIs) {
            return true;
        }
        const char *const data = piece.bytes.constData();
        if (const char *lf = findLF(data, data + piece.bytes.size())) {
            return (lf > data ? lf[-1] : before) != '\r';
        }
        before = piece.bytes.back();
    }
    return true;
}

QByteArray WireForm::joined(bool crlf, const char *what) const
{
    if (mFailed) {
        warnTooLarge(what, maxByteArraySize);
        return QByteArray();
    }
    // A form that cannot fit is given up before any piece is encoded.
    qint64 least = 0;
    for (const Piece &piece : mPieces) {
        least += leastSize(piece);
    }
    if (!fitsInByteArray(least, what)) {
        return QByteArray();
    }
    const bool convert = convertsLineEnds(crlf);
    std::vector<QByteArray> pieces;
    pieces.reserve(mPieces.size());
    qint64 size = 0;
    for (const Piece &piece : mPieces) {
        pieces.push_back(wholePiece(piece));
        if (pieces.back().isEmpty()) {
            return QByteArray(); // the codec said that it did not fit
        }
        size += pieces.back().size() + (convert ? countLFs(pieces.back()) : 0);
    }
    if (!fitsInByteArray(size, what) || size == 0) {
        return QByteArray();
    }
    QByteArray out(int(size), Qt::Uninitialized);
    char *to = out.data();
    const auto put = [&to](const char *data, qint64 n) {
        std::memcpy(to, data, size_t(n));
        to += n;
        return true;
    };
    for (const QByteArray &piece : pieces) {
        if (convert) {
            convertLineEnds(piece.constData(), piece.size(), put);
        } else {
            put(piece.constData(), piece.size());
        }
    }
    return out;
}

bool WireForm::writeTo(QIODevice *device, bool crlf) const
{
    if (mFailed) {
        return false;
    }
    DeviceSink sink(device, convertsLineEnds(crlf));
    for (const Piece &piece : mPieces) {
        const bool written
            = piece.coding == AsIs ? sink.write(piece.bytes.constData(), piece.bytes.size()) : sink.writeEncoded(piece);
        if (!written) {
            return false;
        }
    }
    return sink.flush();
}

} // namespace Velmo
