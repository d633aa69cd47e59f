// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

namespace Velmo {

// The parameters of a MIME header: names in lower case, each with its value, in the order of the
// names, which is the order they are written in. A header holds a handful, so they are one vector
// sorted by name instead of a map with a node for each.
class ParameterMap
{
public:
    using Entry = QPair<QString, QString>;
    using const_iterator = QVector<Entry>::const_iterator;

    bool isEmpty() const { return mEntries.isEmpty(); }
    void clear() { mEntries.clear(); }
    const_iterator begin() const { return mEntries.cbegin(); }
    const_iterator end() const { return mEntries.cend(); }

    // The value of @p name, or a null string when there is none.
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    // Gives @p name the value @p value, in place of the one it had.
    void insert(const QString &name, const QString &value);
    void remove(const QString &name);

    // The parameters inserted into @p map, which keeps its other entries.
    void insertInto(QMap<QString, QString> &map) const;

private:
    // The first entry whose name is not before @p name.
    int lowerBound(const QString &name) const;

    QVector<Entry> mEntries;
};

} // namespace Velmo
