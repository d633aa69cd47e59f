// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file headers.h The header classes: one object per header field of an entity.
 *
 * A class per family of field grammars (the Generics namespace), and one per known field name.
 * Header objects are not copyable; an entity (Content) owns those in its head. Reading a wire
 * value never fails: each class keeps what its grammar could read, as its documentation says,
 * and reports the defects it tolerated as debug messages ("Tokenizer Warning: ...") of the
 * "velmo" logging category. What a header writes holds no line break, whatever was set.
 */

#include <velmo/types.h>
#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>

namespace Velmo {
namespace Headers {

/** Where an entity stands in its MIME tree (set by parsing and tree editing, read by callers). */
enum contentCategory {
    CatStandalone = 0, ///< neither a multipart nor a part of one
    CatMultipart = 1, ///< a multipart entity that is not itself a part of another
    CatMultipartChild = 2, ///< a part of a multipart other than multipart/alternative
    CatAlternativeChild = 3, ///< a part of a multipart/alternative (RFC 2046 5.1.4)
};

/** The transfer encodings of RFC 2045 section 6, plus uuencode. */
enum contentEncoding {
    Enc7Bit = 0, ///< "7bit": short lines of US-ASCII, no encoding (RFC 2045 6.2)
    Enc8Bit = 1, ///< "8bit": short lines that may hold 8-bit bytes, no encoding
    EncQuotedPrintable = 2, ///< "quoted-printable" (RFC 2045 6.7)
    EncBase64 = 3, ///< "base64" (RFC 2045 6.8)
    EncUUEncode = 4, ///< "x-uuencode", which no RFC registers
    EncBinary = 5, ///< "binary": any bytes, no encoding
};

/** The dispositions of RFC 2183 section 2. */
enum contentDisposition {
    DispNone = 0, ///< none: the Content-Disposition header is empty
    DispInline = 1, ///< "inline": shown as part of the message
    DispAttachment = 2, ///< "attachment": shown only on request, usually saved as a file
};

class BasePrivate;

/**
 * The abstract header field. Values travel in two forms: the 7-bit wire form (after the name and its
 * colon, unfolded) and Unicode text for display and editing.
 */
class VELMO_EXPORT Base
{
public:
    Base();
    virtual ~Base();

    /**
     * Parses the @p len bytes at @p s as the wire form of the value; the default wraps them
     * without copying and calls the QByteArray form, and reads a value longer than a QByteArray
     * holds (about 2 GiB) as an empty one, with a warning.
     */
    virtual void from7BitString(const char *s, size_t len);
    /**
     * Parses the wire form of the value: what follows the name, the colon and one blank, with
     * the folds already removed (see unfoldHeader()). Never fails; what a value that does not
     * match the header's grammar leaves behind is said by each class.
     */
    virtual void from7BitString(const QByteArray &s) = 0;
    /**
     * The wire form of the value, a single unfolded line (the head's assembly folds it); with
     * @p withHeaderType the name and ": " first. Most classes give an empty result for an empty
     * header even with @p withHeaderType.
     */
    virtual QByteArray as7BitString(bool withHeaderType = true) const = 0;
    /**
     * Sets the value from Unicode text as a user typed it; @p charset is used for any RFC 2047
     * encoding needed. Text that looks like an encoded word is kept as it is, not decoded.
     * Returns false, with a warning, when part of the text could not be read or cannot be
     * written in a 7-bit head; whatever could be read is kept.
     */
    virtual bool fromUnicodeString(const QString &s, const QByteArray &charset) = 0;
    /** The value as display text: decoded and unfolded. */
    virtual QString asUnicodeString() const = 0;
    /** Empties the value; the charset stays. */
    virtual void clear() = 0;
    /**
     * True when there is no value. Empty headers are left out of an assembled head, so one that
     * a read accessor created (Message::subject() and the like create a missing header by
     * default) and nobody set does not appear in it.
     */
    virtual bool isEmpty() const = 0;
    /**
     * The header name, such as "Subject": the staticType() of the concrete classes, a Generic's
     * own name (null when it has none), the empty string for the abstract bases. Valid as long
     * as the header lives (for a Generic, until its name changes).
     */
    virtual const char *type() const;

    /**
     * The charset for the non-ASCII text of the value on output (RFC 2047 words, RFC 2231
     * values), in canonical upper-case form: as set, or as the parsed value named it, and
     * "UTF-8", which the writers then use, when there is none.
     */
    QByteArray rfc2047Charset() const;
    /**
     * Sets the charset for output, stored in canonical upper-case form; empty brings back the
     * default. A charset that Qt does not know, or that cannot hold the text, gives way to UTF-8
     * when the value is written.
     */
    void setRFC2047Charset(const QByteArray &cs);

    /** True when @p t names this header, ignoring ASCII case; false for a null @p t or name. */
    bool is(const char *t) const;
    /** True for every header whose name begins with "Content-" (ignoring case), known or not (RFC 2045 9). */
    bool isMimeHeader() const;

protected:
    /** For subclasses: takes ownership of @p dd, the private data of the most derived class. */
    explicit Base(BasePrivate *dd);
    /** The header name followed by ": ", with any line break in the name written as a blank. */
    QByteArray typeIntro() const;

    /**
     * @internal Gives the header a private record of its own when it reads one that it shares
     * with other headers (a default Content-Type does until it is changed). Every change of a
     * header that may share its record comes through here.
     */
    void detachPrivate();

    /**
     * The private data, owned and deleted by Base (unless shared, see detachPrivate()); each
     * subclass's private class extends its base's.
     */
    BasePrivate *d_ptr;
    Q_DECLARE_PRIVATE(Base)

private:
    Q_DISABLE_COPY(Base)
};

/**
 * Q_DECLARE_PRIVATE for a header class whose record may be shared (ContentType and its bases):
 * the record is read in place, and the header gets one of its own before anything changes it.
 */
#define VELMO_DECLARE_SHAREABLE_PRIVATE(Class)                                                                         \
    inline Class##Private *d_func()                                                                                    \
    {                                                                                                                  \
        detachPrivate();                                                                                               \
        return reinterpret_cast<Class##Private *>(d_ptr);                                                              \
    }                                                                                                                  \
    inline const Class##Private *d_func() const { return reinterpret_cast<const Class##Private *>(d_ptr); }            \
    friend class Class##Private;

/** Declares type() and staticType() of a concrete header class. */
#define VELMO_HEADER_TYPE                                                                                              \
public:                                                                                                                \
    /** The header name: staticType(). */                                                                              \
    const char *type() const override;                                                                                 \
    /**                                                                                                                \
     * The name of this header class, such as "Subject", without an object: the constant that                          \
     * createHeader(), Base::is() and the accessors of Content and Message use. Valid for ever.                        \
     */                                                                                                                \
    static const char *staticType();

namespace Generics {

class UnstructuredPrivate;

/**
 * Free text (unstructured, RFC 5322 3.2.5) with RFC 2047 encoded words on the wire. Reading
 * decodes the words (RFC 2047 6.2) and reads other 8-bit bytes as undeclared text (UTF-8 when
 * valid); the charset the words named becomes rfc2047Charset(), so a reply can reuse it. Writing
 * encodes what is not printable ASCII, or looks like an encoded word, in encoded words. Every
 * value reads; text is kept exactly as set.
 */
class VELMO_EXPORT Unstructured : public Base
{
public:
    Unstructured();
    ~Unstructured() override;

    using Base::from7BitString;
    void from7BitString(const QByteArray &s) override;
    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool fromUnicodeString(const QString &s, const QByteArray &charset) override;
    QString asUnicodeString() const override;
    void clear() override;
    bool isEmpty() const override;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit Unstructured(UnstructuredPrivate *dd);
    Q_DECLARE_PRIVATE(Unstructured)
};

class StructuredPrivate;

/**
 * A header with a grammar: every wire value, and by default every Unicode value (as Latin-1,
 * other characters becoming '?'), runs through the virtual parse(). asUnicodeString() is by
 * default the wire form read as Latin-1, up to a NUL byte.
 */
class VELMO_EXPORT Structured : public Base
{
public:
    Structured();
    ~Structured() override;

    void from7BitString(const char *s, size_t len) override;
    void from7BitString(const QByteArray &s) override;
    QString asUnicodeString() const override;
    bool fromUnicodeString(const QString &s, const QByteArray &charset) override;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit Structured(StructuredPrivate *dd);
    /**
     * Reads the value between @p scursor and @p send (line breaks CR LF when @p isCRLF) into the
     * header; true when it was accepted. What a rejected value leaves is said by each class.
     */
    virtual bool parse(const char *&scursor, const char *const send, bool isCRLF = false) = 0;
    /** Runs parse() over the @p len bytes at @p s; true when the value was accepted. */
    bool parseValue(const char *s, size_t len);
    VELMO_DECLARE_SHAREABLE_PRIVATE(Structured)
};

class AddressPrivate;

/** Base of the address and identifier headers. */
class VELMO_EXPORT Address : public Structured
{
public:
    Address();
    ~Address() override;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit Address(AddressPrivate *dd);
    Q_DECLARE_PRIVATE(Address)
};

class MailboxListPrivate;

/**
 * A list of mailboxes (mailbox-list, RFC 5322 3.4); groups, which it may not hold, are folded
 * into their members while parsing. A wire value that does not read as an address list leaves
 * the header as it was. Mailboxes whose address cannot be written in a 7-bit head are left out
 * of the wire form, with a warning.
 */
class VELMO_EXPORT MailboxList : public Address
{
public:
    MailboxList();
    ~MailboxList() override;

    /** The mailboxes, separated by ", "; empty when none of them can be written. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Reads mailboxes as AddressList::fromUnicodeString does; groups give their members. */
    bool fromUnicodeString(const QString &s, const QByteArray &charset) override;
    QString asUnicodeString() const override;
    void clear() override;
    bool isEmpty() const override;

    /** Appends @p mbox as it is. */
    void addAddress(const Types::Mailbox &mbox);
    /**
     * Appends the mailbox of @p address (an addr-spec, with or without angle brackets; text
     * behind it is ignored) named @p displayName. An address that does not read is not
     * appended, with a warning.
     */
    void addAddress(const QByteArray &address, const QString &displayName = QString());
    /** The address of each mailbox, as Types::Mailbox::address() gives it. */
    QVector<QByteArray> addresses() const;
    /** The display name of each mailbox, or its address when it has none. */
    QStringList displayNames() const;
    /** displayNames() joined by ", ". */
    QString displayString() const;
    /** The mailboxes in order. */
    QVector<Types::Mailbox> mailboxes() const;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit MailboxList(MailboxListPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(MailboxList)
};

/** A mailbox list that should hold a single mailbox; more are kept, with a tokenizer warning. */
class VELMO_EXPORT SingleMailbox : public MailboxList
{
public:
    SingleMailbox();
    ~SingleMailbox() override;

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
};

class AddressListPrivate;

/**
 * A list of addresses, each a mailbox or a group. Groups are written with their name:
 * "Team: a@example.org, b@example.org;", an empty one as "undisclosed-recipients:;".
 *
 * A wire value that does not read as an address list (RFC 5322 3.4, with the obsolete forms of
 * 4.4) leaves the header as it was. Mailboxes whose address cannot be written in a 7-bit head
 * are left out of the wire form, with a warning.
 */
class VELMO_EXPORT AddressList : public Address
{
public:
    AddressList();
    ~AddressList() override;

    /** The addresses, separated by ", "; empty when none of them can be written. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /**
     * Reads addresses as a user types them: "Name <a@example.org>", "a@example.org",
     * "a@example.org (Name)", "Name a@example.org", quoted names, and groups
     * "Team: a@example.org, b@example.org;". Replaces the list with every element that reads;
     * returns false, with a warning for each, when an element does not read or its address
     * cannot be written in a 7-bit head (a non-ASCII local part). Encoded words are not decoded.
     */
    bool fromUnicodeString(const QString &s, const QByteArray &charset) override;
    QString asUnicodeString() const override;
    void clear() override;
    bool isEmpty() const override;

    /** Appends @p mbox as it is, as an address of its own. */
    void addAddress(const Types::Mailbox &mbox);
    /**
     * Appends the mailbox of @p address (an addr-spec, with or without angle brackets; text
     * behind it is ignored) named @p displayName. An address that does not read is not
     * appended, with a warning.
     */
    void addAddress(const QByteArray &address, const QString &displayName = QString());
    /** Appends @p address: a group when it has a group name, else its mailboxes one by one. */
    void addAddress(const Types::Address &address);
    /** The address of each mailbox, group members included, as Types::Mailbox::address() gives it. */
    QVector<QByteArray> addresses() const;
    /** The display name of each mailbox, group members included, or its address when it has none. */
    QStringList displayNames() const;
    /** displayNames() joined by ", ". */
    QString displayString() const;
    /** Every mailbox, group members included, in order. */
    QVector<Types::Mailbox> mailboxes() const;
    /** The addresses in order: groups with their names and members, and single mailboxes. */
    QVector<Types::Address> addressList() const;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit AddressList(AddressListPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(AddressList)
};

class IdentPrivate;

/**
 * A list of message identifiers, msg-id = "<" id-left "@" id-right ">" (RFC 5322 3.6.4), read
 * with CFWS and commas between them and an obsolete route inside the brackets skipped. Parsing
 * replaces the list; at an identifier that does not read it stops, keeping those before it.
 */
class VELMO_EXPORT Ident : public Address
{
public:
    Ident();
    ~Ident() override;

    /** The identifiers, each in angle brackets, separated by blanks. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    void clear() override;
    bool isEmpty() const override;

    /** Takes a copy of the charset and identifiers of @p ident; a null @p ident changes nothing. */
    void fromIdent(const Ident *ident);
    /** The identifiers without angle brackets, the local part quoted where it needs it, in UTF-8. */
    QVector<QByteArray> identifiers() const;
    /**
     * Appends @p id, with or without angle brackets (text behind the '>' is ignored). One that
     * does not read as a msg-id is not appended, with a warning; so is one without a 7-bit form
     * that fits a line of 998 bytes (a local part beyond ASCII; a domain beyond ASCII is written
     * in A-labels).
     */
    void appendIdentifier(const QByteArray &id);

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit Ident(IdentPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(Ident)
};

class SingleIdentPrivate;

/** An identifier header that should hold one identifier; more are kept, with a tokenizer warning. */
class VELMO_EXPORT SingleIdent : public Ident
{
public:
    SingleIdent();
    ~SingleIdent() override;

    /** The first identifier without angle brackets; empty when there is none. */
    QByteArray identifier() const;
    /**
     * Replaces the identifiers with @p id, read as appendIdentifier() reads it; one that does not
     * read leaves the header empty, with a warning.
     */
    void setIdentifier(const QByteArray &id);

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit SingleIdent(SingleIdentPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(SingleIdent)
};

class TokenPrivate;

/**
 * A header whose value is one token (RFC 2045 5.1), CFWS around it allowed. Text behind the
 * token is ignored, with a tokenizer warning; a value without a token empties the header.
 */
class VELMO_EXPORT Token : public Structured
{
public:
    Token();
    ~Token() override;

    /** The token, line breaks in a set one written as blanks. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    void clear() override;
    bool isEmpty() const override;

    /** The value as read or set; empty when there is none. */
    QByteArray token() const;
    /**
     * Stores @p t as it is; it is not checked against the token grammar. A value beyond
     * printable ASCII, or longer than a line of 998 bytes holds, has no place in a 7-bit head: it
     * is refused with a warning and the token stays as it was.
     */
    void setToken(const QByteArray &t);

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit Token(TokenPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(Token)
};

class PhraseListPrivate;

/**
 * A comma-separated list of phrases (RFC 5322 3.2.5), with encoded words decoded. Parsing
 * replaces the list and skips empty elements; an element that does not read ends the list,
 * keeping those before it.
 */
class VELMO_EXPORT PhraseList : public Structured
{
public:
    PhraseList();
    ~PhraseList() override;

    /**
     * The phrases, separated by ", ": each as atoms, as a quoted string, or in encoded words,
     * whichever reads back as the same phrase.
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /**
     * Reads a list as a user types it: commas separate the phrases, double quotes may hold one
     * with a comma, runs of white space become one blank, empty elements are dropped. Nothing is
     * decoded. Always true.
     */
    bool fromUnicodeString(const QString &s, const QByteArray &charset) override;
    /** The phrases joined by ", ". */
    QString asUnicodeString() const override;
    void clear() override;
    bool isEmpty() const override;

    /** The phrases, decoded, in order. */
    QStringList phrases() const;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit PhraseList(PhraseListPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(PhraseList)
};

class DotAtomPrivate;

/**
 * A header whose value is one dot-atom (RFC 5322 3.2.3), CFWS around it allowed. Text behind it
 * is ignored, with a tokenizer warning; a value without a dot-atom leaves the header as it was.
 */
class VELMO_EXPORT DotAtom : public Structured
{
public:
    DotAtom();
    ~DotAtom() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    void clear() override;
    bool isEmpty() const override;

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit DotAtom(DotAtomPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(DotAtom)
};

class ParametrizedPrivate;

/**
 * A MIME header with a parameter list (RFC 2045 5.1, RFC 2231), read as
 * HeaderParsing::parseParameterList() reads it. Parsing replaces the parameters; a list that
 * does not read leaves none. The charset that RFC 2231 values named becomes rfc2047Charset().
 */
class VELMO_EXPORT Parametrized : public Structured
{
public:
    Parametrized();
    ~Parametrized() override;

    /**
     * The parameters in the order of their names, separated by "; ". Printable ASCII that does
     * not look like an encoded word goes in a quoted string, anything else in the RFC 2231
     * extended form with its charset named (the header's when it can hold the value, else
     * UTF-8); a value too long for a line is continued in numbered sections (RFC 2231 3), the
     * boundary excepted. With setUseOutlookAttachmentEncoding() on, values that are not plain
     * go in quotes as RFC 2047 words instead, which RFC 2047 5 forbids but some mailers read.
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** True when there is no parameter. */
    bool isEmpty() const override;
    void clear() override;

    /** The value of @p key (ignoring case), or a null string. */
    QString parameter(const QString &key) const;
    /** True when there is a parameter @p key (ignoring case), even one with an empty value. */
    bool hasParameter(const QString &key) const;
    /**
     * Sets the parameter @p key, stored in lower case, to @p value, replacing any value it had.
     * An empty @p value is kept (and written as ""); there is no way to remove a parameter but
     * clear().
     */
    void setParameter(const QString &key, const QString &value);

protected:
    /** For subclasses: takes ownership of @p dd. */
    explicit Parametrized(ParametrizedPrivate *dd);
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    VELMO_DECLARE_SHAREABLE_PRIVATE(Parametrized)
};

} // namespace Generics

class GenericPrivate;

/**
 * A header of any other name, kept as unstructured text. It owns a copy of its name, taken as
 * it is: the name is not checked against the field-name grammar, and any line break in it is
 * written as a blank.
 */
class VELMO_EXPORT Generic : public Generics::Unstructured
{
public:
    /** A header without a name: it is empty and matches no name until setType(). */
    Generic();
    /** A header named by the first @p len bytes of @p t (all of it when @p len is negative). */
    explicit Generic(const char *t, int len = -1);
    ~Generic() override;

    /** Empties the value and removes the name too. */
    void clear() override;
    /** True when there is no value or no name. */
    bool isEmpty() const override;
    /** The name as set; null when there is none. */
    const char *type() const override;
    /**
     * Sets the name to a copy of the first @p len bytes of @p type (all of it up to its NUL when
     * @p len is negative); a null @p type removes the name.
     */
    void setType(const char *type, int len = -1);

protected:
    Q_DECLARE_PRIVATE(Generic)
};

/** "Subject" (RFC 5322). */
class VELMO_EXPORT Subject : public Generics::Unstructured
{
    VELMO_HEADER_TYPE
public:
    Subject();
    ~Subject() override;
};

/** "Organization" (RFC 5536). */
class VELMO_EXPORT Organization : public Generics::Unstructured
{
    VELMO_HEADER_TYPE
public:
    Organization();
    ~Organization() override;
};

/** "User-Agent" (RFC 5536). */
class VELMO_EXPORT UserAgent : public Generics::Unstructured
{
    VELMO_HEADER_TYPE
public:
    UserAgent();
    ~UserAgent() override;
};

/** "Content-Description" (RFC 2045). */
class VELMO_EXPORT ContentDescription : public Generics::Unstructured
{
    VELMO_HEADER_TYPE
public:
    ContentDescription();
    ~ContentDescription() override;
};

/** "Content-Location" (RFC 2557). */
class VELMO_EXPORT ContentLocation : public Generics::Unstructured
{
    VELMO_HEADER_TYPE
public:
    ContentLocation();
    ~ContentLocation() override;
};

/** "From" (RFC 5322 3.6.2): the author or authors. */
class VELMO_EXPORT From : public Generics::MailboxList
{
    VELMO_HEADER_TYPE
public:
    From();
    ~From() override;
};

/** "Sender" (RFC 5322 3.6.2): the mailbox that sent the message for the author. */
class VELMO_EXPORT Sender : public Generics::SingleMailbox
{
    VELMO_HEADER_TYPE
public:
    Sender();
    ~Sender() override;
};

/** "To" (RFC 5322 3.6.3): the primary recipients. */
class VELMO_EXPORT To : public Generics::AddressList
{
    VELMO_HEADER_TYPE
public:
    To();
    ~To() override;
};

/** "Cc" (RFC 5322 3.6.3): the other recipients. */
class VELMO_EXPORT Cc : public Generics::AddressList
{
    VELMO_HEADER_TYPE
public:
    Cc();
    ~Cc() override;
};

/** "Bcc" (RFC 5322 3.6.3): the recipients the others do not see. */
class VELMO_EXPORT Bcc : public Generics::AddressList
{
    VELMO_HEADER_TYPE
public:
    Bcc();
    ~Bcc() override;
};

/** "Reply-To" (RFC 5322 3.6.2): where replies should go. */
class VELMO_EXPORT ReplyTo : public Generics::AddressList
{
    VELMO_HEADER_TYPE
public:
    ReplyTo();
    ~ReplyTo() override;
};

class ReturnPathPrivate;

/**
 * "Return-Path" (RFC 5322 3.6.7): one angle-addr, or the null path "<>" of bounces (RFC 5321
 * 4.5.5), which is a value without a mailbox: isNullPath() tells it, and it is written as "<>".
 * A bare addr-spec is accepted, and a display name is kept with a tokenizer warning; a value
 * that is none of these leaves the header as it was. from7BitString("<>") sets the null path.
 */
class VELMO_EXPORT ReturnPath : public Generics::Address
{
    VELMO_HEADER_TYPE
public:
    ReturnPath();
    ~ReturnPath() override;

    /**
     * The address in angle brackets, "<>" for the null path; a display name is not written (RFC
     * 5321 4.1.2). Empty, with a warning, when the address cannot be written in a 7-bit head.
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Empties the mailbox; the header is then neither a path nor the null path. */
    void clear() override;
    /** True when the header is not the null path and the mailbox has neither address nor name. */
    bool isEmpty() const override;

    /** True when the value is the null path "<>"; mailbox() is empty then. */
    bool isNullPath() const;
    /** The mailbox as read or set; empty for the null path. */
    Types::Mailbox mailbox() const;
    /** Stores @p mailbox as it is; the header is no longer the null path. */
    void setMailbox(const Types::Mailbox &mailbox);

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(ReturnPath)
};

/** "Message-ID" (RFC 5322 3.6.4): the message's unique identifier. */
class VELMO_EXPORT MessageID : public Generics::SingleIdent
{
    VELMO_HEADER_TYPE
public:
    MessageID();
    ~MessageID() override;

    /**
     * Sets a new identifier, unique in this process and moment, in the domain @p fqdn (RFC 5322
     * 3.6.4 asks for the host's fully qualified name). An @p fqdn that is no domain, an empty one
     * included, leaves the header empty, with a warning.
     */
    void generate(const QByteArray &fqdn);
};

/** "Supersedes" (RFC 5536 3.2.12): the article that this one replaces. */
class VELMO_EXPORT Supersedes : public Generics::SingleIdent
{
    VELMO_HEADER_TYPE
public:
    Supersedes();
    ~Supersedes() override;
};

class ContentIDPrivate;

/**
 * "Content-ID" (RFC 2045 7). Since many mailers write identifiers without a domain
 * ("<part1.abc>"), each identifier is read as a msg-id or else as a dot-atom in angle brackets;
 * reading stops at one that is neither, keeping those before it, so identifier() is the first
 * one of "<a@x> <b.c>" and of "<a@x> junk".
 */
class VELMO_EXPORT ContentID : public Generics::SingleIdent
{
    VELMO_HEADER_TYPE
public:
    ContentID();
    ~ContentID() override;

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(ContentID)
};

/** "References" (RFC 5322 3.6.4): the identifiers of the thread this message continues. */
class VELMO_EXPORT References : public Generics::Ident
{
    VELMO_HEADER_TYPE
public:
    References();
    ~References() override;
};

/** "In-Reply-To" (RFC 5322 3.6.4): the identifiers of the messages this one answers. */
class VELMO_EXPORT InReplyTo : public Generics::Ident
{
    VELMO_HEADER_TYPE
public:
    InReplyTo();
    ~InReplyTo() override;
};

/** "Keywords" (RFC 5322 3.6.5): phrases that describe the message. */
class VELMO_EXPORT Keywords : public Generics::PhraseList
{
    VELMO_HEADER_TYPE
public:
    Keywords();
    ~Keywords() override;
};

/** "MIME-Version" (RFC 2045 4): "1.0" in every MIME message; comments behind it are dropped. */
class VELMO_EXPORT MIMEVersion : public Generics::DotAtom
{
    VELMO_HEADER_TYPE
public:
    MIMEVersion();
    ~MIMEVersion() override;
};

class ContentTransferEncodingPrivate;

/**
 * "Content-Transfer-Encoding" (RFC 2045 6), with the state of the body the entity holds. The
 * mechanism is read ignoring case; an unknown one ("x-gzip64", or "uuencode" without its "x-")
 * is kept as read and written back unchanged, and counts as Enc7Bit. A value without a token
 * empties the header.
 */
class VELMO_EXPORT ContentTransferEncoding : public Generics::Token
{
    VELMO_HEADER_TYPE
public:
    ContentTransferEncoding();
    ~ContentTransferEncoding() override;

    /** Empties the header: Enc7Bit, body held decoded. */
    void clear() override;

    /** The encoding; Enc7Bit when the header is missing, empty or names no known encoding. */
    contentEncoding encoding() const;
    /**
     * Sets the encoding and the token written for it ("7Bit", "8Bit", "quoted-printable",
     * "base64", "x-uuencode", "binary"); the decoded state is not changed.
     */
    void setEncoding(contentEncoding e);
    /**
     * True when the entity holds its body decoded (to be encoded on output). Parsing sets it for
     * the bodies held as they came: 7bit, 8bit and unknown mechanisms.
     */
    bool isDecoded() const;
    /** Says whether the entity holds its body decoded; the entity's own code sets it. */
    void setDecoded(bool isDecoded = true);
    /** True when the body is held decoded and the encoding is quoted-printable or base64. */
    bool needToEncode() const;

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(ContentTransferEncoding)
};

class ContentTypePrivate;

/**
 * "Content-Type" (RFC 2045 5, RFC 2046): type "/" subtype and parameters. Parsing replaces
 * everything: a value without a type and subtype empties the header, but one whose type lacks
 * only the subtype and has parameters ("text; name=a.txt") reads as "text/plain" with them (RFC
 * 2045 5.2). A defect behind the type (a parameter list that does not read) keeps the type
 * without parameters, in CatStandalone.
 */
class VELMO_EXPORT ContentType : public Generics::Parametrized
{
    VELMO_HEADER_TYPE
public:
    ContentType();
    ~ContentType() override;

    /** The type, then its parameters as Parametrized writes them; empty without a type. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Empties type, parameters and category (CatStandalone); the charset for output stays. */
    void clear() override;
    /** True when there is no type, whatever the parameters. */
    bool isEmpty() const override;

    /** The type, such as "text/plain"; lower case when parsed, as set otherwise. */
    QByteArray mimeType() const;
    /** The part before the "/" (the whole type when it has none). */
    QByteArray mediaType() const;
    /** The part after the "/"; empty when there is none. */
    QByteArray subType() const;
    /**
     * Stores @p mimeType as it is (it is not checked) and sets the category: CatMultipart for a
     * multipart type, else CatStandalone. A type beyond printable ASCII, or longer than a line
     * of 998 bytes holds, has no place in a 7-bit head: it is refused with a warning and
     * nothing changes.
     */
    void setMimeType(const QByteArray &mimeType);
    /**
     * @name Type tests
     * All ignore ASCII case. isText() and isPlainText() count an empty header as "text/plain",
     * the type of an entity without Content-Type (RFC 2045 5.2).
     */
    ///@{
    /** True when the part before the first "/" (or the whole type) is @p mediatype. */
    bool isMediatype(const char *mediatype) const;
    /** True when the part after the first "/" is @p subtype. */
    bool isSubtype(const char *subtype) const;
    /** True when the whole type is @p mimeType. */
    bool isMimeType(const char *mimeType) const;
    /** Any "text" type. */
    bool isText() const;
    /** "text/plain". */
    bool isPlainText() const;
    /** "text/html". */
    bool isHTMLText() const;
    /** Any "image" type. */
    bool isImage() const;
    /** Any "multipart" type. */
    bool isMultipart() const;
    /** "message/partial" (RFC 2046 5.2.2). */
    bool isPartial() const;
    ///@}

    /** The "charset" parameter, or Content::defaultCharset() when there is none or it is empty. */
    QByteArray charset() const;
    /**
     * Sets the "charset" parameter to @p s, read up to its first NUL byte. An empty or null @p s
     * removes the parameter, so that charset() gives the default again.
     */
    void setCharset(const QByteArray &s);
    /** The "boundary" parameter of a multipart type; empty when absent. */
    QByteArray boundary() const;
    /**
     * Sets the "boundary" parameter, line breaks written as blanks (a delimiter line cannot hold
     * one, RFC 2046 5.1.1). The boundary is never split into RFC 2231 sections, so one beyond
     * printable ASCII, or longer than a line of 998 bytes holds, is refused with a warning and
     * the boundary stays as it was.
     */
    void setBoundary(const QByteArray &s);
    /** The "name" parameter, the file name older mailers give. */
    QString name() const;
    /**
     * Sets "name"; @p cs becomes the charset for output of all the header's parameters, as
     * setRFC2047Charset() stores it.
     */
    void setName(const QString &s, const QByteArray &cs);
    /** The "id" parameter of a message/partial (RFC 2046 5.2.2). */
    QByteArray id() const;
    /** Sets the "id" parameter. */
    void setId(const QByteArray &s);
    /** The "number" parameter of a message/partial; -1 when absent or empty, 0 when no number. */
    int partialNumber() const;
    /** The "total" parameter of a message/partial; -1 when absent or empty, 0 when no number. */
    int partialCount() const;
    /** Sets the "total" and "number" parameters of a message/partial. */
    void setPartialParams(int total, int number);

    /** Where the entity stands in its MIME tree, as set by parsing and tree editing. */
    contentCategory category() const;
    /** Sets the category; parsing and tree editing do, callers rarely need to. */
    void setCategory(contentCategory c);

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    VELMO_DECLARE_SHAREABLE_PRIVATE(ContentType)

private:
    // A header that reads the shared record @p dd (ContentTypePrivate::sharing()).
    explicit ContentType(ContentTypePrivate *dd);
};

class ContentDispositionPrivate;

/**
 * "Content-Disposition" (RFC 2183): "inline" or "attachment" (ignoring case) and parameters.
 * Parsing replaces everything. Any other disposition type, an extension token such as
 * "form-data", is an attachment (RFC 2183 2.8) with its parameters, and is written back as read
 * (in lower case) until setDisposition(). A value that is no token empties the header; a defect
 * behind the type (a parameter list that does not read) keeps the type without parameters.
 */
class VELMO_EXPORT ContentDisposition : public Generics::Parametrized
{
    VELMO_HEADER_TYPE
public:
    ContentDisposition();
    ~ContentDisposition() override;

    /** The disposition type, then the parameters as Parametrized writes them; empty for DispNone. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Empties disposition and parameters. */
    void clear() override;
    /** True for DispNone, whatever the parameters. */
    bool isEmpty() const override;

    /** The disposition; DispNone makes the header empty, whatever its parameters. */
    contentDisposition disposition() const;
    /** Sets the disposition; an extension type that was read is no longer written. */
    void setDisposition(contentDisposition disp);
    /** The "filename" parameter (RFC 2183 2.3, RFC 2231 for non-ASCII names). */
    QString filename() const;
    /** Sets the "filename" parameter; it is written as Parametrized writes values. */
    void setFilename(const QString &filename);

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(ContentDisposition)
};

class DatePrivate;

/**
 * "Date" (RFC 5322 3.6.1), read as HeaderParsing::parseDateTime() reads a date-time, with
 * HeaderParsing::parseQDateTime() as the fallback. A value that neither reads empties the header.
 */
class VELMO_EXPORT Date : public Generics::Structured
{
    VELMO_HEADER_TYPE
public:
    Date();
    ~Date() override;

    /**
     * The date-time of RFC 5322 3.3 in the stored date's own offset from UTC, such as
     * "Sat, 01 Jul 2000 10:52:37 +0200"; empty for an empty header.
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    void clear() override;
    /** True when there is no valid date. */
    bool isEmpty() const override;

    /** The date with its offset from UTC; invalid when none could be read. */
    QDateTime dateTime() const;
    /** Stores @p dt; an invalid one empties the header. */
    void setDateTime(const QDateTime &dt);
    /** Days from the stored date (its own calendar day) to today: positive for the past, 0 when empty. */
    int ageInDays() const;

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(Date)
};

class LinesPrivate;

/**
 * "Lines" (RFC 1036 2.2.12): the line count of a news article body, 1*DIGIT after any CFWS;
 * text behind the digits is ignored, and a count beyond INT_MAX reads as INT_MAX. A value that
 * does not begin with a digit empties the header.
 */
class VELMO_EXPORT Lines : public Generics::Structured
{
    VELMO_HEADER_TYPE
public:
    Lines();
    ~Lines() override;

    QByteArray as7BitString(bool withHeaderType = true) const override;
    QString asUnicodeString() const override;
    void clear() override;
    /** True when there is no count (numberOfLines() is -1). */
    bool isEmpty() const override;

    /** The count; -1 when the header is empty. */
    int numberOfLines() const;
    /** Sets the count; -1 empties the header. */
    void setNumberOfLines(int lines);

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(Lines)
};

class NewsgroupsPrivate;

/**
 * "Newsgroups" (RFC 5536 3.1.4): the groups an article is posted to. Every value reads: the
 * names, in UTF-8, are the runs between commas and white space (VT and FF included), comments
 * skipped; two commas in a row give an empty name. Parsing replaces the list.
 */
class VELMO_EXPORT Newsgroups : public Generics::Structured
{
    VELMO_HEADER_TYPE
public:
    Newsgroups();
    ~Newsgroups() override;

    /**
     * The names separated by commas (and a blank, where the list is longer than a line of 998
     * bytes holds, so that it can be folded), line breaks in set names written as blanks.
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /**
     * Reads @p s in UTF-8, whatever @p charset says (RFC 5536 3.1.4), keeping the names that
     * setGroups() keeps; false when it left one out.
     */
    bool fromUnicodeString(const QString &s, const QByteArray &charset) override;
    /** The wire form read as UTF-8. */
    QString asUnicodeString() const override;
    void clear() override;
    bool isEmpty() const override;

    /** The newsgroup names in order, in UTF-8. */
    QVector<QByteArray> groups() const;
    /**
     * Replaces the names with @p groups, taken as they are, but for those a 7-bit head cannot
     * hold, which are left out with a warning: names beyond printable ASCII (RFC 5536 3.1.4
     * allows them only in a UTF-8 head) and names longer than a line of 998 bytes holds.
     */
    void setGroups(const QVector<QByteArray> &groups);
    /** True when the article goes to more than one group. */
    bool isCrossposted() const;

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(Newsgroups)
};

/**
 * "Followup-To" (RFC 5536 3.2.6): the groups that followups go to. The keyword "poster" reads as a
 * group of that name.
 */
class VELMO_EXPORT FollowUpTo : public Newsgroups
{
    VELMO_HEADER_TYPE
public:
    FollowUpTo();
    ~FollowUpTo() override;
};

class ControlPrivate;

/**
 * "Control" (RFC 5537 5): a control command and its arguments. The command is the first word
 * after any CFWS; the arguments are the rest, kept as written. A value without a word empties
 * the header.
 */
class VELMO_EXPORT Control : public Generics::Structured
{
    VELMO_HEADER_TYPE
public:
    Control();
    ~Control() override;

    /** The command, then a blank and the arguments when there are any; line breaks as blanks. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    void clear() override;
    /** True when there is no command. */
    bool isEmpty() const override;

    /** The command as written, such as "cancel". */
    QByteArray controlType() const;
    /** The command's arguments as written, such as the identifier of the article to cancel. */
    QByteArray parameter() const;
    /** True when the command is "cancel" (ignoring case). */
    bool isCancel() const;
    /**
     * Makes this a "cancel" of the article @p msgid, written as given ("<id@example.org>"). An
     * identifier beyond printable ASCII, or longer than a line of 998 bytes holds, is refused
     * with a warning and nothing changes.
     */
    void setCancel(const QByteArray &msgid);

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(Control)
};

class MailCopiesToPrivate;

/**
 * "Mail-Copies-To", the news readers' convention: where a reply by mail to a news article should
 * go, an address list, or "poster" (also "always") or "nobody" (also "never"). A keyword counts
 * only as the whole value, ignoring case but with no blank or comment around it; anything else
 * is read as an address list, and a list that does not read empties the header.
 */
class VELMO_EXPORT MailCopiesTo : public Generics::AddressList
{
    VELMO_HEADER_TYPE
public:
    MailCopiesTo();
    ~MailCopiesTo() override;

    /**
     * The addresses, else "poster" or "nobody". Unlike most headers, an empty one with
     * @p withHeaderType still gives "Mail-Copies-To: ".
     */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** The addresses for display, else "poster" or "nobody". */
    QString asUnicodeString() const override;
    /** Empties the addresses and both flags. */
    void clear() override;
    /** True when there are neither addresses nor a keyword. */
    bool isEmpty() const override;

    /** True for "poster" or an address list: copies of replies are wanted. */
    bool alwaysCopy() const;
    /** Makes the value "poster", removing any addresses. */
    void setAlwaysCopy();
    /** True for "nobody": no copies are wanted. Addresses added afterwards leave it set. */
    bool neverCopy() const;
    /** Makes the value "nobody", removing any addresses. */
    void setNeverCopy();

protected:
    bool parse(const char *&scursor, const char *const send, bool isCRLF = false) override;
    Q_DECLARE_PRIVATE(MailCopiesTo)
};

/**
 * A new, empty header of the class whose staticType() is @p type (ignoring ASCII case; a NUL ends
 * the name), or null for any other name; owned by the caller.
 */
VELMO_EXPORT Base *createHeader(const QByteArray &type);

} // namespace Headers
} // namespace Velmo
