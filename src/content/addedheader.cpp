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

// One of each, made on first use; only const functions are called on them, from any thread.
struct Prototypes
{
    Prototypes()
    {
        setUp(plainText, AddedHeader::PlainText);
        setUp(message, AddedHeader::Message);
        mimeVersion.from7BitString(QByteArrayLiteral("1.0"));
    }
    Headers::ContentType plainText;
    Headers::ContentType message;
    Headers::Date date;
    Headers::From from;
    Headers::MIMEVersion mimeVersion;
};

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
    static const Prototypes prototypes;
    switch (kind) {
    case AddedHeader::PlainText:
        return prototypes.plainText;
    case AddedHeader::Message:
        return prototypes.message;
    case AddedHeader::Date:
        return prototypes.date;
    case AddedHeader::From:
        return prototypes.from;
    case AddedHeader::MimeVersion:
        break;
    }
    return prototypes.mimeVersion;
}

Headers::Base *makeAddedHeader(AddedHeader kind, Headers::contentCategory category)
{
    switch (kind) {
    case AddedHeader::PlainText:
    case AddedHeader::Message: {
        auto *ct = new Headers::ContentType;
        setUp(*ct, kind);
        ct->setCategory(category);
        return ct;
    }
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
