// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

#include <vector>

class QIODevice;

namespace Velmo {

/**
 * The wire form of an entity as it is written: its pieces (heads, bodies, delimiters) are kept,
 * shared and not copied, and a body to be transfer-encoded is kept as it is, to be encoded on
 * output. Joined into one array, the form is copied once into an array of its size; written to
 * a device, it is encoded and written piece by piece and never held whole, so it may be larger
 * than an array holds. Either way LF becomes CR LF on request, decided as LFtoCRLF decides.
 */
class WireForm
{
public:
    /** How a piece goes on the wire: as it is, or in a transfer encoding with LF line ends. */
    enum Coding { AsIs, QuotedPrintable, Base64 };

    struct Piece
    {
        QByteArray bytes;
        Coding coding = AsIs;
        // Bytes are never encoded into nothing, so this says whether the piece writes any.
        bool isEmpty() const { return bytes.isEmpty(); }
    };

    WireForm &operator+=(const Piece &piece);
    WireForm &operator+=(const QByteArray &bytes) { return *this += Piece {bytes, AsIs}; }
    /** Marks the form as incomplete: a piece could not be made, and its maker said why. */
    void fail() { mFailed = true; }

    /** The pieces in one array; empty, with a warning naming @p what, when they do not fit. */
    QByteArray joined(bool crlf, const char *what) const;
    /** Writes the pieces to @p device; false when the form is incomplete or a write fails. */
    bool writeTo(QIODevice *device, bool crlf) const;

private:
    // Whether CR LF output turns LF into CR LF: not when the form's first LF follows a CR.
    bool convertsLineEnds(bool crlf) const;

    std::vector<Piece> mPieces;
    bool mFailed = false;
};

} // namespace Velmo
