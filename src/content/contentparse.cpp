// SPDX-License-Identifier: LGPL-2.1-or-later

// The MIME structure of an entity (RFC 2045, RFC 2046): its type decides whether the body is
// split into parts, taken as an encapsulated message or searched for non-MIME files.

#include "content/content_p.h"
#include "headers/asciicase_p.h"
#include "headers/headers_p.h"
#include "parsers/multipartparser.h"

#include <velmo/content.h>
#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/message.h>

namespace Velmo {

namespace {

// uuencoded and yEnc files are searched for in text as it came, not in a body whose transfer
// encoding is still to be undone: a part declared x-uuencode is one file, decoded as such.
bool holdsPlainText(Content *q)
{
    const Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(false);
    if (!cte) {
        return true;
    }
    switch (cte->encoding()) {
    case Headers::EncQuotedPrintable:
    case Headers::EncBase64:
    case Headers::EncUUEncode:
        return false;
    default:
        return true;
    }
}

} // namespace

void Content::parse()
{
    ContentData *const d = d_ptr;
    d->headers.read(d->head);
    if (d->testFlag(ContentData::Frozen) && (d->extras() || !d->body.isEmpty())) {
        d->extra().savedBody = d->body;
    }
    d->deleteChildren();
    d->dropMessage();

    Headers::ContentType *given = contentType(false);
    if (!given || given->isEmpty()) {
        d->setDefaultType(given);
    }
    // The list is kept at its size: most entities never get another header.
    d->headers.squeeze();

    const Headers::ContentType *ct = ContentData::readType(this);
    if (ct->isText()) {
        if (holdsPlainText(this) && !d->recogniseUuencode(this)) {
            d->recogniseYenc(this);
        }
        return;
    }
    // Below the bound a container keeps its body as a leaf does, so its wire form is unchanged.
    if (d->depth() >= ContentData::maxNestingDepth) {
        return;
    }
    if (ct->isMultipart()) {
        if (!d->splitMultipart(this)) {
            // RFC 2046 5.1.7 treats an unrecognised multipart as "multipart/mixed"; without a
            // boundary or delimiter there are no parts, so the body is shown as text.
            given->setMimeType("text/plain");
            given->setCharset("US-ASCII");
        }
    } else if (bodyIsMessage()) {
        d->parseEncapsulatedMessage(this);
    }
}

// RFC 2045 5.2: without a Content-Type an entity is plain US-ASCII text; RFC 2046 5.1.5: a part of
// a "multipart/digest" is a message.
void ContentData::setDefaultType(Headers::ContentType *empty)
{
    const Headers::ContentType *container = parent ? readType(parent) : nullptr;
    const AddedHeader kind = container && container->isMultipart() && container->isSubtype("digest")
        ? AddedHeader::Message
        : AddedHeader::PlainText;
    if (!empty) {
        headers.add(kind);
    } else if (kind == AddedHeader::Message) {
        empty->setMimeType(Message::mimeType());
    } else {
        Headers::ContentTypePrivate::setPlainUsAscii(empty);
    }
}

const Headers::ContentType *ContentData::readType(Content *q)
{
    const Headers::ContentType *added = q->d_ptr->headers.addedContentType();
    return added ? added : q->contentType(false);
}

void ContentData::setCategory(Content *q, Headers::contentCategory category)
{
    if (!q->d_ptr->headers.setAddedCategory(category)) {
        q->contentType(true)->setCategory(category);
    }
}

int ContentData::depth() const
{
    int levels = 0;
    for (const ContentData *d = this; levels < maxNestingDepth; ++levels) {
        const Content *up = d->parent;
        if (!up) {
            break;
        }
        d = up->d_ptr;
    }
    return levels;
}

bool ContentData::splitMultipart(Content *q)
{
    Headers::ContentType *ct = q->contentType(true);
    const QByteArray boundary = ct->boundary();
    if (boundary.isEmpty()) {
        return false;
    }
    Parser::MultipartParser parser(body, boundary);
    if (!parser.parse()) {
        return false;
    }
    ContentExtras &x = extra();
    x.preamble = parser.preamble();
    x.epilogue = parser.epilogue();
    setFlag(EmptyPreamble, parser.hasPreamble() && x.preamble.isEmpty());
    const Headers::contentCategory category
        = ct->isSubtype("alternative") ? Headers::CatAlternativeChild : Headers::CatMultipartChild;
    // The children view the bytes that this body views, or this body itself.
    const QByteArray source = body;
    const QByteArray owner = ownerOf(source);
    body.clear();

    const QVector<Parser::MultipartParser::Range> parts = parser.partRanges();
    x.children.reserve(parts.size());
    for (const Parser::MultipartParser::Range &part : parts) {
        Content *child = new Embedded<Content>(q);
        ContentData *const cd = child->d_ptr;
        cd->takeContent(owner, source.constData() + part.begin, part.length, false);
        cd->setFlag(Frozen, testFlag(Frozen));
        child->parse();
        // Set after the child's own parse, so a nested multipart is marked as a child too.
        setCategory(child, category);
        x.children.append(child);
    }
    return true;
}

bool Content::bodyIsMessage() const
{
    // Looked up without creating the header, so this stays a const query.
    const Headers::ContentType *ct = ContentData::readType(const_cast<Content *>(this));
    if (!ct) {
        return false;
    }
    static constexpr char rfc822[] = "message/rfc822";
    const QByteArray type = ct->mimeType();
    return Headers::asciiEqualsIgnoreCase(type.constData(), size_t(type.size()), rfc822, sizeof(rfc822) - 1);
}

QSharedPointer<Message> Content::bodyAsMessage() const
{
    // Most entities hold no message; the Content-Type is looked up only for those that do.
    return d_ptr->encapsulated() && bodyIsMessage() ? d_ptr->optional.sharedMessage() : QSharedPointer<Message>();
}

} // namespace Velmo
