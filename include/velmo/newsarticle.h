// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file newsarticle.h A news article: a message with the news headers (RFC 5536). */

#include <velmo/message.h>

namespace Velmo {

/** A message with the news headers; assemble() also makes sure a "Lines" header exists. */
class VELMO_EXPORT NewsArticle : public Message
{
public:
    typedef QSharedPointer<NewsArticle> Ptr;

    NewsArticle();
    ~NewsArticle() override;

    QByteArray assembleHeaders() override;

    /**
     * @name News headers
     * As the message headers of Message: the first header of its class, created when missing
     * and @p create is set.
     */
    ///@{
    Headers::Control *control(bool create = true);
    Headers::Supersedes *supersedes(bool create = true);
    Headers::MailCopiesTo *mailCopiesTo(bool create = true);
    Headers::Newsgroups *newsgroups(bool create = true);
    Headers::FollowUpTo *followUpTo(bool create = true);
    Headers::Lines *lines(bool create = true);
    ///@}
};

} // namespace Velmo
