// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole messages: parse, walk, decode every leaf, classify, assemble, encode, stream, and parse
// the output again; then remove every attachment and write what is left. Nothing may crash, leak
// or read out of bounds, whatever the bytes.
#include <velmo/velmo.h>

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Velmo;

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void walk(Content *c)
{
    const QVector<Content *> children = c->contents();
    if (children.isEmpty()) {
        (void)c->decodedContent();
        (void)c->decodedText();
        (void)c->decodedText(true, true);
        (void)isAttachment(c);
        (void)isCryptoPart(c);
        return;
    }
    for (Content *child : children) {
        // Every entity knows its place: the look-up costs the depth, not the number of parts.
        const ContentIndex index = c->indexForContent(child);
        require(c->content(index) == child);
        walk(child);
    }
}

void parseAgain(const QByteArray &wire)
{
    Message again;
    again.setContent(CRLFtoLF(wire));
    again.parse();
    walk(&again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), int(size));

    Message frozen;
    frozen.setFrozen(true);
    frozen.setContent(raw);
    frozen.parse();
    (void)frozen.encodedContent(false);

    Message message;
    message.setContent(raw);
    message.parse();
    walk(&message);
    (void)message.attachments();
    (void)hasAttachment(&message);
    (void)hasInvitation(&message);
    (void)isSigned(&message);
    (void)isEncrypted(&message);
    (void)message.mainBodyPart("text/plain");
    (void)message.subject()->asUnicodeString();
    (void)message.from()->asUnicodeString();
    message.assemble();
    const QByteArray wire = message.encodedContent(true);
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    require(message.writeTo(&streamed, true) && streamed.data() == wire);
    parseAgain(wire);

    for (Content *attachment : message.attachments()) {
        attachment->parent()->removeContent(attachment, true);
    }
    walk(&message);
    message.assemble();
    (void)message.encodedContent(false);
    return 0;
}
