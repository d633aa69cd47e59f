// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>

namespace Velmo {

// The last @p Size answers of a lookup by name, for one thread (keep it thread_local, so that it
// needs no lock). Mail names the same few charsets over and over, so most lookups become a
// comparison of two short names. An answer is never forgotten but for a newer one, so a lookup
// whose answer for a name never changes answers as it would without this.
template<typename Answer, std::size_t Size>
class RecentAnswers
{
public:
    // The answer remembered for @p name, else lookUp(@p name), remembered in place of the oldest.
    template<typename LookUp>
    Answer answer(const QByteArray &name, LookUp lookUp)
    {
        for (const Entry &entry : mEntries) {
            if (!entry.name.isNull() && entry.name == name) {
                return entry.answer;
            }
        }
        Entry &entry = mEntries[mOldest];
        mOldest = (mOldest + 1) % Size;
        entry.answer = lookUp(name);
        // A copy of its own: the name may be a view of bytes that do not outlive the call.
        entry.name = QByteArray(name.constData(), name.size());
        return entry.answer;
    }

private:
    struct Entry
    {
        QByteArray name;
        Answer answer {};
    };
    std::array<Entry, Size> mEntries;
    std::size_t mOldest = 0;
};

} // namespace Velmo
