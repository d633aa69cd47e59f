// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file contentindex.h The address of an entity inside a message tree, such as 1.2. */

#include <velmo/velmo_export.h>

#include <QSharedDataPointer>
#include <QString>

namespace Velmo {

/** A sequence of 1-based positions, one per level; an implicitly shared value. */
class VELMO_EXPORT ContentIndex
{
public:
    ContentIndex();
    /** Parsed from the string form; anything that is not numbers joined by "." gives the empty index. */
    explicit ContentIndex(const QString &index);
    ContentIndex(const ContentIndex &other);
    ~ContentIndex();
    ContentIndex &operator=(const ContentIndex &other);

    /** True when the index holds at least one position. */
    bool isValid() const;
    /** Removes and returns the first position; 0 on an empty index. */
    unsigned int pop();
    /** Puts @p index in front. */
    void push(unsigned int index);
    /** Removes and returns the last position; 0 on an empty index. */
    unsigned int up();
    /** The positions joined by "."; empty for the empty index. */
    QString toString() const;

    /** Equal when both hold the same positions in the same order. */
    bool operator==(const ContentIndex &index) const;
    bool operator!=(const ContentIndex &index) const;

private:
    class Private;
    QSharedDataPointer<Private> d;
};

/** Equal indexes hash equally. */
VELMO_EXPORT uint qHash(const ContentIndex &index);

} // namespace Velmo

Q_DECLARE_TYPEINFO(Velmo::ContentIndex, Q_MOVABLE_TYPE);
