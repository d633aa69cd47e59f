// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file newsarticle.h A news article: a message with the news headers (RFC 5536). */

#include <velmo/message.h>

namespace Velmo {

/** A message with the news headers; assemble() also makes sure a "Lines" header exists. */
class VELMO_EXPORT NewsArticle : public Message
{
public:
    /** A shared article. */
    typedef QSharedPointer<NewsArticle> Ptr;

    /** An empty top-level article. */
    NewsArticle();
    /** Deletes the headers and the whole tree below. */
    ~NewsArticle() override;

    /**
     * Message::assembleHeaders() after making sure a "Lines" header exists; its value is the
     * caller's to set (Headers::Lines::setNumberOfLines()), and while it is empty it is left out.
     */
    QByteArray assembleHeaders() override;

    /**
     * @name News headers
     * As the message headers of Message: the first header of its class, owned by the article.
     *
     * @warning These accessors create by default: when the article has no such header and
     * @p create is true, a new empty one is appended and returned (left out of an assembled
     * head while empty, but seen by headers() and hasHeader()). Pass false to look without
     * creating; the result is then null when the header is missing.
     */
    ///@{
    /** The Control (RFC 5536 3.2.3). Creates an empty one when missing and @p create is set. */
    Headers::Control *control(bool create = true);
    /** The Supersedes (RFC 5536 3.2.12). Creates an empty one when missing and @p create is set. */
    Headers::Supersedes *supersedes(bool create = true);
    /** The Mail-Copies-To. Creates an empty one when missing and @p create is set. */
    Headers::MailCopiesTo *mailCopiesTo(bool create = true);
    /** The Newsgroups (RFC 5536 3.1.4). Creates an empty one when missing and @p create is set. */
    Headers::Newsgroups *newsgroups(bool create = true);
    /** The Followup-To (RFC 5536 3.2.6). Creates an empty one when missing and @p create is set. */
    Headers::FollowUpTo *followUpTo(bool create = true);
    /** The Lines (RFC 1036 2.2.12). Creates an empty one when missing and @p create is set. */
    Headers::Lines *lines(bool create = true);
    ///@}
};

} // namespace Velmo
