// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file contentindex.h The address of an entity inside a message tree, such as 1.2. */

#include <velmo/velmo_export.h>

#include <QSharedDataPointer>
#include <QString>

namespace Velmo {

/**
 * A sequence of 1-based positions, one per level; an implicitly shared value. The index "2.1"
 * names the first child of the second child of the entity it is applied to
 * (Content::content()); the empty index names that entity itself.
 */
class VELMO_EXPORT ContentIndex
{
public:
    /** The empty index, which is not valid. */
    ContentIndex();
    /**
     * Parsed from the string form ("1.2"). Anything that is not decimal numbers joined by "."
     * gives the empty index. A 0 is kept, but names no entity.
     */
    explicit ContentIndex(const QString &index);
    /** A copy that shares the positions. */
    ContentIndex(const ContentIndex &other);
    ~ContentIndex();
    /** Shares the positions of @p other. */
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
    /** Not equal. */
    bool operator!=(const ContentIndex &index) const;

private:
    class Private;
    QSharedDataPointer<Private> d;
};

/** Equal indexes hash equally. */
VELMO_EXPORT uint qHash(const ContentIndex &index);

} // namespace Velmo

Q_DECLARE_TYPEINFO(Velmo::ContentIndex, Q_MOVABLE_TYPE);
