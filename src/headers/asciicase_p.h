// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Header names, MIME types and encoding tokens compare ignoring ASCII case only (RFC 5322 1.2.2,
// RFC 2045 5.1). Qt's case-insensitive byte comparisons fold Latin-1 letters as well, so they
// would let "\xC4" match "\xE4"; these helpers do not.

#include <cstddef>

namespace Velmo {
namespace Headers {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The @p alen bytes at @p a equal the @p blen bytes at @p b, ignoring ASCII case.
inline bool asciiEqualsIgnoreCase(const char *a, size_t alen, const char *b, size_t blen)
{
    if (alen != blen) {
        return false;
    }
    for (size_t i = 0; i < alen; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The NUL-terminated strings @p a and @p b are equal, ignoring ASCII case.
inline bool asciiEqualsIgnoreCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        if (asciiLower(*a) != asciiLower(*b)) {
            return false;
        }
        if (*a == '\0') {
            return true;
        }
    }
}

// The @p alen bytes at @p a begin with the @p plen bytes at @p prefix, ignoring ASCII case.
inline bool asciiStartsWithIgnoreCase(const char *a, size_t alen, const char *prefix, size_t plen)
{
    return alen >= plen && asciiEqualsIgnoreCase(a, plen, prefix, plen);
}

} // namespace Headers
} // namespace Velmo
