// SPDX-License-Identifier: LGPL-2.1-or-later
#include "content/childlist.h"

#include "content/content_p.h"

#include <algorithm>

namespace Velmo {

namespace {

// Keeps children in document order in two arrays, with each child storing its own slot number.
// Changes touch one entry and may leave the order split or gapped; settle() merges the arrays and
// renumbers the children before list(), position() or takeAll() uses the order. Slots and arrays
// must change together, or lookups fail.
int slotOf(const Content *c) { return ContentData::listSlotOf(c); }

void setSlot(const Content *c, int slot) { ContentData::setListSlotOf(c, slot); }

} // namespace

Content *const *ChildList::entryOf(const Content *c) const
{
    // The slot alone proves nothing, as a child of another list may have the same number, so the
    // entry found must also be c. An unlisted child (-1) gives front = -1 and fails.
    const int slot = slotOf(c);
    if (slot >= 0) {
        return slot < m_slots.size() && m_slots.at(slot) == c ? m_slots.constData() + slot : nullptr;
    }
    const int front = -2 - slot;
    return front >= 0 && front < m_front.size() && m_front.at(front) == c ? m_front.constData() + front : nullptr;
}

bool ChildList::contains(const Content *c) const { return c && entryOf(c); }

void ChildList::append(Content *c)
{
    setSlot(c, m_slots.size());
    m_slots.append(c);
}

void ChildList::prepend(Content *c)
{
    setSlot(c, frontSlot(m_front.size()));
    m_front.append(c);
}

bool ChildList::remove(Content *c)
{
    if (!contains(c)) {
        return false;
    }
    const int slot = slotOf(c);
    setSlot(c, unlisted);
    QVector<Content *> &entries = slot >= 0 ? m_slots : m_front;
    const int at = slot >= 0 ? slot : -2 - slot;
    if (at == entries.size() - 1) {
        entries.removeLast(); // the last child, or the first of those prepended: no gap
    } else {
        entries[at] = nullptr;
        ++m_gaps;
    }
    return true;
}

void ChildList::settle()
{
    if (m_front.isEmpty() && m_gaps == 0) {
        return;
    }
    QVector<Content *> settled;
    settled.reserve(size());
    // m_front holds the latest prepended child last, so it is read backwards: A appended, then B
    // and C prepended, gives C, B, A. The predicate drops the null gaps.
    std::copy_if(m_front.crbegin(), m_front.crend(), std::back_inserter(settled), [](Content *c) { return c; });
    std::copy_if(m_slots.cbegin(), m_slots.cend(), std::back_inserter(settled), [](Content *c) { return c; });
    for (int i = 0; i < settled.size(); ++i) {
        setSlot(settled.at(i), i);
    }
    m_slots.swap(settled);
    m_front.clear();
    m_gaps = 0;
}

const QVector<Content *> &ChildList::list()
{
    settle();
    return m_slots;
}

int ChildList::position(const Content *c)
{
    if (!contains(c)) {
        return -1;
    }
    // Settling can renumber the children, so the slot is read only afterwards.
    settle();
    return slotOf(c);
}

QVector<Content *> ChildList::takeAll()
{
    settle();
    QVector<Content *> all;
    all.swap(m_slots);
    for (Content *c : qAsConst(all)) {
        setSlot(c, unlisted);
    }
    return all;
}

} // namespace Velmo
