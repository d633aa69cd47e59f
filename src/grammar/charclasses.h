// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Character classes of the header grammar, as 128-bit tables built at compile time. Bit c of a
// table is bit 7 - c % 8 of byte c / 8. Only 7-bit bytes other than NUL can be members; the
// predicates test that before the lookup, so any byte value is a safe argument.

namespace Velmo {
namespace CharClasses {

class CharSet
{
public:
    // The letters, the digits and every character of @p others.
    constexpr explicit CharSet(const char *others)
        : mBits {}
    {
        for (int c = 'A'; c <= 'Z'; ++c) {
            add(c);
            add(c - 'A' + 'a');
        }
        for (int c = '0'; c <= '9'; ++c) {
            add(c);
        }
        for (const char *p = others; *p; ++p) {
            add(static_cast<unsigned char>(*p));
        }
    }

    constexpr bool contains(unsigned char c) const
    {
        return c != 0 && c < 0x80 && ((mBits[c / 8] >> (7 - c % 8)) & 1) != 0;
    }

private:
    constexpr void add(int c) { mBits[c / 8] = static_cast<unsigned char>(mBits[c / 8] | (1 << (7 - c % 8))); }

    unsigned char mBits[16];
};

// atext (RFC 5322 3.2.3): printable US-ASCII except the specials ()<>[]:;@\,." and SP.
inline constexpr CharSet kAtext("!#$%&'*+-/=?^_`{|}~");

// token (RFC 2045 5.1): printable US-ASCII except the tspecials ()<>@,;:\"/[]?= and SP.
inline constexpr CharSet kToken("!#$%&'*+-.^_`{|}~");

inline bool isAText(char c) { return kAtext.contains(static_cast<unsigned char>(c)); }

inline bool isTText(char c) { return kToken.contains(static_cast<unsigned char>(c)); }

// The white space that the lexical layer skips: SP, HTAB, CR and LF.
inline bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// SP or HTAB: what makes a line break a fold (RFC 5322 2.2.3).
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isEightBit(char c) { return static_cast<unsigned char>(c) >= 0x80; }

} // namespace CharClasses
} // namespace Velmo
