// SPDX-License-Identifier: LGPL-2.1-or-later

// An RFC 5322 message: the top-level entity with the message headers.

#include "content/content_p.h"
#include "content/headerblock_p.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <cstring>

namespace Velmo {

Message::Message()
    : Content(nullptr)
{ }

Message::Message(ContentData &dd)
    : Content(dd)
{ }

Message::~Message() = default;

QByteArray Message::mimeType() { return QByteArrayLiteral("message/rfc822"); }

namespace {

// Adds the header @p kind when @p headers hold none of its name, as a description, which costs
// no object until it is asked for; false when there is one.
bool addIfMissing(HeaderList &headers, AddedHeader kind)
{
    if (headers.indexOf(addedHeaderName(kind)) >= 0) {
        return false;
    }
    headers.add(kind);
    return true;
}

// True when the first MIME-Version of @p headers is a field that nobody read and that says "1.0"
// as it stands, which assembly then writes as it was received.
bool saysVersionOne(const HeaderList &headers)
{
    const int at = headers.indexOf(Headers::MIMEVersion::staticType());
    const QByteArray *source = nullptr;
    int start = 0;
    FieldBounds field;
    static constexpr char versionOne[] = "1.0";
    constexpr int versionOneLength = sizeof(versionOne) - 1;
    return at >= 0 && headers.unreadField(at, source, start) && readFieldBounds(*source, start, field)
        && !field.continued && field.end - field.valueStart == versionOneLength
        && std::memcmp(source->constData() + field.valueStart, versionOne, versionOneLength) == 0;
}

} // namespace

QByteArray Message::assembleHeaders()
{
    // RFC 5322 3.6: "Date" and "From" are required (an empty one is still left out of the head);
    // RFC 2045 4: a MIME message says "MIME-Version: 1.0". A header of the name that is no object
    // of the class (a Generic a caller appended) gets one of the class behind it; a field that
    // was never read, or a header added before, becomes an object of its name's class, so it is
    // the header sought without being made.
    HeaderList &headers = d_ptr->headers;
    if (!addIfMissing(headers, AddedHeader::Date) && !headers.hasUnreadField(Headers::Date::staticType())) {
        header<Headers::Date>(true);
    }
    if (!addIfMissing(headers, AddedHeader::From) && !headers.hasUnreadField(Headers::From::staticType())) {
        header<Headers::From>(true);
    }
    if (!addIfMissing(headers, AddedHeader::MimeVersion) && !saysVersionOne(headers)) {
        header<Headers::MIMEVersion>(true)->from7BitString(QByteArrayLiteral("1.0"));
    }
    return Content::assembleHeaders();
}

namespace {

// The part whose Content-ID the "start" parameter of @p related names; null when it names none.
Content *partNamedByStart(Content *related, const QVector<Content *> &parts)
{
    QByteArray start = related->contentType(true)->parameter(QStringLiteral("start")).toLatin1().trimmed();
    if (start.startsWith('<') && start.endsWith('>')) {
        start = start.mid(1, start.size() - 2);
    }
    if (start.isEmpty()) {
        return nullptr;
    }
    for (Content *part : parts) {
        const Headers::ContentID *id = part->contentID(false);
        if (id && id->identifier() == start) {
            return part;
        }
    }
    return nullptr;
}

// The first part of the root's type, which the "type" parameter of @p related names (RFC 2387
// 3.1), when the first part is not of that type: writers of MHTML put the page behind the images
// it shows without saying "start". Null when the first part is of that type or none is.
Content *partOfRootType(Content *related, const QVector<Content *> &parts)
{
    const QByteArray type = related->contentType(true)->parameter(QStringLiteral("type")).toLatin1().trimmed();
    if (type.isEmpty() || parts.first()->contentType(true)->isMimeType(type.constData())) {
        return nullptr;
    }
    for (Content *part : parts) {
        if (part->contentType(true)->isMimeType(type.constData())) {
            return part;
        }
    }
    return nullptr;
}

// The root of a "multipart/related" entity (RFC 2387 3.2): the part its "start" parameter names,
// else the first part, unless that is not of the root's type and a later part is; null without
// parts.
Content *relatedRoot(Content *related)
{
    const QVector<Content *> parts = related->contents();
    if (parts.isEmpty()) {
        return nullptr;
    }
    if (Content *root = partNamedByStart(related, parts)) {
        return root;
    }
    Content *root = partOfRootType(related, parts);
    return root ? root : parts.first();
}

bool isRelated(Content *c)
{
    Headers::ContentType *ct = c->contentType(true);
    return ct->isMultipart() && ct->subType() == "related";
}

// The part of a "multipart/alternative" that holds @p type: an alternative of that type, or one
// that is "multipart/related" around a root of that type, as HTML with inline images is sent.
Content *alternativeOfType(const QVector<Content *> &alternatives, const QByteArray &type)
{
    for (Content *part : alternatives) {
        if (part->contentType(true)->mimeType() == type) {
            return part;
        }
        Content *root = isRelated(part) ? relatedRoot(part) : nullptr;
        if (root && root->contentType(true)->mimeType() == type) {
            return root;
        }
    }
    return nullptr;
}

} // namespace

Content *Message::mainBodyPart(const QByteArray &type)
{
    Content *c = this;
    while (c) {
        Headers::ContentType *ct = c->contentType(true);
        if (!ct->isMultipart()) {
            return (type.isEmpty() || ct->mimeType() == type) ? c : nullptr;
        }
        const QVector<Content *> parts = c->contents();
        if (parts.isEmpty()) {
            return nullptr;
        }
        if (ct->subType() == "alternative") {
            return type.isEmpty() ? parts.first() : alternativeOfType(parts, type);
        }
        // The main body of a "multipart/related" is its root, of any other its first part.
        c = isRelated(c) ? relatedRoot(c) : parts.first();
    }
    return nullptr;
}

Headers::MessageID *Message::messageID(bool create) { return header<Headers::MessageID>(create); }

Headers::Subject *Message::subject(bool create) { return header<Headers::Subject>(create); }

Headers::Date *Message::date(bool create) { return header<Headers::Date>(create); }

Headers::From *Message::from(bool create) { return header<Headers::From>(create); }

Headers::Organization *Message::organization(bool create) { return header<Headers::Organization>(create); }

Headers::ReplyTo *Message::replyTo(bool create) { return header<Headers::ReplyTo>(create); }

Headers::To *Message::to(bool create) { return header<Headers::To>(create); }

Headers::Cc *Message::cc(bool create) { return header<Headers::Cc>(create); }

Headers::Bcc *Message::bcc(bool create) { return header<Headers::Bcc>(create); }

Headers::References *Message::references(bool create) { return header<Headers::References>(create); }

Headers::UserAgent *Message::userAgent(bool create) { return header<Headers::UserAgent>(create); }

Headers::InReplyTo *Message::inReplyTo(bool create) { return header<Headers::InReplyTo>(create); }

Headers::Sender *Message::sender(bool create) { return header<Headers::Sender>(create); }

} // namespace Velmo
