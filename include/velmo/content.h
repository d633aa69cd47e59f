// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file content.h One MIME entity: head, body and child entities. */

#include <velmo/contentindex.h>
#include <velmo/headers.h>
#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class QIODevice;

namespace Velmo {

class ContentData;
class Message;

/**
 * A MIME entity (RFC 2045): a head of header objects, a body, and for a multipart or an
 * encapsulated message its child entities. Raw data handed in uses LF line ends (CRLFtoLF()
 * converts received data first).
 *
 * Reading: setContent(), parse(), then the typed accessors and decodedContent()/decodedText().
 * Writing: set headers and the body or add children, assemble(), then encodedContent().
 *
 * Every byte sequence is a valid input: parse() never fails. A header value that does not
 * parse leaves its header object with what its class keeps of bad input (see the class), and
 * structure that cannot be read stays body (see parse()).
 *
 * @warning Reads can change an entity. The typed accessors (contentType() and the others here,
 * the message headers of Message and NewsArticle) take a @p create flag that defaults to true:
 * asking for a header the head lacks appends a new empty header object, which headers(),
 * hasHeader() and headerByType() then see. An empty header is left out of assembleHeaders(),
 * so an assembled head never gains an empty field from a read; pass false to look without
 * creating. decodedText(), textContent() and the tree functions create an empty Content-Type
 * the same way where an entity has none (after parse() every entity has one), and
 * decodedText() stores a text body decoded (see there).
 *
 * An entity owns its header objects and its children. A tree is used from one thread at a
 * time; different trees may be used in different threads at once.
 */
class VELMO_EXPORT Content
{
public:
    /** A list of entities, as contents() and attachments() return them; it owns none of them. */
    typedef QVector<Content *> List;

    /** An empty entity below @p parent; the parent's list of children is not changed. */
    explicit Content(Content *parent = nullptr);
    /** Deletes the headers and children; does not unlink this entity from its parent. */
    virtual ~Content();

    // Raw data

    /**
     * Splits @p s into head and body as HeaderParsing::extractHeaderAndBody() does: the body is
     * exactly the bytes behind the empty line (or behind the last field, when a line that is no
     * field begins the body). Nothing else changes until parse().
     */
    void setContent(const QByteArray &s);
    /** The raw head, header lines separated by LF. */
    QByteArray head() const;
    /** Stores @p head, adding a final LF when it has none. */
    void setHead(const QByteArray &head);
    /**
     * The body as stored, a copy: in its transfer encoding as received, or decoded when the
     * Content-Transfer-Encoding is marked decoded (after decodedText(), fromUnicodeString(),
     * or changeEncoding() of a text entity). Empty for a multipart after parse(), whose body
     * lives in its children.
     */
    QByteArray body() const;
    /**
     * Stores a copy of @p body as it is, in the state that the decoded flag of the
     * Content-Transfer-Encoding states (a new entity's flag says decoded, so the bytes are
     * transfer encoded on output as that header's encoding asks). Children are not touched.
     */
    void setBody(const QByteArray &body);
    /** The text before the first boundary of a multipart body; empty when there is none. */
    QByteArray preamble() const;
    /** Sets the text written before the first boundary; only a multipart writes it. */
    void setPreamble(const QByteArray &preamble);
    /** The text after the closing boundary of a multipart body; empty when there is none. */
    QByteArray epilogue() const;
    /** Sets the text written after the closing boundary; only a multipart writes it. */
    void setEpilogue(const QByteArray &epilogue);
    /** True when there is a head, a body or a child entity. */
    bool hasContent() const;
    /** A frozen entity reproduces its received bytes exactly on output. */
    bool isFrozen() const;
    /** Set before parse(); the children created by parsing inherit it. */
    void setFrozen(bool frozen = true);
    /** Deletes headers and children and empties head and body. */
    void clear();

    // Parsing and assembly

    /**
     * Builds header objects and the MIME tree from head and body; never fails. An entity
     * without Content-Type gets its default one (text/plain, or message/rfc822 inside a
     * "multipart/digest"); a multipart whose boundary or delimiters cannot be found becomes
     * "text/plain; charset=US-ASCII", its body kept as it is; a text body held without transfer
     * encoding that carries uuencoded or yEnc files becomes a "multipart/mixed" of the text and
     * the files (an article with one piece of a file posted in several becomes
     * "message/partial"). Structure stops at a depth of 100 levels (8 levels of
     * transfer-encoded messages); deeper bodies stay leaves. Earlier header objects and
     * children are deleted first: pointers to them become invalid.
     *
     * The object of a header field is made from the head as parsed the first time the field is
     * asked for (headers(), headerByType(), a typed accessor, assembly), so fields nobody reads
     * cost little; what a caller sees is the same as if all were made here. The notes that
     * reading a value logs (tokenizer warnings, "Possible Unicode spoofing detected in" for a
     * display name) come when the field is read, and never for a field nobody reads.
     */
    void parse();
    /**
     * Stores a freshly assembled head in this entity and its descendants (unless frozen).
     * First a body held plain under 7bit or 8bit (or without Content-Transfer-Encoding) that
     * breaks their rules (RFC 2045 2.7, 2.8) gets an encoding that carries it: quoted-printable
     * for text and base64 for other data when it holds a NUL or a line over 998 bytes, 8bit for
     * 7bit text with 8-bit bytes. That header is created or changed then.
     */
    void assemble();
    /**
     * The head built from the header objects, folded; empty headers are left out. A head that
     * would not fit in a QByteArray (2 GiB) is empty, and a warning is logged.
     */
    virtual QByteArray assembleHeaders();

    // Header list

    /** The header objects in head order; they stay owned by this entity. */
    QVector<Headers::Base *> headers() const;
    /** The first header named @p type (ignoring case), or null. */
    Headers::Base *headerByType(const char *type) const;
    /** Every header named @p type, in head order. */
    QVector<Headers::Base *> headersByType(const char *type) const;
    /**
     * True when a header named @p type (ignoring case) is in the list, also one that a typed
     * accessor created empty and that an assembled head leaves out.
     */
    bool hasHeader(const char *type) const;
    /**
     * Appends @p h and takes ownership. A null @p h is refused with a warning: nothing changes
     * and the result is false.
     */
    bool appendHeader(Headers::Base *h);
    /**
     * Replaces the first header of the same name (the new one goes last) and takes ownership.
     * A header this entity already holds is only moved to the end of the list. A null @p h is
     * refused with a warning: nothing changes and the result is false.
     */
    bool setHeader(Headers::Base *h);
    /** Deletes the first header named @p type; false when there is none. */
    bool removeHeader(const char *type);
    /**
     * The first header of class @p T (a Headers::Generic of the same name does not count).
     * When there is none: null, or with @p create a new empty @p T appended to the list and
     * returned. The entity keeps ownership.
     */
    template<typename T>
    T *header(bool create = false);

    /**
     * @name MIME headers
     * Each is header<T>(create) of its class, owned by the entity.
     *
     * @warning These accessors create by default: when the head has no such header, a read
     * such as `contentDisposition()->filename()` appends a new empty header object and returns
     * it. The assembled head leaves it out as long as it stays empty, but headers() and
     * hasHeader() see it. Pass false to look without creating; the result is then null when
     * the header is missing. After parse() a Content-Type is always there: parsing gives an
     * entity without one its default type (text/plain, or message/rfc822 in a digest).
     */
    ///@{
    /** The Content-Type (RFC 2045 5). Creates an empty one when missing and @p create is set. */
    Headers::ContentType *contentType(bool create = true);
    /**
     * The Content-Transfer-Encoding (RFC 2045 6). Creates an empty one (7bit, decoded) when
     * missing and @p create is set.
     */
    Headers::ContentTransferEncoding *contentTransferEncoding(bool create = true);
    /** The Content-Disposition (RFC 2183). Creates an empty one when missing and @p create is set. */
    Headers::ContentDisposition *contentDisposition(bool create = true);
    /** The Content-Description (RFC 2045 8). Creates an empty one when missing and @p create is set. */
    Headers::ContentDescription *contentDescription(bool create = true);
    /** The Content-Location (RFC 2557 4.2). Creates an empty one when missing and @p create is set. */
    Headers::ContentLocation *contentLocation(bool create = true);
    /** The Content-ID (RFC 2045 7). Creates an empty one when missing and @p create is set. */
    Headers::ContentID *contentID(bool create = true);
    ///@}

    // Bodies

    /**
     * The entity in wire form; with @p useCrLf every line ends in CR LF (unless the wire form
     * uses CR LF already, as LFtoCRLF() decides). A wire form that would not fit in a QByteArray
     * (2 GiB) gives an empty result and a warning: writeTo() writes any size.
     */
    QByteArray encodedContent(bool useCrLf = false);
    /** The body in wire form, children and encapsulated message included; empty, with a
     *  warning, when it would not fit in a QByteArray. */
    QByteArray encodedBody();
    /**
     * Writes to @p device exactly what encodedContent(@p useCrLf) gives, without building it in
     * memory: heads and bodies are written from where they lie and transfer encodings are
     * applied a piece at a time, so a message of any size can be written. The exception is an
     * attached message held in a transfer encoding, which is built whole first and must fit in
     * a QByteArray. The device is neither opened nor closed.
     *
     * Returns true when everything was written; false (with a warning) for a null device or
     * one not open for writing, and false when a write fails or an attached message does not
     * fit, in which case what was written before stays written.
     */
    bool writeTo(QIODevice *device, bool useCrLf = false);
    /**
     * The body with its transfer encoding undone, a copy the caller owns: the bytes the body
     * holds exactly, the line end of its last line included, in every encoding. Broken encoded
     * data gives what the decoder made of it. For a "message/rfc822" entity, the encapsulated
     * message in wire form (LF line ends), as it is saved to a file. Empty for an entity
     * without body.
     *
     * A body held decoded is returned as stored. decodedText() of a text entity stores a
     * transfer-encoded body decoded, with a final LF, so after that call a body whose decoded
     * bytes lacked one ends in one LF. No header is created.
     */
    QByteArray decodedContent();
    /**
     * The body of a text entity as Unicode; empty for other entities. Without @p trimWhitespace
     * and @p removeTrailingNewlines the line end of the last line is removed; with
     * @p removeTrailingNewlines every trailing LF; with @p trimWhitespace every trailing white
     * space. Bytes the charset cannot read become U+FFFD.
     *
     * The charset is that of the Content-Type. A body whose Content-Type names no charset, or
     * US-ASCII, is read, when it is "text/html", in the charset that a `<meta charset>` or
     * `<meta http-equiv="Content-Type" content="...; charset=...">` element declares within its
     * first 1024 bytes (as HTML's prescan finds it; a charset QTextCodec does not know is passed
     * over); otherwise as UTF-8 when its bytes are valid UTF-8, else in the charset that
     * detectCharset() guesses (when charsetDetectionEnabled() and there is enough 8-bit text),
     * else in defaultCharset().
     *
     * @warning Reading the text changes the entity, visibly:
     * - a text body received in quoted-printable, base64, uuencode or binary (its
     *   Content-Transfer-Encoding is not marked decoded) is decoded in place, and a final LF is
     *   added when it has none; the header keeps its encoding but is marked decoded. body()
     *   then returns the decoded bytes, decodedContent() the same bytes, ending in a LF even
     *   where the decoded bytes had none, and encodedContent() writes the body encoded afresh
     *   (quoted-printable and base64), which need not be the bytes received. A 7bit or 8bit
     *   body, or one without that header, is left as it is. A frozen entity still writes the
     *   bytes it received.
     * - when the Content-Type names a charset that QTextCodec does not know, the text is read
     *   in the locale's codec and that codec's name is written into the "charset" parameter,
     *   so an assembled head names it from then on.
     * - an entity without Content-Type gains an empty one in headers() (left out of the
     *   assembled head).
     *
     * To read the text and leave the entity alone, read it from a copy: a new entity given
     * encodedContent() with setContent() and parsed.
     */
    QString decodedText(bool trimWhitespace = false, bool removeTrailingNewlines = false);
    /**
     * Stores @p s as the body in the entity's charset (that of its Content-Type, else
     * defaultCharset()), marked decoded: it is transfer encoded on output as the
     * Content-Transfer-Encoding says, whose encoding is not changed (encodingsForData() helps
     * to choose one). A charset QTextCodec does not know is replaced, in the Content-Type too,
     * by the locale's codec.
     */
    void fromUnicodeString(const QString &s);
    /**
     * Changes the transfer encoding used on output to @p e. A text entity is decoded in place
     * first (as decodedText() does) and encoded in @p e when written. Another entity can only
     * be changed to base64: its body is decoded and stored in base64; any other @p e leaves it
     * alone. Nothing happens when @p e is the current encoding.
     */
    void changeEncoding(Headers::contentEncoding e);
    /**
     * The first text entity in this subtree in document order (this one, when it is text), or
     * null. An entity without Content-Type counts as text. Owned by the tree.
     */
    Content *textContent();
    /** The length of the body as stored; for a base64 part, the base64 length of that many bytes. */
    int size();
    /** The length of the head and of the body or, for a container, of its children. */
    int storageSize() const;
    /** The number of lines of the body and the children (and of the head below the top level). */
    int lineCount() const;

    /**
     * @name Tree
     *
     * An entity owns its children and its encapsulated message. Editing never deletes an entity
     * that the call did not name: after any edit, every pointer the caller holds stays valid
     * except pointers to entities the call deleted (@p del set, the replaced entity of
     * replaceContent(), the children dropped by clearContents(true)).
     *
     * Collapse: when a removal leaves a container with one child, that child's headers, body,
     * children and encapsulated message move up into the container, which becomes a single part
     * again (keeping its own non-MIME headers, such as From and Subject). The child object is
     * not deleted but retired: it is emptied, no longer among contents(), still has the
     * container as parent(), gives an invalid index(), and stays owned by the container, which
     * deletes it with itself, in clear(), parse() and clearContents(true). Pointers to it thus
     * stay valid but address nothing in the tree any more. removeContent() takes a retired
     * entity out like a child (handing it to the caller or deleting it); when the container
     * becomes a container again through addContent(), its first child is the entity retired
     * last, holding the headers and body it had before.
     *
     * Loops that add, remove or number every child of a container take time linear in the
     * number of children: each addContent(), removeContent() and index() costs amortised
     * constant time, apart from walks up the tree, which cost its depth (index(), topLevel(),
     * and the cycle check of addContent() and setParent() for an entity that has had children).
     * contents() after a removal costs one pass over the list, so a loop that asks for it
     * between removals is quadratic: take the list once, before the loop.
     */
    ///@{
    /** The children, or the encapsulated message alone. */
    QVector<Content *> contents() const;
    /**
     * Adds @p content as a child, first when @p prepend is set, turning a single part into
     * "multipart/mixed" first (its MIME headers and body go into a new first child). An entity
     * that is elsewhere in a tree is taken out of its place first. Refused (nothing changes):
     * null, a content of this entity already, this entity or one above it, an encapsulated
     * message.
     */
    void addContent(Content *content, bool prepend = false);
    /**
     * Removes the child @p content, deleting it when @p del is set, else handing it to the
     * caller with no parent; a container left with one child collapses (see above). A retired
     * entity is removed the same way. Anything else (null, an encapsulated message, an entity
     * elsewhere) is left alone.
     */
    void removeContent(Content *content, bool del = false);
    /**
     * Deletes the child @p oldContent and appends @p newContent in its stead, taking it out of
     * its former place first. Does nothing when @p oldContent is no child, or @p newContent is
     * null, @p oldContent itself, this entity or one above it, or an encapsulated message.
     */
    void replaceContent(Content *oldContent, Content *newContent);
    /**
     * Drops all children and the encapsulated message. With @p del the children (and retired
     * entities) are deleted; without it the caller takes the children over, which still name
     * this entity as parent.
     */
    void clearContents(bool del = true);
    /** The enclosing entity; null at the top level. */
    Content *parent() const;
    /**
     * Moves this entity below @p parent: out of its old parent (which may collapse), and into
     * the contents of @p parent when that has contents; below an entity without contents only
     * the link upwards is set, and the caller owns this entity. Refused for an encapsulated
     * message and when @p parent lies below this entity.
     */
    void setParent(Content *parent);
    /** True when this entity has no parent. */
    bool isTopLevel() const;
    /** The root of the tree this entity belongs to (itself at the top level). */
    Content *topLevel() const;
    /**
     * The entities below this one that isAttachment() accepts, in document order. The search
     * enters multiparts only, and not "multipart/related" (whose parts belong to its root), so
     * nothing inside an attachment or an encapsulated message is listed. Owned by the tree.
     */
    QVector<Content *> attachments();

    /** The path of this entity from the top level; empty for the top level itself. */
    ContentIndex index() const;
    /** The entity at @p index below this one (this one for the empty index), or null. */
    Content *content(const ContentIndex &index) const;
    /** The path of @p content below this entity; empty when it is not below it. */
    ContentIndex indexForContent(Content *content) const;
    ///@}

    /** True when the Content-Type is "message/rfc822" (ignoring case). */
    bool bodyIsMessage() const;
    /** The encapsulated message of a "message/rfc822" entity, or null. */
    QSharedPointer<Message> bodyAsMessage() const;

    /** The charset assumed where none is stated and the bytes are not valid UTF-8: "ISO-8859-1". */
    static QByteArray defaultCharset();

protected:
    /** For the library's own entities, whose record it keeps in the same allocation. */
    explicit Content(ContentData &dd);

    /** The private data, owned by this entity. */
    ContentData *d_ptr;
    friend class ContentData;

private:
    Q_DISABLE_COPY(Content)
};

template<typename T>
T *Content::header(bool create)
{
    Headers::Base *h = headerByType(T::staticType());
    T *typed = dynamic_cast<T *>(h);
    if (h && !typed) {
        // A caller may have appended a Headers::Generic of the same name in front.
        for (Headers::Base *candidate : headersByType(T::staticType())) {
            if ((typed = dynamic_cast<T *>(candidate))) {
                break;
            }
        }
    }
    if (!typed && create) {
        typed = new T;
        appendHeader(typed);
    }
    return typed;
}

} // namespace Velmo
