// SPDX-License-Identifier: LGPL-2.1-or-later

// A "message/rfc822" body (RFC 2046 5.2.1) is a complete message of its own, parsed as one.
// RFC 2046 5.2.1 allows no transfer encoding but 7bit, 8bit and binary here; mailers still send
// attached messages in base64 or quoted-printable, so the encoding is undone first (the decoded
// message has its canonical CR LF line ends, which become LF as inside the library everywhere)
// and the entity holds its message decoded, to be encoded again on output.

#include "content/content_p.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

namespace Velmo {

namespace {

// Each transfer-encoded message is decoded into bytes of its own, which a quoted-printable
// message nested in another costs once more per level. Below this many such levels an encoded
// message stays the undecoded body of a leaf, so hostile nesting cannot multiply the memory.
constexpr int maxEncodedLevels = 8;

// Whether @p cte names base64 or quoted-printable, in which state the body is held.
bool namesEncoding(const Headers::ContentTransferEncoding *cte, bool decoded)
{
    return cte && cte->isDecoded() == decoded
        && (cte->encoding() == Headers::EncBase64 || cte->encoding() == Headers::EncQuotedPrintable);
}

} // namespace

int ContentData::encodedMessageLevels() const
{
    int levels = 0;
    for (Content *up = parent; up && levels < maxEncodedLevels;) {
        const ContentData *const d = up->d_ptr;
        // An encoded message is held decoded once parsed.
        if (d->encapsulated() && namesEncoding(up->contentTransferEncoding(false), true)) {
            ++levels;
        }
        up = d->parent;
    }
    return levels;
}

void ContentData::parseEncapsulatedMessage(Content *q)
{
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(false);
    const bool encoded = namesEncoding(cte, false);
    if (encoded && encodedMessageLevels() >= maxEncodedLevels) {
        return;
    }
    // One allocation for the message and its record; it is shared only when handed out.
    Message *const message = new Embedded<Message>(nullptr);
    ContentData *const md = message->d_ptr;
    // The body moves into the message before it is parsed, so that a deeply nested message is
    // held once, not once per level.
    const QByteArray raw = encoded ? CRLFtoLF(transferDecoded(body, cte->encoding())) : body;
    md->takeContent(ownerOf(raw), raw.constData(), raw.size(), true);
    body.clear();
    if (encoded) {
        cte->setDecoded(true);
    }
    md->setFlag(Frozen, testFlag(Frozen));
    // Linked before its parse, so that the nesting bounds count the levels above it.
    optional.setMessage(message);
    md->setParentLink(q);
    message->parse();
}

} // namespace Velmo
