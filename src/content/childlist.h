// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The children of a container, in document order. Internal to the library.

#include <QVector>

namespace Velmo {

class Content;

/**
 * The owned children of one entity. Each child records where it stands (ContentData::listSlot()),
 * so finding, removing and numbering a child never searches the list: a removed child leaves a
 * gap and a prepended one waits in a second list, and both are settled on the next read of the
 * whole list. Loops that remove, append, prepend or number every child of a container thus cost
 * amortised constant time per call, whatever the number of children.
 */
class ChildList
{
public:
    /** The children in order; settles pending gaps and prepends first. */
    const QVector<Content *> &list();
    int size() const { return m_slots.size() + m_front.size() - m_gaps; }
    bool isEmpty() const { return size() == 0; }
    void reserve(int n) { m_slots.reserve(n); }

    void append(Content *c);
    void prepend(Content *c);
    /** True when @p c is in this list (looked up through its slot, not searched). */
    bool contains(const Content *c) const;
    /** The 0-based position of @p c among the children, or -1 when it is not one. */
    int position(const Content *c);
    /** Takes @p c out of the list; false when it is not in it. */
    bool remove(Content *c);
    /** Empties the list and returns the children in order; none of them is listed any more. */
    QVector<Content *> takeAll();

private:
    // A child in m_slots has its index there as slot; a child in m_front has -2 - its index.
    static constexpr int unlisted = -1;
    static int frontSlot(int index) { return -2 - index; }
    Content *const *entryOf(const Content *c) const;
    void settle();

    QVector<Content *> m_slots; // null where a child was removed
    QVector<Content *> m_front; // prepended children, the first child last; null where removed
    int m_gaps = 0; // null entries in both
};

} // namespace Velmo
