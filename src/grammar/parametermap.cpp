// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/parametermap.h"

#include <algorithm>

namespace Velmo {

// Binary search by QString's case-sensitive order, which works only while the entries stay sorted
// by name. The result equals mEntries.size() when no name qualifies, so callers check it before
// reading an entry.
int ParameterMap::lowerBound(const QString &name) const
{
    const auto it = std::lower_bound(
        mEntries.cbegin(), mEntries.cend(), name, [](const Entry &entry, const QString &n) { return entry.first < n; });
    return int(it - mEntries.cbegin());
}

QString ParameterMap::value(const QString &name) const
{
    const int index = lowerBound(name);
    return index < mEntries.size() && mEntries.at(index).first == name ? mEntries.at(index).second : QString();
}

bool ParameterMap::contains(const QString &name) const
{
    const int index = lowerBound(name);
    return index < mEntries.size() && mEntries.at(index).first == name;
}

void ParameterMap::insert(const QString &name, const QString &value)
{
    // A list is read in the order of its names, so most entries go at the end.
    if (mEntries.isEmpty() || mEntries.constLast().first < name) {
        mEntries.append({name, value});
        return;
    }
    // Needs no bounds check: the list is not empty and its last name is not before the new one.
    // With "charset" and "name" held, "format" gives index 1 and moves "name" to 2.
    const int index = lowerBound(name);
    if (mEntries.at(index).first == name) {
        mEntries[index].second = value;
    } else {
        mEntries.insert(index, {name, value});
    }
}

void ParameterMap::remove(const QString &name)
{
    const int index = lowerBound(name);
    // An unknown name leaves the list as it is.
    if (index < mEntries.size() && mEntries.at(index).first == name) {
        mEntries.remove(index);
    }
}

void ParameterMap::insertInto(QMap<QString, QString> &map) const
{
    for (const Entry &entry : mEntries) {
        // QMap::insert() replaces the value of a name the map already holds.
        map.insert(entry.first, entry.second);
    }
}

} // namespace Velmo
