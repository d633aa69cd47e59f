// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headerfactory_p.h"

#include "headers/asciicase_p.h"

#include <velmo/headers.h>

#include <algorithm>
#include <cstring>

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
    const char *name;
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

// Compares the @p len bytes at @p name with @p candidate as far as the longer of the two reaches,
// reading @p name only inside its length; a NUL ends a string, so the comparison stops where both
// strings have ended. Field names hold no NUL (RFC 5322 3.6.8), so this is whole-name equality.
bool matchesName(const char *name, size_t len, const char *candidate)
{
    const size_t candidateLen = std::strlen(candidate);
    const size_t span = std::max(len, candidateLen);
    for (size_t i = 0; i < span; ++i) {
        const char a = i < len ? name[i] : '\0';
        const char b = i < candidateLen ? candidate[i] : '\0';
        if (a == '\0' && b == '\0') {
            return true;
        }
        if (asciiLower(a) != asciiLower(b)) {
            return false;
        }
    }
    return true;
}

} // namespace

Base *createHeader(const char *name, size_t len)
{
    if (!name || len == 0) {
        return nullptr;
    }
    for (const HeaderClass &headerClass : headerClasses) {
        if (matchesName(name, len, headerClass.name)) {
            return headerClass.create();
        }
    }
    return nullptr;
}

Base *createHeader(const QByteArray &type) { return createHeader(type.constData(), static_cast<size_t>(type.size())); }

} // namespace Headers
} // namespace Velmo
