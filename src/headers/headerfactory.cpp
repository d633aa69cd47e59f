// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headerfactory_p.h"

#include "headers/asciicase_p.h"

#include <velmo/headers.h>

#include <cstring>

namespace Velmo {
namespace Headers {

namespace {

template<typename T>
Base *make()
{
    return new T;
}

// The class of each entry of headerNames, in its order.
constexpr Base *(*const constructors[])() = {make<Bcc>, make<Cc>, make<ContentDescription>, make<ContentDisposition>,
    make<ContentID>, make<ContentLocation>, make<ContentTransferEncoding>, make<ContentType>, make<Control>, make<Date>,
    make<FollowUpTo>, make<From>, make<InReplyTo>, make<Keywords>, make<Lines>, make<MailCopiesTo>, make<MessageID>,
    make<MIMEVersion>, make<Newsgroups>, make<Organization>, make<References>, make<ReplyTo>, make<ReturnPath>,
    make<Sender>, make<Subject>, make<Supersedes>, make<To>, make<UserAgent>};
static_assert(sizeof constructors / sizeof *constructors == headerNameCount, "a class for every name");

constexpr std::size_t nameLength(const HeaderName &name)
{
    std::size_t n = 0;
    while (name.text[n] != '\0') {
        ++n;
    }
    return n;
}

constexpr std::size_t longestName()
{
    std::size_t longest = 0;
    for (const HeaderName &name : headerNames) {
        longest = nameLength(name) > longest ? nameLength(name) : longest;
    }
    return longest;
}

constexpr std::size_t kLongestName = longestName();

// The entries of headerNames ordered by the length of their names, and where those of each length
// begin: a name is compared only with the few of its own length (at most six), and each of those
// comparisons ends at the first byte that differs.
struct NamesByLength
{
    unsigned char begin[kLongestName + 2];
    unsigned char entries[headerNameCount];
};

constexpr NamesByLength makeNamesByLength()
{
    NamesByLength index {};
    int n = 0;
    for (std::size_t length = 0; length <= kLongestName; ++length) {
        index.begin[length] = static_cast<unsigned char>(n);
        for (int entry = 0; entry < headerNameCount; ++entry) {
            if (nameLength(headerNames[entry]) == length) {
                index.entries[n++] = static_cast<unsigned char>(entry);
            }
        }
    }
    index.begin[kLongestName + 1] = static_cast<unsigned char>(n);
    return index;
}

constexpr NamesByLength kNamesByLength = makeNamesByLength();

} // namespace

int headerNameEntry(const char *name, size_t len)
{
    if (!name) {
        return -1;
    }
    // A NUL ends the name, so what stands behind one does not count (field names hold no NUL,
    // RFC 5322 3.6.8). Beyond the longest name nothing can match, so that is as far as to look.
    const size_t searched = len < kLongestName + 1 ? len : kLongestName + 1;
    if (const void *nul = std::memchr(name, '\0', searched)) {
        len = size_t(static_cast<const char *>(nul) - name);
    } else if (len > kLongestName) {
        return -1;
    }
    for (int i = kNamesByLength.begin[len]; i < kNamesByLength.begin[len + 1]; ++i) {
        const int entry = kNamesByLength.entries[i];
        if (asciiEqualsIgnoreCase(name, len, headerNames[entry].text, len)) {
            return entry;
        }
    }
    return -1;
}

Base *createHeader(const char *name, size_t len)
{
    const int entry = headerNameEntry(name, len);
    return entry < 0 ? nullptr : constructors[entry]();
}

Base *createHeader(const QByteArray &type) { return createHeader(type.constData(), static_cast<size_t>(type.size())); }

} // namespace Headers
} // namespace Velmo
