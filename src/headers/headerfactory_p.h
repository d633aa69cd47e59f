// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace Velmo {
namespace Headers {

class Base;

// A new, empty header of the class named by the @p len bytes at @p name (ignoring ASCII case), or
// null. The name need not be NUL-terminated, so the head parser can pass a name lying inside the
// head buffer.
Base *createHeader(const char *name, size_t len);

// The entry of headerNames that names the class createHeader() makes for the same name, or -1
// when it makes none (the field is a Generic).
int headerNameEntry(const char *name, size_t len);

// The names of the header classes, one entry each, in the order of the factory's table. Every
// class's staticType() and type() return its entry, so a header's type is known by where its name
// stands: two names of this table are the same name only when they are the same entry.
struct HeaderName
{
    // The longest, "Content-Transfer-Encoding", and its NUL fit; a power of two, so that where a
    // pointer stands in the table is found without a division.
    char text[32];
};

inline constexpr HeaderName headerNames[] = {{"Bcc"}, {"Cc"}, {"Content-Description"}, {"Content-Disposition"},
    {"Content-ID"}, {"Content-Location"}, {"Content-Transfer-Encoding"}, {"Content-Type"}, {"Control"}, {"Date"},
    {"Followup-To"}, {"From"}, {"In-Reply-To"}, {"Keywords"}, {"Lines"}, {"Mail-Copies-To"}, {"Message-ID"},
    {"MIME-Version"}, {"Newsgroups"}, {"Organization"}, {"References"}, {"Reply-To"}, {"Return-Path"}, {"Sender"},
    {"Subject"}, {"Supersedes"}, {"To"}, {"User-Agent"}};

constexpr int headerNameCount = int(sizeof headerNames / sizeof *headerNames);

// The index of the entry of headerNames that holds @p name exactly, or -1; evaluated at compile
// time by the definitions of staticType().
constexpr int headerNameIndex(const char *name)
{
    for (int entry = 0; entry < headerNameCount; ++entry) {
        const char *const text = headerNames[entry].text;
        int i = 0;
        while (text[i] != '\0' && text[i] == name[i]) {
            ++i;
        }
        if (text[i] == name[i]) {
            return entry;
        }
    }
    return -1;
}

// True when @p name is the start of an entry of headerNames.
inline bool isHeaderNameEntry(const char *name)
{
    const auto first = reinterpret_cast<std::uintptr_t>(headerNames[0].text);
    const auto at = reinterpret_cast<std::uintptr_t>(name);
    return at - first < sizeof headerNames && (at - first) % sizeof(HeaderName) == 0;
}

} // namespace Headers
} // namespace Velmo
