// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headerfactory_p.h"

#include "headers/asciicase_p.h"

#include <velmo/headers.h>

#include <cstring>
#include <string>

namespace Velmo {
namespace Headers {

namespace {

template<typename T>
Base *make()
{
    return new T;
}

struct HeaderClass
{
    constexpr HeaderClass(const char *name, Base *(*create)())
        : name(name)
        , length(std::char_traits<char>::length(name))
        , create(create)
    { }
    const char *name;
    size_t length;
    Base *(*create)();
};

// Every name that has a class of its own. The first matching entry wins.
constexpr HeaderClass headerClasses[] = {
    {"Bcc", make<Bcc>},
    {"Cc", make<Cc>},
    {"Content-Description", make<ContentDescription>},
    {"Content-Disposition", make<ContentDisposition>},
    {"Content-ID", make<ContentID>},
    {"Content-Location", make<ContentLocation>},
    {"Content-Transfer-Encoding", make<ContentTransferEncoding>},
    {"Content-Type", make<ContentType>},
    {"Control", make<Control>},
    {"Date", make<Date>},
    {"Followup-To", make<FollowUpTo>},
    {"From", make<From>},
    {"In-Reply-To", make<InReplyTo>},
    {"Keywords", make<Keywords>},
    {"Lines", make<Lines>},
    {"Mail-Copies-To", make<MailCopiesTo>},
    {"Message-ID", make<MessageID>},
    {"MIME-Version", make<MIMEVersion>},
    {"Newsgroups", make<Newsgroups>},
    {"Organization", make<Organization>},
    {"References", make<References>},
    {"Reply-To", make<ReplyTo>},
    {"Return-Path", make<ReturnPath>},
    {"Sender", make<Sender>},
    {"Subject", make<Subject>},
    {"Supersedes", make<Supersedes>},
    {"To", make<To>},
    {"User-Agent", make<UserAgent>},
};

} // namespace

Base *createHeader(const char *name, size_t len)
{
    if (!name || len == 0) {
        return nullptr;
    }
    // A NUL ends the name, so what stands behind one does not count (field names hold no NUL,
    // RFC 5322 3.6.8).
    if (const void *nul = std::memchr(name, '\0', len)) {
        len = size_t(static_cast<const char *>(nul) - name);
    }
    for (const HeaderClass &headerClass : headerClasses) {
        if (asciiEqualsIgnoreCase(name, len, headerClass.name, headerClass.length)) {
            return headerClass.create();
        }
    }
    return nullptr;
}

Base *createHeader(const QByteArray &type) { return createHeader(type.constData(), static_cast<size_t>(type.size())); }

} // namespace Headers
} // namespace Velmo
