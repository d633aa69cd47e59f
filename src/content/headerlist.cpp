// SPDX-License-Identifier: LGPL-2.1-or-later

// The header list of an entity: the fields of the received head, each read into its header
// object on first use, and the objects callers added.

#include "content/headerlist.h"

#include "content/headerblock_p.h"
#include "headers/asciicase_p.h"

#include <velmo/headers.h>

#include <cstring>

namespace Velmo {

void HeaderList::read(const QByteArray &head)
{
    clear();
    // Each field is found from where the previous one ended, so the head is scanned once. A line
    // that is neither a field nor a continuation ends the head (a received head holds none: the
    // split ends it there), so it can never pass for the front of the next field.
    FieldBounds field;
    for (int pos = firstFieldOffset(head.constData(), head.size(), true);
         pos < head.size() && readFieldBounds(head, pos, field); pos = field.end + 1) {
        m_entries.append({nullptr, pos, field.nameLength});
    }
    m_unread = m_entries.size();
    if (m_unread > 0) {
        m_source = head;
    }
}

void HeaderList::clear()
{
    for (const Entry &entry : qAsConst(m_entries)) {
        delete entry.object;
    }
    m_entries.clear();
    m_source.clear();
    m_unread = 0;
}

Headers::Base *HeaderList::at(int i)
{
    Entry &entry = m_entries[i];
    if (!entry.object) {
        int end = 0;
        entry.object = readFieldAt(m_source, entry.start, end);
        fieldDone();
    }
    return entry.object;
}

void HeaderList::fieldDone()
{
    if (--m_unread == 0) {
        m_source.clear();
    }
}

QVector<Headers::Base *> HeaderList::objects()
{
    QVector<Headers::Base *> all;
    all.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        all.append(at(i));
    }
    return all;
}

// An unread field is named as its object would be: the factory's class for a name has that name
// in another case, and a Generic keeps the name as it stands. Field names hold no NUL.
int HeaderList::indexOf(const char *type, int from) const
{
    if (!type) {
        return -1;
    }
    const size_t length = std::strlen(type);
    for (int i = from; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.object ? entry.object->is(type)
                         : Headers::asciiEqualsIgnoreCase(nameOf(entry), size_t(entry.nameLength), type, length)) {
            return i;
        }
    }
    return -1;
}

bool HeaderList::hasUnreadField(const char *type) const
{
    for (int at = indexOf(type); at >= 0; at = indexOf(type, at + 1)) {
        if (!m_entries.at(at).object) {
            return true;
        }
    }
    return false;
}

int HeaderList::indexOf(const Headers::Base *h) const
{
    if (!h) {
        return -1;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).object == h) {
            return i;
        }
    }
    return -1;
}

bool HeaderList::isMimeHeader(int i) const
{
    const Entry &entry = m_entries.at(i);
    if (entry.object) {
        return entry.object->isMimeHeader();
    }
    static constexpr char prefix[] = "Content-";
    return Headers::asciiStartsWithIgnoreCase(nameOf(entry), size_t(entry.nameLength), prefix, sizeof(prefix) - 1);
}

QByteArray HeaderList::lowerCaseName(int i) const
{
    const Entry &entry = m_entries.at(i);
    const QByteArray name
        = entry.object ? QByteArray(entry.object->type()) : QByteArray(nameOf(entry), entry.nameLength);
    return name.toLower();
}

Headers::Base *HeaderList::take(int i)
{
    Headers::Base *h = at(i);
    m_entries.remove(i);
    return h;
}

void HeaderList::remove(int i)
{
    const Entry entry = m_entries.at(i);
    m_entries.remove(i);
    if (entry.object) {
        delete entry.object;
    } else {
        fieldDone();
    }
}

void HeaderList::removeMarked(const QVector<bool> &doomed)
{
    int kept = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry entry = m_entries.at(i);
        if (!doomed.value(i)) {
            m_entries[kept++] = entry;
        } else if (entry.object) {
            delete entry.object;
        } else {
            fieldDone();
        }
    }
    m_entries.resize(kept);
}

// The objects are made first, since the fields of one list lie in its own head.
void HeaderList::moveMimeHeadersTo(HeaderList &to)
{
    int kept = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (isMimeHeader(i)) {
            to.append(at(i));
        } else {
            m_entries[kept++] = m_entries.at(i);
        }
    }
    m_entries.resize(kept);
}

void HeaderList::moveAllTo(HeaderList &to)
{
    to.m_entries.reserve(to.m_entries.size() + m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        to.append(at(i));
    }
    m_entries.clear();
    m_source.clear();
}

} // namespace Velmo
