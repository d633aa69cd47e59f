// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The data of one Content, and the private steps of parsing, decoding and writing.

#include "content/childlist.h"
#include "content/headerlist.h"
#include "content/wireform_p.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

#include <atomic>
#include <memory>

namespace Velmo {

// True for an array that does not own its bytes: raw data (QByteArray::fromRawData) and
// literals have no capacity.
inline bool isView(const QByteArray &bytes) { return !bytes.isEmpty() && bytes.capacity() == 0; }

// @p bytes with bytes of its own, for handing out what may be a view.
inline QByteArray ownedCopy(const QByteArray &bytes)
{
    return isView(bytes) ? QByteArray(bytes.constData(), bytes.size()) : bytes;
}

struct ContentExtras;

// What only some entities need, made on first use, so that a leaf, which is what most entities
// of a message are, stays one small record. The entity that holds a message (a part of a digest,
// an attached message), the most common one with anything here, holds it without any record
// until the message is handed out as shared (OptionalRecord); from then on this small record
// holds the shared message. A container or a frozen entity gets the larger ContentExtras instead,
// which takes over the message, so either is one allocation.
struct ContentOptional
{
    virtual ~ContentOptional() = default;
    // This record as ContentExtras, or null when it holds the message alone.
    virtual ContentExtras *asExtras() { return nullptr; }
    QSharedPointer<Message> bodyAsMessage;
};

struct ContentExtras final : ContentOptional
{
    ContentExtras *asExtras() override { return this; }
    ChildList children; // owning
    // Owning: children that a removal merged into this entity (ContentData::collapse). They are
    // no contents any more, but callers may still hold them, so they live as long as this one.
    QVector<Content *> retired;
    QByteArray savedBody; // the body as received, kept while frozen
    QByteArray preamble;
    QByteArray epilogue;
};

/**
 * The optional record of an entity, or, where the entity needs nothing of it but a message, that
 * message alone, owned: a part of a digest costs no record. Content::bodyAsMessage() hands the
 * message out as a QSharedPointer, which needs a record to hold the pointer; a message handed out
 * once stays shared, in the record made then. That step is the one change a const call makes, so
 * it is taken under a lock and the slot is read atomically: const reads from several threads stay
 * safe. Everything else here is for the non-const calls of one thread.
 */
class OptionalRecord
{
public:
    OptionalRecord() = default;
    ~OptionalRecord();
    OptionalRecord(const OptionalRecord &) = delete;
    OptionalRecord &operator=(const OptionalRecord &) = delete;

    /** The record, or null when there is none (also while a message is held alone). */
    ContentOptional *record() const;
    /** The record as ContentExtras, or null. */
    ContentExtras *extras() const
    {
        ContentOptional *const r = record();
        return r ? r->asExtras() : nullptr;
    }
    /** The ContentExtras, made on first use; it takes the message over. */
    ContentExtras &extra();
    /** The message held, or null. */
    Message *message() const;
    /** The message held, shared; a message held alone becomes shared, in a record of its own. */
    QSharedPointer<Message> sharedMessage() const;
    /** Holds @p message (owned), dropping the one held before. */
    void setMessage(Message *message);
    /** Deletes the message held (or lets the record's share of it go). */
    void dropMessage();
    /** Exchanges the messages of this slot and @p other, each held as its slot holds one. */
    void swapMessage(OptionalRecord &other);

private:
    // A message held alone is tagged in the lowest bit; a record is not.
    static constexpr quintptr bareMessage = 1;
    struct Held
    {
        Message *bare = nullptr;
        QSharedPointer<Message> shared;
    };
    Held take();
    void put(Held held);
    quintptr value() const { return m_value.load(std::memory_order_acquire); }
    void store(quintptr v) { m_value.store(v, std::memory_order_release); }

    // A ContentOptional (owned), a Message (owned) tagged with bareMessage, or 0.
    mutable std::atomic<quintptr> m_value {0};
};

class ContentData
{
public:
    explicit ContentData(Content *parent);

    // Parsing builds structure down to this many levels of multiparts and encapsulated
    // messages; a deeper body stays the body of a leaf, so hostile nesting cannot exhaust the
    // stack and nothing is lost. Content::parse() checks the bound for both kinds of container
    // before it calls splitMultipart() or parseEncapsulatedMessage(); depth() counts through
    // the parent links, which both set before a new entity is parsed.
    static constexpr int maxNestingDepth = 100;

    // Gives the entity, whose Content-Type @p empty is missing (null) or empty, the type its
    // place implies; a missing one is added to the header list as a description only, made
    // into an object when it is asked for.
    void setDefaultType(Headers::ContentType *empty);
    // The Content-Type of @p q for reading, or null without one. While nobody asked for the one
    // the library added, it is read from the shared prototype, so reading makes no object.
    static const Headers::ContentType *readType(Content *q);
    // Sets the category of the Content-Type of @p q, made or only added.
    static void setCategory(Content *q, Headers::contentCategory category);
    // Steps of Content::parse(); each returns whether it took the body over.
    bool splitMultipart(Content *q);
    bool recogniseUuencode(Content *q);
    bool recogniseYenc(Content *q);
    // Makes the body an encapsulated message; a transfer-encoded one below too many others stays
    // the body of a leaf (encapsulatedmessage.cpp).
    void parseEncapsulatedMessage(Content *q);
    // Levels of transfer-encoded messages above the entity, counted up to the bound.
    int encodedMessageLevels() const;
    // @p bytes with the transfer encoding @p encoding undone; the identity encodings give
    // @p bytes itself, which may be a view.
    static QByteArray transferDecoded(const QByteArray &bytes, Headers::contentEncoding encoding);
    // How the wire form writes a body in @p encoding, quoted-printable or base64.
    static WireSink::Coding wireCoding(Headers::contentEncoding encoding);
    // The Content-Transfer-Encoding of @p q, or what an entity without one has (read without
    // making the header).
    static const Headers::ContentTransferEncoding &transferEncoding(Content *q);
    // Decodes the body of a text entity in place; false for other entities.
    bool decodeTextInPlace(Content *q);
    // Before assembly: labels a body held as 7bit or 8bit that breaks the rules of those
    // encodings with one that fits it.
    void fitTransferEncoding(Content *q);
    // Levels of multiparts and encapsulated messages above the entity (0 for a top level),
    // counted through parent; the count stops at maxNestingDepth.
    int depth() const;

    // Splits received content into head and body as HeaderParsing::extractHeaderAndBody does
    // (with @p envelopeLine, content that may begin with an mbox envelope line: a message, not a
    // part of a multipart). The head is copied; the body becomes a view into @p owner, which
    // holds the @p size bytes at @p data, so received bytes are never copied on the way down.
    void takeContent(const QByteArray &owner, const char *data, int size, bool envelopeLine);
    // The array that holds the bytes of @p bytes: bodySource for a view of this entity.
    QByteArray ownerOf(const QByteArray &bytes) const { return isView(bytes) ? bodySource : bytes; }

    // Deletes the headers, the children and the retired children.
    void releaseOwned();
    // Deletes every child and retired child. Grandchildren are taken over before their parent
    // goes, so a tree of any depth is destroyed without recursion.
    void deleteChildren();

    // Hands the wire form of @p q to @p out, piece by piece: head, separator and body, or the
    // body alone. Multipart children are walked with an explicit stack.
    static void writeWireForm(Content *q, bool withHead, WireSink &out);

    // The optional parts of the record; the const ones read nothing into being.
    ContentExtras &extra() { return optional.extra(); }
    ContentExtras *extras() const { return optional.extras(); }
    void dropMessage() { optional.dropMessage(); }
    const QVector<Content *> &children();
    int childCount() const { return extras() ? extras()->children.size() : 0; }
    Message *encapsulated() const { return optional.message(); }
    // The encapsulated message of @p q while its Content-Type says it holds one, else null: what
    // bodyAsMessage() gives, without sharing it.
    static Message *messageBody(const Content *q)
    {
        Message *const message = q->d_ptr->encapsulated();
        return message && q->bodyIsMessage() ? message : nullptr;
    }
    QByteArray savedBody() const { return extras() ? extras()->savedBody : QByteArray(); }
    QByteArray preamble() const { return extras() ? extras()->preamble : QByteArray(); }
    QByteArray epilogue() const { return extras() ? extras()->epilogue : QByteArray(); }

    // Facts about the entity, each a bit of its record.
    enum Flag : quint64 {
        // Written back as received (Content::setFrozen()).
        Frozen = 1,
        // The received head ran straight into the body, with no empty line between: a line that
        // is neither a field nor a continuation began the body. A frozen entity writes none back.
        BodyFollowsHead = 2,
        // The received multipart body began with an empty line in front of its first delimiter
        // (an empty preamble), which is written back; without it the first delimiter opens the
        // body.
        EmptyPreamble = 4,
        // Set once any entity pointed its parent link here. An entity without it is nobody's
        // ancestor, so adding it anywhere needs no walk up the tree to rule out a cycle.
        LinkedBelow = 8,
    };
    bool testFlag(Flag flag) const { return headers.ownerBits() & flag; }
    void setFlag(Flag flag, bool on = true)
    {
        const quint64 bits = headers.ownerBits();
        headers.setOwnerBits(on ? bits | flag : bits & ~quint64(flag));
    }
    // Where the entity stands in its parent's ChildList; -1 when not listed.
    int listSlot() const { return int(qint32(quint32(headers.ownerBits() >> flagCount))); }
    void setListSlot(int slot)
    {
        headers.setOwnerBits((headers.ownerBits() & flagMask) | quint64(quint32(slot)) << flagCount);
    }
    static int listSlotOf(const Content *c) { return c->d_ptr->listSlot(); }
    static void setListSlotOf(const Content *c, int slot) { c->d_ptr->setListSlot(slot); }

    // Tree editing (contenttree.cpp).
    // Points the entity up at @p p. Every parent link is set here, so that LinkedBelow holds.
    void setParentLink(Content *p);
    // Appends @p child to the children of @p q and points it up at @p q.
    static void appendChild(Content *q, Content *child);
    // True when @p c is one of the contents of @p q: a child or its encapsulated message.
    static bool isContentOf(const Content *c, const Content *q);
    // The 0-based position of @p c among the contents of @p p, or -1.
    static int positionIn(const Content *c, const Content *p);
    // Turns the single part @p q into "multipart/mixed" whose first child holds the MIME
    // headers, the body and any encapsulated message.
    void makeContainer(Content *q);
    // Gives @p q the headers of a new "multipart/mixed" container with a fresh boundary.
    static void setMixedContainerType(Content *q);
    // Takes @p child out of the children or the retired children of @p q (deleting it when
    // @p destroy is set); with one child left, @p q collapses into it, unless that child is
    // @p keep, which must stay where it is. False when @p q holds no such child.
    bool removeChild(Content *q, Content *child, bool destroy, const Content *keep);
    // Merges the only child into @p q: its headers, body and subtree move up, and the emptied
    // child object is retired (kept alive, owned by @p q).
    void collapse(Content *q);
    // Takes over @p incoming, each replacing the first old header of its name (see setHeader).
    void adoptHeaders(HeaderList &incoming);
    // True when @p c is held by its parent as encapsulated message, not in a list of children.
    static bool isEncapsulatedMessage(const Content *c);
    // True when @p c is @p q or lies above it, so that making @p c a child would close a cycle.
    static bool isSelfOrAncestor(const Content *c, const Content *q);
    // Appends a child to the synthetic container of a uuencoded or yEnc body (nonmimebodies.cpp).
    static void appendTextChild(Content *q, const QByteArray &text);
    static void appendFileChild(Content *q, const QByteArray &name, const QByteArray &type, const QByteArray &data);

    QByteArray head;
    // body and savedBody may be views into bodySource, which owns their bytes. A view never
    // leaves this record: what hands one out (body(), decodedContent()) or stores it elsewhere
    // copies it (ownedCopy) or hands bodySource along with it.
    QByteArray body;
    QByteArray bodySource;
    Content *parent; // not owning
    // Owning, in head order. The slot and the flags are kept in the bits that the list leaves
    // to its owner (HeaderList::ownerBits), not in a word of their own.
    HeaderList headers;
    OptionalRecord optional;

private:
    static constexpr int flagCount = 4;
    static constexpr quint64 flagMask = (quint64(1) << flagCount) - 1;
    static_assert(flagCount + 32 <= HeaderList::ownerBitCount, "the flags and the slot fit in the owner's bits");

    // The part of the body's wire form that precedes children and encapsulated message.
    WireSink::Piece ownWireBody(Content *q);
    // True when the wire form of the body begins with the line break in front of the first
    // delimiter of a multipart, whose own part is @p own.
    bool delimiterLeads(Content *q, const QByteArray &own) const;
    // Opens @p q for writing: head, separator and own body; an encapsulated message is written
    // in its place; a multipart's preamble is written and the entity returned, else null.
    static Content *openForWriting(Content *q, bool withHead, WireSink &out);
};

// Most entities of a dense message are Embedded: the 16-byte Content and this record, 72 bytes
// together, which malloc serves from an 80-byte block (the request and its 8-byte size, rounded
// up to 16). Eight bytes more would take a 96-byte block, and a part of a digest and the message
// in it would pay that twice: seven words are the limit, which is why the slot and the flags
// live in the header list's word.
static_assert(sizeof(void *) != 8 || sizeof(ContentData) == 56, "an entity and its record fit an 80-byte block");

// The record of an entity that the library makes (a part, an encapsulated message), as a base
// class, so that it is built before the entity and destroyed after it.
struct EmbeddedRecord
{
    explicit EmbeddedRecord(Content *parent)
        : record(parent)
    { }
    ContentData record;
};

// An entity with its record in the same allocation: one allocation per part instead of two.
template<typename Entity>
class Embedded final
    : private EmbeddedRecord
    , public Entity
{
public:
    explicit Embedded(Content *parent)
        : EmbeddedRecord(parent)
        , Entity(record)
    { }
    ~Embedded() override
    {
        record.releaseOwned();
        this->d_ptr = nullptr; // the record is no allocation of its own
    }
};

} // namespace Velmo
