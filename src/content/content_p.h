// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The data of one Content, and the private steps of parsing, decoding and writing.

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

namespace Velmo {

// True for an array that does not own its bytes: raw data (QByteArray::fromRawData) and
// literals have no capacity.
inline bool isView(const QByteArray &bytes) { return !bytes.isEmpty() && bytes.capacity() == 0; }

// @p bytes with bytes of its own, for handing out what may be a view.
inline QByteArray ownedCopy(const QByteArray &bytes)
{
    return isView(bytes) ? QByteArray(bytes.constData(), bytes.size()) : bytes;
}

class ContentData
{
public:
    explicit ContentData(Content *parent)
        : parent(parent)
    { }

    // Parsing builds structure down to this many levels of multiparts and encapsulated
    // messages; a deeper body stays the body of a leaf, so hostile nesting cannot exhaust the
    // stack and nothing is lost. Content::parse() checks the bound for both kinds of container
    // before it calls splitMultipart() or parseEncapsulatedMessage(); depth() counts a message
    // whose parent link is not set yet through encapsulatingParent, so parseEncapsulatedMessage()
    // sets that link on the new message before calling its parse().
    static constexpr int maxNestingDepth = 100;

    // Gives @p q, which has no Content-Type, the type its place implies.
    void setDefaultType(Content *q);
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
    // @p bytes in the transfer encoding @p encoding, quoted-printable or base64.
    static QByteArray transferEncoded(const QByteArray &bytes, Headers::contentEncoding encoding);
    // Decodes the body of a text entity in place; false for other entities.
    bool decodeTextInPlace(Content *q);
    // Levels of multiparts and encapsulated messages above the entity (0 for a top level),
    // counted through parent, or encapsulatingParent where parent is not set yet; the count
    // stops at maxNestingDepth.
    int depth() const;

    // Splits received content into head and body as HeaderParsing::extractHeaderAndBody does
    // (with @p envelopeLine, content that may begin with an mbox envelope line: a message, not a
    // part of a multipart). The head is copied; the body becomes a view into @p owner, which
    // holds the @p size bytes at @p data, so received bytes are never copied on the way down.
    void takeContent(const QByteArray &owner, const char *data, int size, bool envelopeLine);
    // The array that holds the bytes of @p bytes: bodySource for a view of this entity.
    QByteArray ownerOf(const QByteArray &bytes) const { return isView(bytes) ? bodySource : bytes; }

    // Deletes every header object and reads the list anew from head.
    void readHeaders();
    // Deletes every child. Grandchildren are taken over before their parent goes, so a tree of
    // any depth is destroyed without recursion.
    void deleteChildren();

    // Appends the wire form of @p q to @p out: head, separator and body, or the body alone.
    // Multipart children are walked with an explicit stack and written straight into @p out.
    static void writeWireForm(Content *q, bool withHead, QByteArray &out);

    // Tree editing (contenttree.cpp).
    // Turns the single part @p q into "multipart/mixed" whose first child holds the MIME
    // headers, the body and any encapsulated message.
    void makeContainer(Content *q);
    // Gives @p q the headers of a new "multipart/mixed" container with a fresh boundary.
    static void setMixedContainerType(Content *q);
    // Takes @p child out of children (deleting it when @p destroy is set); with one child left,
    // @p q collapses into a single part, unless that child is @p keep, which must survive.
    void removeChild(Content *q, Content *child, bool destroy, const Content *keep);
    // Merges the only child into @p q: its headers, body and subtree move up.
    void collapse(Content *q);
    // Takes over @p incoming, each replacing the first old header of its name (see setHeader).
    void adoptHeaders(const QVector<Headers::Base *> &incoming);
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
    QByteArray savedBody; // the body as received, kept while frozen
    QByteArray bodySource;
    QByteArray preamble;
    QByteArray epilogue;
    Content *parent; // not owning
    QVector<Content *> children; // owning
    QSharedPointer<Message> bodyAsMessage;
    QVector<Headers::Base *> headers; // owning, in head order
    // Set for an encapsulated message, whose parent link is set only after its parse.
    Content *encapsulatingParent = nullptr;
    bool frozen = false;
    // The received head ran straight into the body, with no empty line between: a line that is
    // neither a field nor a continuation began the body. A frozen entity writes none back.
    bool bodyFollowsHead = false;
    // The received multipart body began with an empty line in front of its first delimiter (an
    // empty preamble), which is written back; without it the first delimiter opens the body.
    bool emptyPreamble = false;

private:
    // The part of the body's wire form that precedes children and encapsulated message.
    QByteArray ownWireBody(Content *q);
    // True when the wire form of the body begins with the line break in front of the first
    // delimiter of a multipart, whose own part is @p own.
    bool delimiterLeads(Content *q, const QByteArray &own) const;
    // Opens @p q for writing: head, separator and own body; an encapsulated message is written
    // in its place; a multipart's preamble is written and the entity returned, else null.
    static Content *openForWriting(Content *q, bool withHead, QByteArray &out);
};

} // namespace Velmo
