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
 */
class VELMO_EXPORT Message : public Content
{
public:
    typedef QSharedPointer<Message> Ptr;

    Message();
    ~Message() override;

    QByteArray assembleHeaders() override;

    /**
     * @name Message headers
     * Each returns the first header of its class, or when there is none, a new empty one
     * appended to the message if @p create is set, else null.
     */
    ///@{
    Headers::MessageID *messageID(bool create = true);
    Headers::Subject *subject(bool create = true);
    Headers::Date *date(bool create = true);
    Headers::From *from(bool create = true);
    Headers::Organization *organization(bool create = true);
    Headers::ReplyTo *replyTo(bool create = true);
    Headers::To *to(bool create = true);
    Headers::Cc *cc(bool create = true);
    Headers::Bcc *bcc(bool create = true);
    Headers::References *references(bool create = true);
    Headers::UserAgent *userAgent(bool create = true);
    Headers::InReplyTo *inReplyTo(bool create = true);
    Headers::Sender *sender(bool create = true);
    ///@}

    /**
     * The entity that holds the main body: the first part of every multipart except
     * "multipart/alternative", where the part of type @p type (or the first part) is taken.
     */
    Content *mainBodyPart(const QByteArray &type = QByteArray());

    /** "message/rfc822". */
    static QByteArray mimeType();

protected:
    /** For the library's own messages, whose record it keeps in the same allocation. */
    explicit Message(ContentData &dd);
};

} // namespace Velmo
