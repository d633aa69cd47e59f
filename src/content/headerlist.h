// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The header list of an entity. Internal to the library.

#include <QByteArray>
#include <QVector>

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
    void squeeze() { m_entries.squeeze(); }

    int size() const { return m_entries.size(); }
    /** The object of the @p i-th header, made when it is asked for the first time. */
    Headers::Base *at(int i);
    /** Every object, in order (all of them made). */
    QVector<Headers::Base *> objects();

    /** The index of the first header at or after @p from named @p type (ignoring case), or -1. */
    int indexOf(const char *type, int from = 0) const;
    /** True when a header named @p type (ignoring case) is a field that was never read. */
    bool hasUnreadField(const char *type) const;
    /** The index of the object @p h, or -1. */
    int indexOf(const Headers::Base *h) const;
    /** True when the @p i-th header is a MIME header (its name begins with "Content-"). */
    bool isMimeHeader(int i) const;
    /** True when the @p i-th header is a field of the received head that no object was made for
     *  yet; @p source is then that head and @p start where the field begins in it. */
    bool unreadField(int i, const QByteArray *&source, int &start) const
    {
        const Entry &entry = m_entries.at(i);
        source = &m_source;
        start = entry.start;
        return !entry.object;
    }
    /** The name of the @p i-th header in lower case (empty for a Generic without a name). */
    QByteArray lowerCaseName(int i) const;

    /** Appends @p h, which the list then owns. */
    void append(Headers::Base *h) { m_entries.append({h, 0, 0}); }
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

private:
    struct Entry
    {
        Headers::Base *object; // owned; null while the field is unread
        int start; // where the field begins in m_source
        int nameLength;
    };
    // The name of an unread field, where it lies in the head.
    const char *nameOf(const Entry &entry) const { return m_source.constData() + entry.start; }
    // Counts a field as read, or as removed unread.
    void fieldDone();

    QVector<Entry> m_entries;
    // The head that the unread fields lie in; let go once every field is read.
    QByteArray m_source;
    int m_unread = 0;
};

} // namespace Velmo
