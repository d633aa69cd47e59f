// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/bytestatistics.h"

#include <algorithm>
#include <array>

namespace Velmo {

namespace {

// Classifies a body as 7-bit or 8-bit, text or data, from counts gathered in a single pass. The
// constructor looks each byte up in a table built at compile time, adds to the counter of its
// class and tracks the longest line. kind() then works from those counters alone, with formsText()
// judging line length, line ends and control characters.
enum class ByteClass : unsigned char { Nul, Control, Cr, Lf, Printable, EightBit };

constexpr std::array<ByteClass, 256> makeByteClassTable()
{
    std::array<ByteClass, 256> table {};
    for (int c = 0; c < 256; ++c) {
        if (c == 0) {
            table[c] = ByteClass::Nul;
        } else if (c == '\r') {
            table[c] = ByteClass::Cr;
        } else if (c == '\n') {
            table[c] = ByteClass::Lf;
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            table[c] = ByteClass::Printable;
        } else if (c >= 0x80) {
            table[c] = ByteClass::EightBit;
        } else {
            // What is left is the control characters without NUL, TAB, CR and LF, plus DEL (0x7F).
            table[c] = ByteClass::Control;
        }
    }
    return table;
}

constexpr std::array<ByteClass, 256> byteClasses = makeByteClassTable();

// RFC 5322 2.1.1 allows 998 characters a line; text keeps a margin below that.
constexpr quint32 maxTextLineLength = 988;
constexpr double maxControlShare = 0.2;

} // namespace

ByteStatistics::ByteStatistics(const QByteArray &data)
    : mTotal(static_cast<quint32>(data.size()))
{
    quint32 lineLength = 0;
    bool previousIsCr = false;
    for (const char byte : data) {
        switch (byteClasses[static_cast<unsigned char>(byte)]) {
        case ByteClass::Nul:
            ++mNul;
            break;
        case ByteClass::Control:
            ++mControl;
            break;
        case ByteClass::Cr:
            ++mCr;
            break;
        case ByteClass::Lf:
            ++mLf;
            if (previousIsCr) {
                ++mCrLf;
                // Cannot wrap below zero, since that CR was counted on this same line: "ab\r\n"
                // reaches 3 and drops to 2.
                --lineLength; // the CR belongs to the line end
            }
            mLongestLine = std::max(mLongestLine, lineLength);
            lineLength = 0;
            previousIsCr = false;
            // Skips the code after the switch, which would count the LF as the next line's first
            // character.
            continue;
        case ByteClass::Printable:
            ++mPrintable;
            break;
        case ByteClass::EightBit:
            ++mEightBit;
            break;
        }
        ++lineLength;
        previousIsCr = byte == '\r';
    }
    // Covers a last line that has no LF.
    mLongestLine = std::max(mLongestLine, lineLength);
}

// Text in the sense of RFC 2045 2.8: short lines, CR only in CRLF, one line-end convention
// throughout, and few control characters.
bool ByteStatistics::formsText() const
{
    const bool shortLines = mLongestLine <= maxTextLineLength;
    const bool noLoneCr = mCr == mCrLf;
    // Either every LF follows a CR or none does; "a\r\nb\n" has 2 LF but 1 CRLF and fails.
    const bool oneLineEnd = mLf == mCrLf || mCrLf == 0;
    // An empty body would divide zero by zero. The share is rounded to float first, so exactly 1
    // in 5 lands slightly above 0.2 and fails.
    const bool fewControls = mTotal == 0
        || static_cast<double>(static_cast<float>(mControl) / static_cast<float>(mTotal)) <= maxControlShare;
    return shortLines && noLoneCr && oneLineEnd && fewControls;
}

ByteStatistics::Kind ByteStatistics::kind() const
{
    // Must come first: formsText() does not look at mNul.
    if (mNul > 0) {
        return Data8;
    }
    const bool text = formsText();
    if (mEightBit > 0) {
        return text ? Text8 : Data8;
    }
    return text ? Text7 : Data7;
}

} // namespace Velmo
