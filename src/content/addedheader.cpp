// SPDX-License-Identifier: LGPL-2.1-or-later

// The headers the library adds, their prototypes and the objects made from them.

#include "content/addedheader.h"

#include "headers/headers_p.h"

#include <velmo/message.h>

namespace Velmo {

namespace {

void setUp(Headers::ContentType &ct, AddedHeader kind)
{
    if (kind == AddedHeader::Message) {
        ct.setMimeType(Message::mimeType());
    } else {
        Headers::ContentTypePrivate::setPlainUsAscii(&ct);
    }
}

// The record of @p prototype with @p category, for the Content-Types made from it to share.
Headers::SharedContentTypePrivate sharedRecord(const Headers::ContentType &prototype, int category)
{
    Headers::SharedContentTypePrivate record(Headers::ContentTypePrivate::recordOf(prototype));
    record.category = Headers::contentCategory(category);
    return record;
}

// One of each, made on first use; only const functions are called on them, from any thread.
struct Prototypes
{
    Prototypes()
    {
        setUp(plainText, AddedHeader::PlainText);
        setUp(message, AddedHeader::Message);
        mimeVersion.from7BitString(QByteArrayLiteral("1.0"));
        for (int category = 0; category < categories; ++category) {
            sharedPlainText[category] = sharedRecord(plainText, category);
            sharedMessage[category] = sharedRecord(message, category);
        }
    }
    Headers::ContentType plainText;
    Headers::ContentType message;
    Headers::Date date;
    Headers::From from;
    Headers::MIMEVersion mimeVersion;
    // What the Content-Types made from the two prototypes read until they are changed, one
    // record for each category.
    static constexpr int categories = 4;
    Headers::SharedContentTypePrivate sharedPlainText[categories];
    Headers::SharedContentTypePrivate sharedMessage[categories];
};

const Prototypes &prototypes()
{
    static const Prototypes made;
    return made;
}

} // namespace

const char *addedHeaderName(AddedHeader kind)
{
    switch (kind) {
    case AddedHeader::PlainText:
    case AddedHeader::Message:
        return Headers::ContentType::staticType();
    case AddedHeader::Date:
        return Headers::Date::staticType();
    case AddedHeader::From:
        return Headers::From::staticType();
    case AddedHeader::MimeVersion:
        break;
    }
    return Headers::MIMEVersion::staticType();
}

const Headers::Base &addedHeaderPrototype(AddedHeader kind)
{
    const Prototypes &made = prototypes();
    switch (kind) {
    case AddedHeader::PlainText:
        return made.plainText;
    case AddedHeader::Message:
        return made.message;
    case AddedHeader::Date:
        return made.date;
    case AddedHeader::From:
        return made.from;
    case AddedHeader::MimeVersion:
        break;
    }
    return made.mimeVersion;
}

Headers::Base *makeAddedHeader(AddedHeader kind, Headers::contentCategory category)
{
    switch (kind) {
    case AddedHeader::PlainText:
        return Headers::ContentTypePrivate::sharing(prototypes().sharedPlainText[category & 3]);
    case AddedHeader::Message:
        return Headers::ContentTypePrivate::sharing(prototypes().sharedMessage[category & 3]);
    case AddedHeader::Date:
        return new Headers::Date;
    case AddedHeader::From:
        return new Headers::From;
    case AddedHeader::MimeVersion:
        break;
    }
    auto *version = new Headers::MIMEVersion;
    version->from7BitString(QByteArrayLiteral("1.0"));
    return version;
}

} // namespace Velmo
