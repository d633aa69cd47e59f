// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/charsetcache.h"

#include <QHash>
#include <QReadWriteLock>

namespace Velmo {

namespace {

struct CharsetTable {
    QReadWriteLock lock;
    // Keyed by the upper-case name, so a lookup ignoring case is one hash probe whatever the
    // number of names that hostile mail made us see.
    QHash<QByteArray, QByteArray> entries;
};

CharsetTable &table()
{
    static CharsetTable instance;
    return instance;
}

} // namespace

QByteArray internCharsetName(const QByteArray &name)
{
    const QByteArray key = name.toUpper();
    CharsetTable &t = table();
    {
        QReadLocker reader(&t.lock);
        const auto it = t.entries.constFind(key);
        if (it != t.entries.constEnd()) {
            return *it;
        }
    }
    QWriteLocker writer(&t.lock);
    auto it = t.entries.find(key);
    if (it == t.entries.end()) {
        it = t.entries.insert(key, key);
    }
    return *it;
}

} // namespace Velmo
