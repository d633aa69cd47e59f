// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The header list of an entity. Internal to the library.

#include "content/addedheader.h"

#include <QByteArray>
#include <QVector>
#include <QtAlgorithms>

#include <cstddef>

namespace Velmo {

namespace Headers {
class Base;
}

/**
 * The header objects of one entity, in head order. Reading a head only finds where its fields
 * lie; the object of a field is made the first time it is asked for, from the head as it was
 * read, so a field that nobody reads costs no object. A field's name is compared where it lies
 * in the head, so finding a field by name makes only the objects of that name.
 *
 * A header that the library adds (AddedHeader) is only described until it is asked for; the last
 * few added, as long as nothing follows them, are held outside the list, so that an entity whose
 * only headers are its default Content-Type and those that assembly gives a message has no list
 * at all. The first header of an entity without received fields, once it is an object (its
 * default Content-Type asked for, or a header a caller appended), is held outside the list too,
 * in front of those added behind it, so an entity asked for its default Content-Type has no list
 * either.
 *
 * What a caller sees is the same as if every object had been made at once: the same list, in the
 * same order, the objects the same. Only the notes that reading a value logs come when the object
 * is made, which for an unread field is never.
 */
class HeaderList
{
public:
    HeaderList() = default;
    ~HeaderList() { clear(); }
    HeaderList(const HeaderList &) = delete;
    HeaderList &operator=(const HeaderList &) = delete;

    /** Deletes every object and takes the fields of @p head, in order; makes no object. */
    void read(const QByteArray &head);
    /** Deletes every object and empties the list. */
    void clear();
    /** Makes the list no larger than what it holds: most entities never get another header. */
    void squeeze();

    int size() const { return firstCount() + listed() + tailSize(); }
    /** The object of the @p i-th header, made when it is asked for the first time. */
    Headers::Base *at(int i);
    /**
     * The @p i-th header for reading: its object, made if need be, or for an added header that
     * nobody asked for the shared prototype it would be made from.
     */
    const Headers::Base *view(int i);
    /** Every object, in order (all of them made). */
    QVector<Headers::Base *> objects();

    /** The index of the first header at or after @p from named @p type (ignoring case), or -1. */
    int indexOf(const char *type, int from = 0) const;
    /**
     * True when a header named @p type (ignoring case) has no object yet: a field that was never
     * read, or a header the library added that nobody asked for.
     */
    bool hasUnreadField(const char *type) const;
    /** The index of the object @p h, or -1. */
    int indexOf(const Headers::Base *h) const;
    /** True when the @p i-th header is a MIME header (its name begins with "Content-"). */
    bool isMimeHeader(int i) const;
    /** True when the @p i-th header is a field of the received head that no object was made for
     *  yet; @p source is then that head and @p start where the field begins in it. */
    bool unreadField(int i, const QByteArray *&source, int &start) const
    {
        const Entry entry = entryAt(i);
        if (entry.object || isAdded(entry)) {
            return false;
        }
        source = &block()->source;
        start = entry.start;
        return true;
    }
    /** The name of the @p i-th header in lower case (empty for a Generic without a name). */
    QByteArray lowerCaseName(int i) const;

    /** Appends @p h, which the list then owns. */
    void append(Headers::Base *h);
    /** Appends the header @p kind, described only; a Content-Type gets @p category when made. */
    void add(AddedHeader kind, Headers::contentCategory category = Headers::CatStandalone);
    /**
     * The prototype of the added Content-Type that nobody asked for among the headers held outside
     * the list, or null.
     */
    const Headers::ContentType *addedContentType() const;
    /** Sets the category of the added Content-Type addedContentType() finds; false without one. */
    bool setAddedCategory(Headers::contentCategory category);
    /** Removes the @p i-th header and hands its object, made if need be, to the caller. */
    Headers::Base *take(int i);
    /** Removes the @p i-th header and deletes its object. */
    void remove(int i);
    /** Removes, in one pass, each header whose entry in @p doomed is true, deleting its object. */
    void removeMarked(const QVector<bool> &doomed);
    /** Moves the MIME headers, in order, to the end of @p to, in one pass. */
    void moveMimeHeadersTo(HeaderList &to);
    /** Moves every header, in order, to the end of @p to, leaving this list empty. */
    void moveAllTo(HeaderList &to);

    /** The number of bits the list leaves to its owner (ownerBits()). */
    static constexpr int ownerBitCount = 64 - 20;
    /**
     * The bits of the list's second word that the list itself never reads or changes, not even
     * when it is cleared or read again: its owner keeps small values there instead of in a word
     * of its own (ContentData its slot and flags, which keeps an entity's record at 56 bytes).
     */
    quint64 ownerBits() const { return m_word >> tailWidth; }
    /** Sets the bits ownerBits() gives; @p bits must fit in ownerBitCount bits. */
    void setOwnerBits(quint64 bits) { m_word = (m_word & tailMask) | bits << tailWidth; }

private:
    struct Entry
    {
        Headers::Base *object; // owned; null while the field is unread or the added header undescribed
        int start; // where the field begins in the head; addedStart for an added header
        int nameLength; // of a field of the head; the code of an added header (addedCode)
    };
    // The entries of a list, with the head that its unread fields lie in, in one allocation: this
    // header, then room for capacity entries. A head's fields are entries from the start, so the
    // head is kept only where there are entries, and a list without any costs no allocation.
    struct Block
    {
        QByteArray source; // while a field is unread; let go once every field is read
        int size;
        int capacity;
        int unread; // fields of source that no object was made for yet
        Entry *entries() { return reinterpret_cast<Entry *>(this + 1); }
        const Entry *entries() const { return reinterpret_cast<const Entry *>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(Entry) == 0, "the entries follow the block's header");
    struct Name
    {
        const char *data;
        size_t size;
    };
    static constexpr int addedStart = -1;
    // The added headers that follow every entry, held as their codes in the low tailWidth bits
    // of m_word, tailBits for each, the first in the lowest; a field holds 1 + the code, 0 where
    // there is none. The bits above are the owner's.
    static constexpr int tailCapacity = 4;
    static constexpr int tailBits = 5;
    static constexpr int tailWidth = tailCapacity * tailBits;
    static constexpr quint64 tailMask = (quint64(1) << tailWidth) - 1;
    static_assert(ownerBitCount == 64 - tailWidth, "the owner has the bits above the tail");
    quint32 tail() const { return quint32(m_word & tailMask); }
    void setTail(quint32 tail) { m_word = (m_word & ~tailMask) | tail; }
    // The fields in use are the low ones, so their number follows from the highest bit set.
    int tailSize() const
    {
        const quint32 t = tail();
        return t ? (32 - qCountLeadingZeroBits(t) + tailBits - 1) / tailBits : 0;
    }
    int tailCode(int k) const { return int(tail() >> (k * tailBits) & ((1u << tailBits) - 1)) - 1; }
    // The position in the tail of the added Content-Type, or -1.
    int tailContentType() const;
    // An added header's kind and category in one number, as Entry::nameLength and the tail hold
    // it: four categories fit in the two low bits, the kind stands above them.
    static constexpr int addedCode(AddedHeader kind, Headers::contentCategory category)
    {
        return int(kind) << 2 | (int(category) & 3);
    }
    static AddedHeader addedKind(int code);
    static Headers::contentCategory addedCategory(int code);
    static bool isAdded(const Entry &entry) { return entry.start == addedStart; }

    // m_held is the Block, or the first object tagged with firstTag (header objects are aligned,
    // so the lowest bit is free), or 0.
    static constexpr quintptr firstTag = 1;
    Block *block() const { return m_held & firstTag ? nullptr : reinterpret_cast<Block *>(m_held); }
    Headers::Base *first() const
    {
        return m_held & firstTag ? reinterpret_cast<Headers::Base *>(m_held & ~firstTag) : nullptr;
    }
    // 1 while the first header is held outside the list, else 0.
    int firstCount() const { return int(m_held & firstTag); }
    // The number of entries.
    int listed() const
    {
        const Block *const b = block();
        return b ? b->size : 0;
    }
    // The @p i-th entry, the headers held outside the list included.
    Entry entryAt(int i) const;
    // The name of an unread field, where it lies in the head, or of an added header.
    Name nameOf(const Entry &entry) const;
    // Moves the headers held outside the list into it, so that the list holds every entry, with
    // room for @p coming more.
    void settle(int coming = 0);
    // Makes the first of the added headers held outside the list into the first object, held
    // outside the list too; the list must be empty.
    Headers::Base *makeFirst();
    // Counts a field as read, or as removed unread.
    void fieldDone();

    // The entries, kept in the block. Reserving room for @p capacity entries makes the block
    // when there is none; there must be no first object then.
    void reserve(int capacity);
    void appendEntry(const Entry &entry);
    void removeEntry(int i);
    void truncate(int size);
    void resizeBlock(int capacity);
    void freeBlock();

    // The Block, or the first object while there are no entries; the block and the first
    // object are never needed at once.
    quintptr m_held = 0;
    // The tail, and above it the owner's bits.
    quint64 m_word = 0;
};

} // namespace Velmo
