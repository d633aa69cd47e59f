// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <array>

namespace Velmo {

// The characters that end a word in an address or a parameter value and so must be quoted or
// encoded there: the specials of RFC 5322 3.2.3 plus '=' (a tspecial of RFC 2045 5.1, and the
// start of an encoded word).
constexpr const char addressSpecialChars[] = "\"()<>@,.;:\\[]=";

namespace Detail {
constexpr std::array<bool, 256> makeAddressSpecialTable()
{
    std::array<bool, 256> table {};
    for (const char *c = addressSpecialChars; *c; ++c) {
        table[static_cast<unsigned char>(*c)] = true;
    }
    return table;
}
inline constexpr std::array<bool, 256> addressSpecialTable = makeAddressSpecialTable();
} // namespace Detail

constexpr bool isAddressSpecial(unsigned char c) { return Detail::addressSpecialTable[c]; }

// A UTF-16 code unit that is one of the address specials.
constexpr bool isAddressSpecial(char16_t unit) { return unit < 0x80 && Detail::addressSpecialTable[unit]; }

} // namespace Velmo
