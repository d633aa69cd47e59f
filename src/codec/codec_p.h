// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Pieces shared by the codecs of the codec layer; not part of its interface.

#include "codec/tarsk.h"

// The AVX2 and AVX-512 steps of the coders are compiled for every x86-64 build and chosen at run
// time (simdLevel()).
#include "util/simdlevel.h"

#include <QByteArray>

#include <array>
#include <cstring>

namespace Tarsk {

// The codec singletons, one per file, registered by name in Codec::codecForName.
Codec *base64Codec();
Codec *bEncodingCodec();
Codec *quotedPrintableCodec();
Codec *qEncodingCodec();
Codec *rfc2231Codec();
Codec *uuencodeCodec();

using Velmo::SimdLevel;
using Velmo::simdLevel;
using Velmo::SimdLevelLimit;

// Hexadecimal digits of the escapes "=XX" (RFC 2045 6.7, RFC 2047 4.2) and "%XX" (RFC 2231 4).
// Encoders write upper case; decoders accept either case.
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

constexpr std::array<signed char, 256> makeHexValues()
{
    std::array<signed char, 256> values {};
    for (int c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
                                         : -1;
    }
    return values;
}
constexpr std::array<signed char, 256> kHexValues = makeHexValues();

inline bool isHexDigit(char c) { return kHexValues[static_cast<unsigned char>(c)] >= 0; }

inline char hexPairValue(char high, char low)
{
    return static_cast<char>(
        kHexValues[static_cast<unsigned char>(high)] << 4 | kHexValues[static_cast<unsigned char>(low)]);
}

// Writes the escape character and the two upper-case hex digits of @p byte to @p out.
inline void writeHexEscape(char escape, unsigned char byte, char *out)
{
    out[0] = escape;
    out[1] = kUpperHexDigits[byte >> 4];
    out[2] = kUpperHexDigits[byte & 0xF];
}

inline const char *newlineBytes(Codec::NewlineType newline) { return newline == Codec::NewlineCRLF ? "\r\n" : "\n"; }

inline int newlineLength(Codec::NewlineType newline) { return newline == Codec::NewlineCRLF ? 2 : 1; }

// memcpy that also takes the null ranges that callers may hand in with nothing to copy.
inline void copyBytes(const char *from, qsizetype n, char *&dcursor)
{
    if (n > 0) {
        std::memcpy(dcursor, from, size_t(n));
        dcursor += n;
    }
}

/**
 * Output that a coder produced but could not write because the output range was full. A coder
 * writes it first on its next call, so that every coder makes progress with any output room,
 * even a single byte at a time. Heavy paths write directly and never come here.
 */
class PendingOutput
{
public:
    bool isEmpty() const { return mPos == mBytes.size(); }

    /** Writes what fits of [p, p + n) and keeps the rest; true when all of it went out. */
    bool write(const char *p, qsizetype n, char *&dcursor, const char *const dend)
    {
        if (isEmpty()) {
            const qsizetype now = qMin<qsizetype>(n, dend - dcursor);
            copyBytes(p, now, dcursor);
            if (now == n) {
                return true;
            }
            mBytes.resize(0);
            mPos = 0;
            p += now;
            n -= now;
        }
        mBytes.append(p, int(n));
        return flush(dcursor, dend);
    }

    bool put(char c, char *&dcursor, const char *const dend)
    {
        if (dcursor != dend && isEmpty()) {
            *dcursor++ = c;
            return true;
        }
        return write(&c, 1, dcursor, dend);
    }

    /** Writes out what is held; true when nothing is left. */
    bool flush(char *&dcursor, const char *const dend)
    {
        const qsizetype now = qMin<qsizetype>(mBytes.size() - mPos, dend - dcursor);
        copyBytes(mBytes.constData() + mPos, now, dcursor);
        mPos += int(now);
        return isEmpty();
    }

private:
    QByteArray mBytes;
    int mPos = 0;
};

} // namespace Tarsk
