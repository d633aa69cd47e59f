// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Character classes of the header grammar, as tables of 256 entries built at compile time, so
// that a test is one load. Only 7-bit bytes other than NUL can be members, so any byte value is a
// safe argument.

namespace Velmo {
namespace CharClasses {

class CharSet
{
public:
    // The letters, the digits and every character of @p others.
    constexpr explicit CharSet(const char *others)
        : mMembers {}
    {
        for (int c = 'A'; c <= 'Z'; ++c) {
            mMembers[c] = true;
            mMembers[c - 'A' + 'a'] = true;
        }
        for (int c = '0'; c <= '9'; ++c) {
            mMembers[c] = true;
        }
        for (const char *p = others; *p; ++p) {
            mMembers[static_cast<unsigned char>(*p)] = true;
        }
    }

    constexpr bool contains(unsigned char c) const { return mMembers[c]; }

private:
    bool mMembers[256];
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
