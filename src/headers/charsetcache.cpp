// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/charsetcache.h"

#include "util/recentanswers.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace Velmo {

namespace {

struct CharsetTable
{
    // A standard lock rather than QReadWriteLock, whose ordering lives inside the uninstrumented
    // Qt library: ThreadSanitizer sees this one, so it can check the table's users.
    std::shared_mutex lock;
    // Keyed by the upper-case name, so a lookup ignoring case is one hash probe whatever the
    // number of names that hostile mail made us see.
    QHash<QByteArray, QByteArray> entries;
};

CharsetTable &table()
{
    static CharsetTable instance;
    return instance;
}

// The table's answer for @p name, without the per-thread memory below.
QByteArray lookUp(const QByteArray &name)
{
    const QByteArray key = name.toUpper();
    CharsetTable &t = table();
    {
        std::shared_lock<std::shared_mutex> reader(t.lock);
        const auto it = t.entries.constFind(key);
        if (it != t.entries.constEnd()) {
            return *it;
        }
    }
    std::unique_lock<std::shared_mutex> writer(t.lock);
    auto it = t.entries.find(key);
    if (it == t.entries.end()) {
        it = t.entries.insert(key, key);
    }
    return *it;
}

} // namespace

QByteArray internCharsetName(const QByteArray &name)
{
    // Most calls take neither the lock nor the upper-case copy. Entries of the table never change,
    // so a remembered answer stays right.
    thread_local RecentAnswers<QByteArray, 4> recent;
    return recent.answer(name, lookUp);
}

} // namespace Velmo
