// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Velmo {

// Counts of the byte classes of a body, taken in one pass, and the class of data they show: what
// RFC 2045 2.7-2.9 call 7bit and 8bit data (text) or binary data.
class ByteStatistics
{
public:
    enum Kind {
        Data8 = 1, // NUL bytes, or 8-bit bytes that do not form text
        Data7 = 2, // 7-bit data that does not form text
        Text8 = 3, // text with 8-bit bytes
        Text7 = 4, // 7-bit text
    };

    explicit ByteStatistics(const QByteArray &data);

    Kind kind() const;

    quint32 total() const { return mTotal; }
    quint32 printable() const { return mPrintable; }
    quint32 nul() const { return mNul; }
    quint32 eightBit() const { return mEightBit; }
    // Without its line end.
    quint32 longestLine() const { return mLongestLine; }

private:
    bool formsText() const;

    quint32 mNul = 0;
    quint32 mControl = 0;
    quint32 mCr = 0;
    quint32 mLf = 0;
    quint32 mCrLf = 0;
    quint32 mPrintable = 0;
    quint32 mEightBit = 0;
    quint32 mTotal = 0;
    quint32 mLongestLine = 0;
};

} // namespace Velmo
