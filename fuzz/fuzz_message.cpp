// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole messages: parse, walk, decode every leaf, classify, assemble, encode, stream, and parse
// the output again; assemble with every header object made first and compare; then remove every
// attachment and write what is left. Nothing may crash, leak or read out of bounds, whatever the
// bytes.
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

// Assembly writes a field that nobody read as it was received only where the field's object
// would write the same bytes, so a tree whose every header object was made first assembles to
// the same heads.
void assemblyMatchesObjects(const QByteArray &raw)
{
    Message unread;
    unread.setContent(raw);
    unread.parse();
    Message objects;
    objects.setContent(raw);
    objects.parse();
    QVector<Content *> pending {&objects};
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        (void)c->headers();
        pending += c->contents();
    }
    unread.assemble();
    objects.assemble();
    QVector<QPair<Content *, Content *>> pairs {qMakePair<Content *, Content *>(&unread, &objects)};
    while (!pairs.isEmpty()) {
        const QPair<Content *, Content *> pair = pairs.takeLast();
        QByteArray head = pair.first->head();
        // The container made for a uuencoded or yEnc body draws a fresh boundary in each tree.
        const Headers::ContentType *mine = pair.first->contentType(false);
        const Headers::ContentType *theirs = pair.second->contentType(false);
        if (mine && theirs && mine->isMultipart() && !mine->boundary().isEmpty()) {
            head.replace(mine->boundary(), theirs->boundary());
        }
        require(head == pair.second->head());
        const QVector<Content *> left = pair.first->contents();
        const QVector<Content *> right = pair.second->contents();
        require(left.size() == right.size());
        for (int i = 0; i < left.size(); ++i) {
            pairs.append(qMakePair(left.at(i), right.at(i)));
        }
    }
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

    assemblyMatchesObjects(raw);

    for (Content *attachment : message.attachments()) {
        attachment->parent()->removeContent(attachment, true);
    }
    walk(&message);
    message.assemble();
    (void)message.encodedContent(false);
    return 0;
}
