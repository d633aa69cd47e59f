// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "util/logging.h"

#include <QByteArray>

#include <cstring>
#include <limits>
#include <vector>

namespace Velmo {

/**
 * The wire form of an entity as it is written: its pieces (heads, bodies, delimiters) are kept,
 * shared and not copied, and joined once their size is known, so that a large message is copied
 * once into an array of its size instead of into one that grows step by step.
 */
class WireForm
{
public:
    WireForm &operator+=(const QByteArray &piece)
    {
        if (!piece.isEmpty()) {
            mPieces.push_back(piece);
            mSize += piece.size();
        }
        return *this;
    }

    /** The pieces in one array; empty, with a warning, when they do not fit in one. */
    QByteArray joined() const
    {
        if (mSize > kMaxByteArraySize) {
            qCWarning(VELMO_LOG) << "Content::encodedContent: the wire form is too large for a QByteArray:" << mSize;
            return QByteArray();
        }
        if (mPieces.empty()) {
            return QByteArray();
        }
        QByteArray out(int(mSize), Qt::Uninitialized);
        char *to = out.data();
        for (const QByteArray &piece : mPieces) {
            std::memcpy(to, piece.constData(), size_t(piece.size()));
            to += piece.size();
        }
        return out;
    }

private:
    // The most a QByteArray holds (its header and the terminating NUL take the rest).
    static constexpr qint64 kMaxByteArraySize = std::numeric_limits<int>::max() - 64;

    std::vector<QByteArray> mPieces;
    qint64 mSize = 0;
};

} // namespace Velmo
