// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/charsetcache.h"

#include <QHash>

#include <array>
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
    // Mail names the same few charsets over and over: the last answers are kept per thread, so
    // that most calls take neither the lock nor the upper-case copy. Entries of the table never
    // change, so a remembered answer stays right.
    struct Recent
    {
        QByteArray name;
        QByteArray interned;
    };
    thread_local std::array<Recent, 4> recent;
    thread_local size_t oldest = 0;
    for (const Recent &r : recent) {
        if (!r.name.isNull() && r.name == name) {
            return r.interned;
        }
    }
    Recent &r = recent[oldest];
    oldest = (oldest + 1) % recent.size();
    r.interned = lookUp(name);
    r.name = QByteArray(name.constData(), name.size()); // a view of the caller's must not be kept
    return r.interned;
}

} // namespace Velmo
