// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

class QIODevice;

namespace Velmo {

class Content;
class Message;

/**
 * Where the wire form of an entity goes, piece by piece and in order (heads, bodies,
 * delimiters), as ContentData::writeWireForm() walks the tree. A body to be transfer-encoded is
 * handed over as it is and encoded by the sink. The sinks are an array, made in two walks (one
 * to count, one to write) so that it is allocated once at its size and nothing else is held, and
 * a device, written in one walk a buffer at a time, so that a wire form of any size can be
 * written. Both turn LF into CR LF on request, decided from the first LF as LFtoCRLF decides.
 */
class WireSink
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

    virtual ~WireSink() = default;

    WireSink &operator+=(const Piece &piece)
    {
        if (!piece.isEmpty()) {
            take(piece);
        }
        return *this;
    }
    WireSink &operator+=(const QByteArray &bytes) { return *this += Piece {bytes, AsIs}; }
    /** An attached message that goes out in a transfer encoding: its wire form, encoded. */
    virtual void addEncodedMessage(Message *message, Coding coding) = 0;

protected:
    virtual void take(const Piece &piece) = 0;
};

/** The wire form of @p q (its body alone without @p withHead) in one array; empty, with a
 *  warning naming @p what, when it does not fit in one. */
QByteArray wireFormArray(Content *q, bool withHead, bool crlf, const char *what);
/** Writes the wire form of @p q to @p device; false when a write fails or a part cannot be made. */
bool streamWireForm(Content *q, QIODevice *device, bool crlf);

} // namespace Velmo
