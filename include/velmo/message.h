// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file message.h An RFC 5322 message: a top-level entity with the message headers. */

#include <velmo/content.h>
#include <velmo/headers.h>

#include <QSharedPointer>

namespace Velmo {

/**
 * A message, handed in as raw bytes or built by the caller; also the type of an encapsulated
 * "message/rfc822" body. assemble() makes sure of "Date", "From" and "MIME-Version".
 *
 * @code
 * Velmo::Message message;
 * message.setContent(Velmo::CRLFtoLF(raw));
 * message.parse();
 * const QString subject = message.subject(false) ? message.subject(false)->asUnicodeString() : QString();
 * @endcode
 */
class VELMO_EXPORT Message : public Content
{
public:
    /** A shared message, as an encapsulated message is held (Content::bodyAsMessage()). */
    typedef QSharedPointer<Message> Ptr;

    /** An empty top-level message. */
    Message();
    /** Deletes the headers and the whole tree below. */
    ~Message() override;

    /**
     * Content::assembleHeaders() after making sure that "Date" and "From" exist (created empty
     * when missing: an empty one is still left out) and that "MIME-Version" says "1.0". The
     * message gains those header objects.
     */
    QByteArray assembleHeaders() override;

    /**
     * @name Message headers
     * Each returns the first header of its class (RFC 5322 3.6), owned by the message.
     *
     * @warning These accessors create by default. When the message has no such header and
     * @p create is true (the default), a new empty header is appended and returned, so that
     * `message.subject()->asUnicodeString()` of a message without Subject adds a Subject object
     * to headers(). An empty header is left out of an assembled head, so a read never adds a
     * field to the wire form, but headers(), hasHeader() and headerByType() see it, and it
     * counts as there for code that tells present from missing by the pointer. Pass false to
     * look without creating: the result is then null when the header is missing.
     */
    ///@{
    /** The Message-ID. Creates an empty one when missing and @p create is set. */
    Headers::MessageID *messageID(bool create = true);
    /** The Subject. Creates an empty one when missing and @p create is set. */
    Headers::Subject *subject(bool create = true);
    /** The Date. Creates an empty one (an invalid date) when missing and @p create is set. */
    Headers::Date *date(bool create = true);
    /** The From. Creates an empty one when missing and @p create is set. */
    Headers::From *from(bool create = true);
    /** The Organization (RFC 5536 3.2.9). Creates an empty one when missing and @p create is set. */
    Headers::Organization *organization(bool create = true);
    /** The Reply-To. Creates an empty one when missing and @p create is set. */
    Headers::ReplyTo *replyTo(bool create = true);
    /** The To. Creates an empty one when missing and @p create is set. */
    Headers::To *to(bool create = true);
    /** The Cc. Creates an empty one when missing and @p create is set. */
    Headers::Cc *cc(bool create = true);
    /** The Bcc. Creates an empty one when missing and @p create is set. */
    Headers::Bcc *bcc(bool create = true);
    /** The References. Creates an empty one when missing and @p create is set. */
    Headers::References *references(bool create = true);
    /** The User-Agent (RFC 5536 3.2.13). Creates an empty one when missing and @p create is set. */
    Headers::UserAgent *userAgent(bool create = true);
    /** The In-Reply-To. Creates an empty one when missing and @p create is set. */
    Headers::InReplyTo *inReplyTo(bool create = true);
    /** The Sender. Creates an empty one when missing and @p create is set. */
    Headers::Sender *sender(bool create = true);
    ///@}

    /**
     * The entity that holds the main body, owned by the tree. A single part is its own main
     * body part; a multipart gives that of its first part, a "multipart/related" that of its
     * root (RFC 2387: the part its "start" names, else the first; when the first part is not
     * of the type that its "type" parameter gives the root, as MHTML that lists the images
     * before the page may be, the first part of that type). A "multipart/alternative"
     * gives its first part when @p type is empty, else the alternative of type @p type (also
     * the root of a "multipart/related" alternative of that type). Null when @p type is given
     * and the body found is of another type, or when a multipart has no parts.
     */
    Content *mainBodyPart(const QByteArray &type = QByteArray());

    /** "message/rfc822". */
    static QByteArray mimeType();

protected:
    /** For the library's own messages, whose record it keeps in the same allocation. */
    explicit Message(ContentData &dd);
};

} // namespace Velmo
