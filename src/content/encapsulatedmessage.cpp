// SPDX-License-Identifier: LGPL-2.1-or-later

// A "message/rfc822" body (RFC 2046 5.2.1) is a complete message of its own, parsed as one.

#include "content/content_p.h"

#include <velmo/headerparsing.h>
#include <velmo/message.h>

namespace Velmo {

void ContentData::parseEncapsulatedMessage(Content *q)
{
    QSharedPointer<Message> message(new Message);
    ContentData *const md = message->d_ptr;
    // The body moves into the message before it is parsed, so that a deeply nested message is
    // held once, not once per level.
    const QByteArray raw = body;
    md->takeContent(ownerOf(raw), raw.constData(), raw.size());
    body.clear();
    md->frozen = frozen;
    // The parent link is set after the parse; until then the nesting bound counts through this.
    md->encapsulatingParent = q;
    bodyAsMessage = message;
    message->parse();
    md->parent = q;
    md->encapsulatingParent = nullptr;
}

} // namespace Velmo
