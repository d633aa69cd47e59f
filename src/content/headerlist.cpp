// SPDX-License-Identifier: LGPL-2.1-or-later

// The header list of an entity: the fields of the received head, each read into its header
// object on first use, the headers the library added, made on first use too, and the objects
// callers added.

#include "content/headerlist.h"

#include "content/headerblock_p.h"
#include "headers/asciicase_p.h"

#include <velmo/headers.h>

#include <QVarLengthArray>

#include <cstring>
#include <new>

namespace Velmo {

void HeaderList::read(const QByteArray &head)
{
    clear();
    // Each field is found from where the previous one ended, so the head is scanned once. A line
    // that is neither a field nor a continuation ends the head (a received head holds none: the
    // split ends it there), so it can never pass for the front of the next field.
    // The entries are gathered on the stack and the list is made once, at its size.
    QVarLengthArray<Entry, 64> found;
    FieldBounds field;
    for (int pos = firstFieldOffset(head.constData(), head.size(), true);
         pos < head.size() && readFieldBounds(head, pos, field); pos = field.end + 1) {
        found.append({nullptr, pos, field.nameLength});
    }
    m_entries.reserve(found.size());
    for (const Entry &entry : found) {
        m_entries.append(entry);
    }
    if (!m_entries.isEmpty()) {
        m_unread = m_entries.size();
        new (&m_source) QByteArray(head);
    }
}

void HeaderList::clear()
{
    for (const Entry &entry : qAsConst(m_entries)) {
        delete entry.object;
    }
    m_entries.clear();
    if (m_unread > 0) {
        m_source.~QByteArray();
        m_unread = 0;
    } else {
        delete m_first;
    }
    m_first = nullptr;
    m_tail = 0;
}

// Four categories fit in the two low bits; the kind stands above them.
int HeaderList::addedCode(AddedHeader kind, Headers::contentCategory category)
{
    return int(kind) << 2 | (int(category) & 3);
}

AddedHeader HeaderList::addedKind(int code) { return AddedHeader(code >> 2); }

Headers::contentCategory HeaderList::addedCategory(int code) { return Headers::contentCategory(code & 3); }

int HeaderList::tailContentType() const
{
    const int added = tailSize();
    for (int k = 0; k < added; ++k) {
        const AddedHeader kind = addedKind(tailCode(k));
        if (kind == AddedHeader::PlainText || kind == AddedHeader::Message) {
            return k;
        }
    }
    return -1;
}

HeaderList::Entry HeaderList::entryAt(int i) const
{
    if (firstCount() > 0) {
        // The list is empty: the first object, then the added headers.
        return i == 0 ? Entry {m_first, 0, 0} : Entry {nullptr, addedStart, tailCode(i - 1)};
    }
    const int n = m_entries.size();
    return i < n ? m_entries.at(i) : Entry {nullptr, addedStart, tailCode(i - n)};
}

HeaderList::Name HeaderList::nameOf(const Entry &entry) const
{
    if (isAdded(entry)) {
        const char *name = addedHeaderName(addedKind(entry.nameLength));
        return {name, std::strlen(name)};
    }
    return {m_source.constData() + entry.start, size_t(entry.nameLength)};
}

void HeaderList::settle(int coming)
{
    const int first = firstCount();
    const int added = tailSize();
    if (first + added == 0) {
        return;
    }
    // A list made for the headers held outside it is as long as they and the @p coming ones.
    if (m_entries.isEmpty()) {
        m_entries.reserve(first + added + coming);
    }
    if (first > 0) {
        m_entries.append({m_first, 0, 0});
        m_first = nullptr;
    }
    for (int k = 0; k < added; ++k) {
        m_entries.append({nullptr, addedStart, tailCode(k)});
    }
    m_tail = 0;
}

Headers::Base *HeaderList::makeFirst()
{
    const int code = tailCode(0);
    m_first = makeAddedHeader(addedKind(code), addedCategory(code));
    m_tail >>= tailBits;
    return m_first;
}

void HeaderList::append(Headers::Base *h)
{
    if (size() == 0) {
        m_first = h;
        return;
    }
    settle(1);
    m_entries.append({h, 0, 0});
}

// The default Content-Type and the three headers assembly gives a message (Date, From,
// MIME-Version) fit outside the list together.
void HeaderList::add(AddedHeader kind, Headers::contentCategory category)
{
    int k = tailSize();
    if (k == tailCapacity) {
        settle();
        k = 0;
    }
    m_tail |= quint32(1 + addedCode(kind, category)) << (k * tailBits);
}

const Headers::ContentType *HeaderList::addedContentType() const
{
    const int k = tailContentType();
    if (k < 0) {
        return nullptr;
    }
    return static_cast<const Headers::ContentType *>(&addedHeaderPrototype(addedKind(tailCode(k))));
}

bool HeaderList::setAddedCategory(Headers::contentCategory category)
{
    const int k = tailContentType();
    if (k < 0) {
        return false;
    }
    const int shift = k * tailBits;
    m_tail = (m_tail & ~(quint32(0xff) << shift)) | quint32(1 + addedCode(addedKind(tailCode(k)), category)) << shift;
    return true;
}

Headers::Base *HeaderList::at(int i)
{
    if (firstCount() > 0 && i == 0) {
        return m_first;
    }
    if (i >= m_entries.size()) {
        // The first added header of an entity without other headers becomes the first object;
        // any other one moves into the list with the rest.
        if (i == 0 && m_unread == 0) {
            return makeFirst();
        }
        settle();
    }
    Entry &entry = m_entries[i];
    if (!entry.object) {
        if (isAdded(entry)) {
            entry.object = makeAddedHeader(addedKind(entry.nameLength), addedCategory(entry.nameLength));
        } else {
            int end = 0;
            entry.object = readFieldAt(m_source, entry.start, end);
            fieldDone();
        }
    }
    return entry.object;
}

const Headers::Base *HeaderList::view(int i)
{
    const Entry entry = entryAt(i);
    if (!entry.object && isAdded(entry)) {
        return &addedHeaderPrototype(addedKind(entry.nameLength));
    }
    return at(i);
}

void HeaderList::fieldDone()
{
    if (--m_unread == 0) {
        m_source.~QByteArray();
        m_first = nullptr;
    }
}

QVector<Headers::Base *> HeaderList::objects()
{
    QVector<Headers::Base *> all;
    all.reserve(size());
    for (int i = 0, n = size(); i < n; ++i) {
        all.append(at(i));
    }
    return all;
}

// An unread field is named as its object would be: the factory's class for a name has that name
// in another case, and a Generic keeps the name as it stands; an added header has its class's
// name. Field names hold no NUL.
int HeaderList::indexOf(const char *type, int from) const
{
    if (!type) {
        return -1;
    }
    const size_t length = std::strlen(type);
    const auto named = [&](const Entry &entry) {
        if (entry.object) {
            return entry.object->is(type);
        }
        // A field of another length is told apart before its name is looked at.
        if (!isAdded(entry) && size_t(entry.nameLength) != length) {
            return false;
        }
        const Name name = nameOf(entry);
        return Headers::asciiEqualsIgnoreCase(name.data, name.size, type, length);
    };
    const int listed = m_entries.size();
    for (int i = from; i < listed; ++i) {
        if (named(m_entries.at(i))) {
            return i;
        }
    }
    for (int i = qMax(from, listed), n = size(); i < n; ++i) {
        if (named(entryAt(i))) {
            return i;
        }
    }
    return -1;
}

bool HeaderList::hasUnreadField(const char *type) const
{
    for (int at = indexOf(type); at >= 0; at = indexOf(type, at + 1)) {
        if (!entryAt(at).object) {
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
    if (firstCount() > 0) {
        return m_first == h ? 0 : -1;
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
    const Entry entry = entryAt(i);
    if (entry.object) {
        return entry.object->isMimeHeader();
    }
    static constexpr char prefix[] = "Content-";
    const Name name = nameOf(entry);
    return Headers::asciiStartsWithIgnoreCase(name.data, name.size, prefix, sizeof(prefix) - 1);
}

QByteArray HeaderList::lowerCaseName(int i) const
{
    const Entry entry = entryAt(i);
    if (entry.object) {
        return QByteArray(entry.object->type()).toLower();
    }
    const Name name = nameOf(entry);
    return QByteArray(name.data, int(name.size)).toLower();
}

Headers::Base *HeaderList::take(int i)
{
    Headers::Base *h = at(i);
    // Asking for the @p i-th object either left the first one outside the list or settled it.
    if (firstCount() > 0) {
        m_first = nullptr;
    } else {
        m_entries.remove(i);
    }
    return h;
}

void HeaderList::remove(int i)
{
    settle();
    const Entry entry = m_entries.at(i);
    m_entries.remove(i);
    if (entry.object) {
        delete entry.object;
    } else if (!isAdded(entry)) {
        fieldDone();
    }
}

void HeaderList::removeMarked(const QVector<bool> &doomed)
{
    settle();
    int kept = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry entry = m_entries.at(i);
        if (!doomed.value(i)) {
            m_entries[kept++] = entry;
        } else if (entry.object) {
            delete entry.object;
        } else if (!isAdded(entry)) {
            fieldDone();
        }
    }
    m_entries.resize(kept);
}

// The objects are made first, since the fields of one list lie in its own head.
void HeaderList::moveMimeHeadersTo(HeaderList &to)
{
    settle();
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
    settle();
    to.m_entries.reserve(to.m_entries.size() + m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        to.append(at(i));
    }
    // Every field was read on the way, which let the head go.
    m_entries.clear();
}

} // namespace Velmo
