// SPDX-License-Identifier: LGPL-2.1-or-later

// The header list of an entity: the fields of the received head, each read into its header
// object on first use, the headers the library added, made on first use too, and the objects
// callers added.

#include "content/headerlist.h"

#include "content/headerblock_p.h"
#include "headers/asciicase_p.h"

#include <velmo/headers.h>

#include <QVarLengthArray>
#include <QtMath>

#include <cstring>
#include <limits>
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
    if (found.isEmpty()) {
        return;
    }
    reserve(found.size());
    Block *const b = block();
    std::memcpy(b->entries(), found.constData(), sizeof(Entry) * size_t(found.size()));
    b->size = found.size();
    b->unread = b->size;
    b->source = head;
}

void HeaderList::clear()
{
    if (Block *const b = block()) {
        for (int i = 0; i < b->size; ++i) {
            delete b->entries()[i].object;
        }
        freeBlock();
    } else {
        delete first();
    }
    m_held = 0;
    setTail(0);
}

void HeaderList::reserve(int capacity)
{
    const Block *const b = block();
    if (!b || b->capacity < capacity) {
        resizeBlock(capacity);
    }
}

void HeaderList::resizeBlock(int capacity)
{
    Block *const old = block();
    void *const raw = ::operator new(sizeof(Block) + sizeof(Entry) * size_t(capacity));
    Block *const b = new (raw) Block {QByteArray(), 0, capacity, 0};
    if (old) {
        b->source.swap(old->source);
        Q_ASSERT(old->size <= capacity);
        b->size = old->size;
        b->unread = old->unread;
        std::memcpy(b->entries(), old->entries(), sizeof(Entry) * size_t(b->size));
        freeBlock();
    }
    m_held = reinterpret_cast<quintptr>(b);
}

void HeaderList::freeBlock()
{
    Block *const b = block();
    b->~Block();
    ::operator delete(b);
    m_held = 0;
}

void HeaderList::squeeze()
{
    const Block *const b = block();
    if (b && b->capacity > b->size) {
        if (b->size == 0) {
            freeBlock();
        } else {
            resizeBlock(b->size);
        }
    }
}

// The block grows as a QVector does, to the next power of two of its bytes, so appending is
// amortised constant and a list of one field that gets an added header takes 64 bytes.
void HeaderList::appendEntry(const Entry &entry)
{
    const Block *const b = block();
    const int size = b ? b->size : 0;
    if (!b || size == b->capacity) {
        const quint64 needed = sizeof(Block) + sizeof(Entry) * (quint64(size) + 1);
        const quint64 room = (qNextPowerOfTwo(needed - 1) - sizeof(Block)) / sizeof(Entry);
        resizeBlock(int(qMin<quint64>(room, std::numeric_limits<int>::max())));
    }
    Block *const grown = block();
    grown->entries()[grown->size++] = entry;
}

void HeaderList::removeEntry(int i)
{
    Block *const b = block();
    Entry *const entries = b->entries();
    std::memmove(entries + i, entries + i + 1, sizeof(Entry) * size_t(b->size - i - 1));
    --b->size;
}

void HeaderList::truncate(int size) { block()->size = size; }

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
        return i == 0 ? Entry {first(), 0, 0} : Entry {nullptr, addedStart, tailCode(i - 1)};
    }
    const int n = listed();
    return i < n ? block()->entries()[i] : Entry {nullptr, addedStart, tailCode(i - n)};
}

HeaderList::Name HeaderList::nameOf(const Entry &entry) const
{
    if (isAdded(entry)) {
        const char *name = addedHeaderName(addedKind(entry.nameLength));
        return {name, std::strlen(name)};
    }
    return {block()->source.constData() + entry.start, size_t(entry.nameLength)};
}

void HeaderList::settle(int coming)
{
    Headers::Base *const object = first();
    const int added = tailSize();
    if (!object && added == 0) {
        return;
    }
    if (object) {
        m_held = 0; // the block takes its place
    }
    // A list made for the headers held outside it is as long as they and the @p coming ones.
    if (listed() == 0) {
        reserve((object ? 1 : 0) + added + coming);
    }
    if (object) {
        appendEntry({object, 0, 0});
    }
    for (int k = 0; k < added; ++k) {
        appendEntry({nullptr, addedStart, tailCode(k)});
    }
    setTail(0);
}

Headers::Base *HeaderList::makeFirst()
{
    const int code = tailCode(0);
    Headers::Base *const object = makeAddedHeader(addedKind(code), addedCategory(code));
    if (block()) {
        freeBlock(); // emptied by removals
    }
    m_held = reinterpret_cast<quintptr>(object) | firstTag;
    setTail(tail() >> tailBits);
    return object;
}

void HeaderList::append(Headers::Base *h)
{
    if (size() == 0 && !block()) {
        m_held = reinterpret_cast<quintptr>(h) | firstTag;
        return;
    }
    settle(1);
    appendEntry({h, 0, 0});
}

// The default Content-Type and the three headers assembly gives a message (Date, From,
// MIME-Version) fit outside the list together.
void HeaderList::add(AddedHeader kind, Headers::contentCategory category)
{
    // MimeVersion is the last kind, CatAlternativeChild the last category.
    static_assert(1 + addedCode(AddedHeader::MimeVersion, Headers::CatAlternativeChild) < 1 << tailBits,
        "every code fits in a field of the tail");
    int k = tailSize();
    if (k == tailCapacity) {
        settle();
        k = 0;
    }
    setTail(tail() | quint32(1 + addedCode(kind, category)) << (k * tailBits));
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
    const quint32 field = ((1u << tailBits) - 1) << shift;
    setTail((tail() & ~field) | quint32(1 + addedCode(addedKind(tailCode(k)), category)) << shift);
    return true;
}

Headers::Base *HeaderList::at(int i)
{
    if (firstCount() > 0 && i == 0) {
        return first();
    }
    if (i >= listed()) {
        // The first added header of an entity without other headers becomes the first object;
        // any other one moves into the list with the rest.
        if (i == 0) {
            return makeFirst();
        }
        settle();
    }
    Block *const b = block();
    Entry &entry = b->entries()[i];
    if (!entry.object) {
        if (isAdded(entry)) {
            entry.object = makeAddedHeader(addedKind(entry.nameLength), addedCategory(entry.nameLength));
        } else {
            int end = 0;
            entry.object = readFieldAt(b->source, entry.start, end);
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
    Block *const b = block();
    if (--b->unread == 0) {
        b->source = QByteArray();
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
    const int n = listed();
    const Entry *const entries = n > 0 ? block()->entries() : nullptr;
    for (int i = from; i < n; ++i) {
        if (named(entries[i])) {
            return i;
        }
    }
    for (int i = qMax(from, n), all = size(); i < all; ++i) {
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
        return first() == h ? 0 : -1;
    }
    for (int i = 0, n = listed(); i < n; ++i) {
        if (block()->entries()[i].object == h) {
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
        m_held = 0;
    } else {
        removeEntry(i);
    }
    return h;
}

void HeaderList::remove(int i)
{
    settle();
    const Entry entry = block()->entries()[i];
    removeEntry(i);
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
    for (int i = 0, n = listed(); i < n; ++i) {
        Entry *const entries = block()->entries();
        const Entry entry = entries[i];
        if (!doomed.value(i)) {
            entries[kept++] = entry;
        } else if (entry.object) {
            delete entry.object;
        } else if (!isAdded(entry)) {
            fieldDone();
        }
    }
    if (block()) {
        truncate(kept);
    }
}

// The objects are made first, since the fields of one list lie in its own head.
void HeaderList::moveMimeHeadersTo(HeaderList &to)
{
    settle();
    int kept = 0;
    for (int i = 0, n = listed(); i < n; ++i) {
        if (isMimeHeader(i)) {
            to.append(at(i));
        } else {
            Entry *const entries = block()->entries();
            entries[kept++] = entries[i];
        }
    }
    if (block()) {
        truncate(kept);
    }
}

void HeaderList::moveAllTo(HeaderList &to)
{
    settle();
    const int n = listed();
    if (to.size() + n > 1) {
        to.settle(n);
        to.reserve(to.listed() + n);
    }
    for (int i = 0; i < n; ++i) {
        to.append(at(i));
    }
    // Every field was read on the way, which let the head go.
    if (block()) {
        freeBlock();
    }
}

} // namespace Velmo
