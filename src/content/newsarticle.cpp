// SPDX-License-Identifier: LGPL-2.1-or-later

// A news article (RFC 5536): a message with the news headers.

#include <velmo/headers.h>
#include <velmo/newsarticle.h>

namespace Velmo {

NewsArticle::NewsArticle() = default;

NewsArticle::~NewsArticle() = default;

QByteArray NewsArticle::assembleHeaders()
{
    // RFC 1036 2.2.12 "Lines"; its value is the caller's to set, so an empty one stays out.
    header<Headers::Lines>(true);
    return Message::assembleHeaders();
}

Headers::Control *NewsArticle::control(bool create) { return header<Headers::Control>(create); }

Headers::Supersedes *NewsArticle::supersedes(bool create) { return header<Headers::Supersedes>(create); }

Headers::MailCopiesTo *NewsArticle::mailCopiesTo(bool create) { return header<Headers::MailCopiesTo>(create); }

Headers::Newsgroups *NewsArticle::newsgroups(bool create) { return header<Headers::Newsgroups>(create); }

Headers::FollowUpTo *NewsArticle::followUpTo(bool create) { return header<Headers::FollowUpTo>(create); }

Headers::Lines *NewsArticle::lines(bool create) { return header<Headers::Lines>(create); }

} // namespace Velmo
