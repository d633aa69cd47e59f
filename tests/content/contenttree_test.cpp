// SPDX-License-Identifier: LGPL-2.1-or-later
// Walking, addressing and editing the entity tree. Run under the sanitizer build, these tests also
// show that every edit leaves each entity reachable from one place or deleted exactly once.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// A text part, a jpeg attachment and a multipart/alternative.
const QByteArray threeParts = "From: a@example.org\n"
                              "Subject: three\n"
                              "Content-Type: multipart/mixed; boundary=\"b\"\n"
                              "\n"
                              "--b\n"
                              "Content-Type: text/plain\n"
                              "\n"
                              "one\n"
                              "--b\n"
                              "Content-Type: image/jpeg\n"
                              "Content-Disposition: attachment; filename=\"p.jpg\"\n"
                              "\n"
                              "two\n"
                              "--b\n"
                              "Content-Type: multipart/alternative; boundary=\"c\"\n"
                              "\n"
                              "--c\n"
                              "Content-Type: text/plain\n"
                              "\n"
                              "plain\n"
                              "--c\n"
                              "Content-Type: text/html\n"
                              "\n"
                              "<p>html</p>\n"
                              "--c--\n"
                              "--b--\n";

// Returns a parentless part with just a media type and a body. The caller owns it until an edit
// puts it into a tree; from then on the tree deletes it, so no test frees such a part itself.
Content *leaf(const QByteArray &type, const QByteArray &body)
{
    auto *c = new Content;
    c->contentType()->setMimeType(type);
    c->setBody(body);
    return c;
}

} // namespace

// Each test parses or builds its own trees, so nothing passes from one test to the next. The raw
// Content pointers are borrowed from a tree; where an edit hands a part out, the test takes over
// deleting it.
class ContentTreeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parentAndTopLevel();
    void addContentTurnsSinglePartIntoContainer();
    void addContentAtFront();
    void addContentTwiceIsNoOp();
    void addContentRefusesCycles();
    void addContentKeepsEncapsulatedMessage_data();
    void addContentKeepsEncapsulatedMessage();
    void encapsulatedMessageKeptWhenMoreIsStored_data();
    void encapsulatedMessageKeptWhenMoreIsStored();
    void removeContentCollapses();
    void repeatedHeadersMoveWhole();
    void removeContentWithoutDestroying();
    void removeContentKeepsSubtreeOfLastChild();
    void removeContentOfNonChild();
    void removeEveryAttachment_data();
    void removeEveryAttachment();
    void collapseRetiresSurvivor();
    void editsThatCollapseKeepSurvivor_data();
    void editsThatCollapseKeepSurvivor();
    void childOrderAfterMixedEdits();
    void replaceContent();
    void replaceContentWithItself();
    void replaceContentWithDescendantOfReplaced();
    void setParent();
    void setParentMovesBetweenSiblings();
    void clearContents();
    void indexAndContent_data();
    void indexAndContent();
    void indexThroughEncapsulatedMessage();
    void indexForContentOutsideTree();
    void attachments();
};

void ContentTreeTest::parentAndTopLevel()
{
    auto m = parsed<Message>(threeParts);
    Content *alternative = m->contents().at(2);
    Content *html = alternative->contents().at(1);
    QCOMPARE(html->parent(), alternative);
    // The top level is not the direct parent here: the way up leads from html over the alternative
    // to the message.
    QCOMPARE(html->topLevel(), m.get());
    QVERIFY(!html->isTopLevel());
    QVERIFY(m->isTopLevel());
    // The root is its own top level, so topLevel() gives a usable entity for the root too.
    QCOMPARE(m->topLevel(), m.get());
}

// A single part has no child list to append to, so it first becomes multipart/mixed. Its MIME
// headers and body go down into a new first child, the message headers From and Subject stay, and
// the added part comes second.
void ContentTreeTest::addContentTurnsSinglePartIntoContainer()
{
    auto m = parsed<Message>("From: a@example.org\n"
                             "Subject: hi\n"
                             "Content-Type: text/plain; charset=utf-8\n"
                             "Content-Transfer-Encoding: quoted-printable\n"
                             "\n"
                             "caf=C3=A9\n");
    Content *added = leaf("image/png", "png");
    m->addContent(added);

    QVERIFY(m->contentType()->isMimeType("multipart/mixed"));
    QVERIFY(!m->contentType()->boundary().isEmpty());
    QCOMPARE(m->contentType()->category(), Headers::CatMultipart);
    // Quoted-printable described the body that moved down, so the container must not keep it and
    // goes back to 7bit.
    QCOMPARE(m->contentTransferEncoding()->encoding(), Headers::Enc7Bit);
    QVERIFY(m->body().isEmpty());
    QVERIFY(m->from(false));
    QVERIFY(m->subject(false));

    QCOMPARE(m->contents().size(), 2);
    Content *moved = m->contents().at(0);
    QCOMPARE(moved->parent(), m.get());
    QCOMPARE(moved->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(moved->contentType()->charset(), QByteArray("utf-8"));
    // The category follows the place in the tree: the same text/plain header that stood at the top
    // now belongs to a child of a multipart.
    QCOMPARE(moved->contentType()->category(), Headers::CatMultipartChild);
    QCOMPARE(moved->contentTransferEncoding()->encoding(), Headers::EncQuotedPrintable);
    // The body moves as it is stored, still encoded. Decoding it here would contradict the
    // quoted-printable header that moved with it.
    QCOMPARE(moved->body(), QByteArray("caf=C3=A9\n"));
    QVERIFY(!moved->hasHeader("From"));
    QVERIFY(!moved->hasHeader("Subject"));
    QCOMPARE(m->contents().at(1), added);
    QCOMPARE(added->parent(), m.get());

    // The boundary is fresh for every container.
    auto other = parsed<Message>("Subject: x\n\ntext\n");
    other->addContent(leaf("image/png", "png"));
    QVERIFY(other->contentType()->boundary() != m->contentType()->boundary());

    // And the result reads back as the same tree.
    m->assemble();
    auto reread = parsed<Message>(m->encodedContent());
    QCOMPARE(reread->contents().size(), 2);
    // This needs both moved headers: quoted-printable turns =C3=A9 into the bytes C3 A9, and utf-8
    // reads those as one é.
    QCOMPARE(reread->contents().at(0)->decodedText(), QStringLiteral("café"));
    QCOMPARE(reread->contents().at(1)->decodedContent(), QByteArray("png"));
}

void ContentTreeTest::addContentAtFront()
{
    auto m = parsed<Message>(threeParts);
    Content *first = leaf("text/plain", "first");
    m->addContent(first, true);
    // The message already is a container, so nothing moves down: three children become four, and
    // the others shift by one.
    QCOMPARE(m->contents().size(), 4);
    QCOMPARE(m->contents().at(0), first);
    QCOMPARE(first->parent(), m.get());
}

void ContentTreeTest::addContentTwiceIsNoOp()
{
    auto m = parsed<Message>(threeParts);
    Content *image = m->contents().at(1);
    // The image already is the second child. Neither the append nor the prepend may list it again
    // or move it to an end.
    m->addContent(image);
    m->addContent(image, true);
    QCOMPARE(m->contents().size(), 3);
    QCOMPARE(m->contents().at(1), image);

    Content fresh;
    Content *child = leaf("text/plain", "x");
    fresh.addContent(child);
    fresh.addContent(child);
    // fresh is no multipart, so the first call makes a child for its own blank content and adds x
    // after it: two. A third entry would mean that the repeated call listed x again.
    QCOMPARE(fresh.contents().size(), 2);
}

// An entity must not end up below itself: the subtree would be cut off from the message, and a
// walk up the parents would never end. The calls try the top, the direct parent and the entity
// itself.
void ContentTreeTest::addContentRefusesCycles()
{
    auto m = parsed<Message>(threeParts);
    Content *alternative = m->contents().at(2);
    Content *html = alternative->contents().at(1);
    html->addContent(m.get());
    html->addContent(alternative);
    html->addContent(html);
    // The refusal must come before html is prepared as a container, or the leaf would have gained
    // a child for its own body.
    QVERIFY(html->contents().isEmpty());
    QCOMPARE(alternative->contents().size(), 2);
    QCOMPARE(m->contents().size(), 3);
    QVERIFY(m->isTopLevel());

    // setParent() is the second way to move an entity and has to refuse the same cycle, leaving
    // the old links in both directions.
    alternative->setParent(html);
    QCOMPARE(alternative->parent(), m.get());
    QCOMPARE(html->parent(), alternative);
}

// An entity holds its message alone until bodyAsMessage() shares it; either way the message
// moves and stays with the entity that names it.
void ContentTreeTest::addContentKeepsEncapsulatedMessage_data()
{
    QTest::addColumn<bool>("sharedFirst");
    QTest::newRow("shared before") << true;
    QTest::newRow("shared after") << false;
}

// The message/rfc822 entity has to become the first child of a new multipart. The message it holds
// must move along as the same object, whether or not a shared pointer to it existed before the
// edit.
void ContentTreeTest::addContentKeepsEncapsulatedMessage()
{
    QFETCH(bool, sharedFirst);
    auto m = parsed<Message>("Subject: outer\n"
                             "Content-Type: message/rfc822\n"
                             "\n"
                             "Subject: inner\n"
                             "\n"
                             "inner body\n");
    QSharedPointer<Message> inner = sharedFirst ? m->bodyAsMessage() : QSharedPointer<Message>();
    // value(0) gives null for an empty list where at(0) would assert, so the next check can report
    // it. The address is kept to show later that the message was moved and not copied or parsed
    // again.
    Content *const held = m->contents().value(0);
    QVERIFY(held);
    Content *note = leaf("text/plain", "note");
    m->addContent(note);

    QVERIFY(m->contentType()->isMimeType("multipart/mixed"));
    QCOMPARE(m->contents().size(), 2);
    Content *first = m->contents().at(0);
    QVERIFY(first->bodyIsMessage());
    if (!sharedFirst) {
        // In this row the message is shared for the first time after the move, so bodyAsMessage()
        // meets an entity that was rearranged while it held the message alone.
        inner = first->bodyAsMessage();
    }
    QCOMPARE(inner.data(), held);
    QCOMPARE(first->bodyAsMessage(), inner);
    // contents() lists the encapsulated message as the single child of its entity, so a walk over
    // the tree also passes through it.
    QCOMPARE(first->contents(), QVector<Content *> {inner.data()});
    QCOMPARE(inner->parent(), first);
    // The path is first part, then the message inside it. Before the edit the same message was at
    // 1, as its entity was the root.
    QCOMPARE(m->content(ContentIndex(QStringLiteral("1.1"))), inner.data());
    QCOMPARE(inner->index().toString(), QStringLiteral("1.1"));
    // The top entity is a multipart now and holds no message of its own, so the old call on it
    // must give null.
    QVERIFY(!m->bodyAsMessage());
}

// An entity that holds a message keeps it when it comes to store what a container stores.
void ContentTreeTest::encapsulatedMessageKeptWhenMoreIsStored_data()
{
    QTest::addColumn<bool>("sharedFirst");
    QTest::newRow("shared before") << true;
    QTest::newRow("shared after") << false;
}

// An epilogue is the text after the closing boundary of a multipart, yet here it is set on a
// message/rfc822 entity. The entity must then hold both, and the message must keep its address,
// parent and index.
void ContentTreeTest::encapsulatedMessageKeptWhenMoreIsStored()
{
    QFETCH(bool, sharedFirst);
    auto m = parsed<Message>("Content-Type: message/rfc822\n\nSubject: inner\n\nbody\n");
    QSharedPointer<Message> inner = sharedFirst ? m->bodyAsMessage() : QSharedPointer<Message>();
    Content *const held = m->contents().value(0);
    QVERIFY(held);
    m->setEpilogue("after\n");
    QCOMPARE(m->epilogue(), QByteArray("after\n"));
    if (!sharedFirst) {
        inner = m->bodyAsMessage();
    }
    QCOMPARE(inner.data(), held);
    QCOMPARE(m->bodyAsMessage(), inner);
    QCOMPARE(m->contents(), QVector<Content *> {inner.data()});
    QCOMPARE(inner->parent(), m.get());
    // Unlike in the test before, the entity that holds the message is still the root, so the path
    // has one step only.
    QCOMPARE(inner->index().toString(), QStringLiteral("1"));
    QCOMPARE(inner->subject(false)->asUnicodeString(), QStringLiteral("inner"));
}

// When one of two children goes, the container takes over the remaining one: the MIME headers of
// the child replace its own, the body moves up, and From stays. A multipart with a single part is
// not left behind.
void ContentTreeTest::removeContentCollapses()
{
    auto m = parsed<Message>("From: a@example.org\n"
                             "Content-Type: multipart/mixed; boundary=\"b\"\n"
                             "Content-Transfer-Encoding: 7bit\n"
                             "\n"
                             "--b\n"
                             "Content-Type: text/html; charset=utf-8\n"
                             "Content-Transfer-Encoding: base64\n"
                             "Content-Description: page\n"
                             "\n"
                             "PHA+\n"
                             "--b\n"
                             "Content-Type: image/png\n"
                             "\n"
                             "png\n"
                             "--b--\n");
    m->removeContent(m->contents().at(1), true);

    QVERIFY(m->contents().isEmpty());
    QCOMPARE(m->contentType()->mimeType(), QByteArray("text/html"));
    QCOMPARE(m->contentTransferEncoding()->encoding(), Headers::EncBase64);
    // One header each shows that text/html and base64 took the place of multipart/mixed and 7bit
    // and were not put next to them.
    QCOMPARE(m->headersByType("Content-Type").size(), 1);
    QCOMPARE(m->headersByType("Content-Transfer-Encoding").size(), 1);
    // The container had no Content-Description, so this one can only have come up from the child.
    QVERIFY(m->contentDescription(false));
    QVERIFY(m->from(false));
    // The line break before a boundary belongs to the boundary, so the body has none. PHA+ is
    // base64 for the three bytes of <p>, which decode only if the encoding header came up with the
    // body.
    QCOMPARE(m->body(), QByteArray("PHA+"));
    QCOMPARE(m->decodedContent(), QByteArray("<p>"));
}

// Two headers of one name travel into the new first child and back up together: neither
// replaces the other.
void ContentTreeTest::repeatedHeadersMoveWhole()
{
    auto m = parsed<Message>("From: a@example.org\n"
                             "Content-Type: text/plain\n"
                             "Content-Description: first\n"
                             "Content-Description: second\n"
                             "\n"
                             "body\n");
    Content *added = leaf("image/png", "png");
    m->addContent(added);
    Content *first = m->contents().at(0);
    QCOMPARE(first->headersByType("Content-Description").size(), 2);
    // The order counts as well as the number: the second header must still come second after the
    // move.
    QCOMPARE(first->headersByType("Content-Description").at(1)->asUnicodeString(), QStringLiteral("second"));

    m->removeContent(added, true);
    const QVector<Headers::Base *> descriptions = m->headersByType("Content-Description");
    QCOMPARE(descriptions.size(), 2);
    QCOMPARE(descriptions.at(0)->asUnicodeString(), QStringLiteral("first"));
    QCOMPARE(descriptions.at(1)->asUnicodeString(), QStringLiteral("second"));
    // Content-Type was on both levels, so here the text/plain of the child does replace the
    // multipart/mixed of the container.
    QCOMPARE(m->headersByType("Content-Type").size(), 1);
    QVERIFY(m->from(false));
}

void ContentTreeTest::removeContentWithoutDestroying()
{
    auto m = parsed<Message>(threeParts);
    // The image is owned here while the tree still lists it. The next line takes it out, so
    // nothing that may return early can stand between the two, or it would be deleted twice.
    std::unique_ptr<Content> image(m->contents().at(1));
    m->removeContent(image.get(), false);
    // Two children remain, so the message stays a container; the collapse starts only when one is
    // left.
    QCOMPARE(m->contents().size(), 2);
    QVERIFY(!image->parent());
    QVERIFY(image->isTopLevel());
    QCOMPARE(image->contentType()->mimeType(), QByteArray("image/jpeg"));
    QCOMPARE(image->body(), QByteArray("two"));
}

// The last child may itself be a container. The collapse then has to lift its whole child list,
// not only headers and a body.
void ContentTreeTest::removeContentKeepsSubtreeOfLastChild()
{
    auto m = parsed<Message>(threeParts);
    Content *alternative = m->contents().at(2);
    Content *plain = alternative->contents().at(0);
    Content *html = alternative->contents().at(1);
    // The children close up after a removal, so position 0 names the text now and the image on the
    // next line. The second removal leaves the alternative alone and sets off the collapse.
    m->removeContent(m->contents().at(0), true);
    m->removeContent(m->contents().at(0), true);

    // The alternative's headers and its two parts are now the message's own.
    QVERIFY(m->contentType()->isMimeType("multipart/alternative"));
    QCOMPARE(m->contentType()->boundary(), QByteArray("c"));
    // The same two objects move up, so pointers taken before the edit stay usable. Their parent
    // must be set anew, as the alternative no longer lists them.
    QCOMPARE(m->contents(), (QVector<Content *> {plain, html}));
    QCOMPARE(plain->parent(), m.get());
    // html was at 3.2. The level of the alternative is gone, which leaves its position among the
    // siblings.
    QCOMPARE(html->index().toString(), QStringLiteral("2"));

    m->assemble();
    auto reread = parsed<Message>(m->encodedContent());
    QCOMPARE(reread->contents().size(), 2);
    QCOMPARE(reread->contents().at(1)->decodedText(), QStringLiteral("<p>html</p>"));
}

void ContentTreeTest::removeContentOfNonChild()
{
    auto m = parsed<Message>(threeParts);
    Content *alternative = m->contents().at(2);
    Content *html = alternative->contents().at(1);
    // html is a grandchild. removeContent() acts on direct children only, so in spite of the true
    // it must neither take it out nor delete it.
    m->removeContent(html, true);
    QCOMPARE(m->contents().size(), 3);
    QCOMPARE(alternative->contents().size(), 2);
    m->removeContent(nullptr, true);

    auto rfc822 = parsed<Message>("Content-Type: message/rfc822\n\nSubject: inner\n\nbody\n");
    Content *inner = rfc822->contents().value(0);
    QVERIFY(inner);
    // The encapsulated message is listed by contents() but cannot be removed like a part, so this
    // call changes nothing. clearContents() is the call that drops it.
    rfc822->removeContent(inner, true);
    QCOMPARE(rfc822->contents(), QVector<Content *> {inner});
}

void ContentTreeTest::removeEveryAttachment_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<QByteArray>("typeAfter");

    // Removing the pdf leaves the png alone, and the message collapses into it. The png then is
    // the message's own content, so the top type stays image/png when the loop takes out the
    // emptied object.
    const QByteArray twoFiles = "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                                "--b\nContent-Type: application/pdf\nContent-Disposition: attachment\n\npdf\n"
                                "--b\nContent-Type: image/png\nContent-Disposition: attachment\n\npng\n--b--\n";
    // Removing the pdf leaves two parts and no collapse. Removing the png leaves the text alone,
    // so the message ends as text/plain.
    const QByteArray textAndFiles = "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                                    "--b\nContent-Type: text/plain\n\nhello\n"
                                    "--b\nContent-Type: application/pdf\nContent-Disposition: attachment\n\npdf\n"
                                    "--b\nContent-Type: image/png\nContent-Disposition: attachment\n\npng\n--b--\n";
    // The files sit in a nested multipart, which collapses into the second file: the loop then
    // removes that file's emptied object, and the data of the file stays in the tree.
    const QByteArray nestedFiles = "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                                   "--b\nContent-Type: text/plain\n\nhello\n"
                                   "--b\nContent-Type: multipart/mixed; boundary=\"c\"\n\n"
                                   "--c\nContent-Type: application/pdf\nContent-Disposition: attachment\n\npdf\n"
                                   "--c\nContent-Type: image/png\nContent-Disposition: attachment\n\npng\n--c--\n"
                                   "--b--\n";
    // The attached message is removed as one entity together with the message inside it. Then the
    // image goes, and the text is what the top collapses into.
    const QByteArray messageAndFile = "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                                      "--b\nContent-Type: text/plain\n\nhello\n"
                                      "--b\nContent-Type: message/rfc822\nContent-Disposition: attachment\n\n"
                                      "Subject: inner\n\ninner body\n"
                                      "--b\nContent-Type: image/png\nContent-Disposition: attachment\n\npng\n--b--\n";
    // The last removal finds the message already merged into the second file, whose emptied
    // object is still there to be removed.
    QTest::newRow("two files, deleted") << twoFiles << true << QByteArray("image/png");
    QTest::newRow("two files, handed out") << twoFiles << false << QByteArray("image/png");
    QTest::newRow("text and files, deleted") << textAndFiles << true << QByteArray("text/plain");
    QTest::newRow("text and files, handed out") << textAndFiles << false << QByteArray("text/plain");
    // The outer multipart keeps two children, the text and the nested part that turned into the
    // png, so it never collapses and stays multipart/mixed.
    QTest::newRow("nested files, deleted") << nestedFiles << true << QByteArray("multipart/mixed");
    QTest::newRow("nested files, handed out") << nestedFiles << false << QByteArray("multipart/mixed");
    QTest::newRow("attached message and file") << messageAndFile << true << QByteArray("text/plain");
}

// The loop a mail client runs to strip a message: under ASan any access to a freed survivor of
// a collapse fails it, and every entity the loop did not remove must still be usable.
void ContentTreeTest::removeEveryAttachment()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, destroy);
    QFETCH(QByteArray, typeAfter);

    auto m = parsed<Message>(raw);
    // The list is taken once, before the edits. Each pointer in it must therefore stay usable
    // until its own turn, even if a collapse has emptied the entity by then.
    const QVector<Content *> attachments = m->attachments();
    QVERIFY(attachments.size() >= 2);
    QVector<Content *> others;
    // Walks the tree with a list of pending entities instead of recursion. Nothing below an
    // attachment is collected, because it goes away together with the attachment.
    for (QVector<Content *> pending = m->contents(); !pending.isEmpty();) {
        Content *c = pending.takeLast();
        if (!attachments.contains(c)) {
            others.append(c);
            pending += c->contents();
        }
    }
    std::vector<std::unique_ptr<Content>> handedOut;
    for (Content *attachment : attachments) {
        // parent() is asked at each turn, not kept from the start. An entity emptied by a collapse
        // must still answer with the entity that holds it, or the call would go through a null
        // pointer.
        attachment->parent()->removeContent(attachment, destroy);
        if (!destroy) {
            // Only for the handed out case: with destroy set, the attachment is already deleted
            // here and must not be touched.
            QVERIFY(!attachment->parent());
            handedOut.emplace_back(attachment);
        }
    }
    QCOMPARE(m->contentType()->mimeType(), typeAfter);
    for (Content *c : qAsConst(others)) {
        QVERIFY(c->parent());
        // A text part that the message collapsed into is no longer listed in contents(), but it
        // keeps its link upwards and so still finds the top.
        QCOMPARE(c->topLevel(), m.get());
        // The result is not compared: this call and the next only read and write the entity, so
        // that the sanitizer reports one that was freed.
        c->contentType()->mimeType();
        c->assemble();
    }
    m->assemble();
    QVERIFY(!m->encodedContent().isEmpty());
}

void ContentTreeTest::collapseRetiresSurvivor()
{
    auto m = parsed<Message>(threeParts);
    // Takes the alternative away first, so that text and image are the only two children and
    // removing the image sets off the collapse.
    m->removeContent(m->contents().at(2), true);
    Content *text = m->contents().at(0);
    Content *image = m->contents().at(1);
    m->removeContent(image, true);

    // The survivor's headers and body are the message's now; its object is kept, empty.
    QVERIFY(m->contents().isEmpty());
    QCOMPARE(m->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(m->body(), QByteArray("one"));
    // The link upwards remains although the message no longer lists the part. The caller's pointer
    // stays valid, and the object still belongs to the tree.
    QCOMPARE(text->parent(), m.get());
    QVERIFY(text->headers().isEmpty());
    QVERIFY(text->body().isEmpty());
    // A position comes from the parent's child list, so an entity that is not listed has none. The
    // lookup from above agrees: the message is a single part now, and path 1 leads nowhere.
    QVERIFY(!text->index().isValid());
    QVERIFY(m->content(ContentIndex(QStringLiteral("1"))) == nullptr);

    // Becoming a container again, the message hands its MIME headers and body back to it.
    Content *added = leaf("image/gif", "gif");
    m->addContent(added);
    // The old object is used again for the first child instead of a new one, so the pointer the
    // caller kept regains its headers, body and position.
    QCOMPARE(m->contents(), (QVector<Content *> {text, added}));
    QCOMPARE(text->body(), QByteArray("one"));
    QCOMPARE(text->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(text->index().toString(), QStringLiteral("1"));

    // A retired entity can be taken out like a child, and is then the caller's.
    m->removeContent(added, true);
    // Removing the added part has just collapsed the message a second time, so text is empty
    // again. Taking it out must leave the body in the message.
    m->removeContent(text, false);
    QVERIFY(!text->parent());
    std::unique_ptr<Content> owned(text);
    QCOMPARE(m->body(), QByteArray("one"));
    auto n = parsed<Message>(threeParts);
    n->removeContent(n->contents().at(0), true);
    n->removeContent(n->contents().at(0), true);
    // plain and html are n's children now; the alternative's object is retired and goes with n.
    QCOMPARE(n->contents().size(), 2);
}

void ContentTreeTest::editsThatCollapseKeepSurvivor_data()
{
    // The text picks a branch in the test. A value that matches none of the first three runs as
    // setParent(nullptr), so a new row needs a branch of its own.
    QTest::addColumn<QString>("edit");
    QTest::newRow("setParent to another container") << QStringLiteral("setParent");
    QTest::newRow("addContent elsewhere") << QStringLiteral("addContent");
    QTest::newRow("replaceContent elsewhere") << QStringLiteral("replaceContent");
    QTest::newRow("setParent to null") << QStringLiteral("setParent null");
}

// Each of these takes one of two children away from their parent, which collapses.
void ContentTreeTest::editsThatCollapseKeepSurvivor()
{
    QFETCH(QString, edit);
    auto m = parsed<Message>(threeParts);
    // Leaves text and image, so that taking the image away by whatever call leaves a single child.
    m->removeContent(m->contents().at(2), true);
    Content *text = m->contents().at(0);
    Content *image = m->contents().at(1);
    auto other = parsed<Message>(threeParts);

    if (edit == QLatin1String("setParent")) {
        image->setParent(other.get());
    } else if (edit == QLatin1String("addContent")) {
        other->addContent(image);
    } else if (edit == QLatin1String("replaceContent")) {
        // The image still is a child of m here. replaceContent() on one tree must therefore also
        // take it out of the other, which is what makes m collapse.
        other->replaceContent(other->contents().at(0), image);
    } else {
        image->setParent(nullptr);
        // Without a parent the image is the test's to delete. The pointer is then cleared, so that
        // the checks on the new parent are skipped for this row.
        delete image;
        image = nullptr;
    }
    if (image) {
        QCOMPARE(image->parent(), other.get());
        QCOMPARE(image->body(), QByteArray("two"));
    }
    QVERIFY(m->contents().isEmpty());
    QCOMPARE(m->body(), QByteArray("one"));
    QCOMPARE(text->parent(), m.get());
    QVERIFY(text->body().isEmpty());
    m->assemble();
    // The empty line ends the headers and the body comes last, with no boundary after it: the
    // message is written as a single part again.
    QVERIFY(m->encodedContent().endsWith("\n\none"));
}

// Appends, prepends and removals in any order keep document order and the numbering.
void ContentTreeTest::childOrderAfterMixedEdits()
{
    Content container;
    // Set before the first addContent(), so that the container is a multipart from the start and
    // does not make a child for its own blank content.
    container.contentType()->setMimeType("multipart/mixed");
    container.contentType()->setBoundary("b");
    Content *a = leaf("text/plain", "a");
    Content *b = leaf("text/plain", "b");
    Content *c = leaf("text/plain", "c");
    Content *x = leaf("text/plain", "x");
    Content *y = leaf("text/plain", "y");
    container.addContent(a);
    container.addContent(b);
    container.addContent(x, true);
    container.addContent(c);
    container.addContent(y, true);
    // The calls gave a b, then x a b, x a b c and y x a b c, so b is fourth. Asking between edits
    // would also show up positions that are kept too long.
    QCOMPARE(b->index().toString(), QStringLiteral("4"));
    container.removeContent(b, true);
    container.removeContent(x, true);
    Content *z = leaf("text/plain", "z");
    container.addContent(z, true);
    // Without b and x the list was y a c, and z went in front. a moved from third to second and
    // back to third.
    QCOMPARE(container.contents(), (QVector<Content *> {z, y, a, c}));
    QCOMPARE(a->index().toString(), QStringLiteral("3"));
    QCOMPARE(z->index().toString(), QStringLiteral("1"));
    container.removeContent(z, true);
    container.removeContent(c, true);
    // One child was taken from each end. Two remain, so the container does not collapse into one
    // of them.
    QCOMPARE(container.contents(), (QVector<Content *> {y, a}));
    QCOMPARE(a->index().toString(), QStringLiteral("2"));
    // Looks the child up from the number, the opposite way to index(); both must agree after the
    // removals.
    QCOMPARE(container.content(ContentIndex(QStringLiteral("1"))), y);
}

void ContentTreeTest::replaceContent()
{
    auto m = parsed<Message>(threeParts);
    Content *image = m->contents().at(1);
    Content *alternative = m->contents().at(2);
    Content *replacement = leaf("text/plain", "new");
    m->replaceContent(m->contents().at(0), replacement);
    // The replacement goes to the end of the list and not into the place of the old part: the text
    // was first, and the image and the alternative move up.
    QCOMPARE(m->contents(), (QVector<Content *> {image, alternative, replacement}));
    QCOMPARE(replacement->parent(), m.get());

    Content stranger;
    Content unused;
    // stranger is no child of m, so the call must do nothing. Both objects live on the stack:
    // deleting one or adopting the other would end in a second destruction.
    m->replaceContent(&stranger, &unused);
    QCOMPARE(m->contents().size(), 3);
    QVERIFY(!unused.parent());

    // A replacement from elsewhere in the tree is taken out of its old place.
    Content *plain = alternative->contents().at(0);
    // This edits two levels. plain leaves the alternative, which then holds html alone and
    // collapses into it, and the image at the top gives way to plain at the end.
    m->replaceContent(image, plain);
    QCOMPARE(m->contents(), (QVector<Content *> {alternative, replacement, plain}));
    QCOMPARE(plain->parent(), m.get());
    QVERIFY(alternative->contents().isEmpty());
    QVERIFY(alternative->contentType()->isMimeType("text/html"));

    // A replacement that already is a child is not listed twice.
    m->replaceContent(replacement, plain);
    // Three children become two: the replacement is gone and plain is counted once. As two are
    // left, the message does not collapse.
    QCOMPARE(m->contents(), (QVector<Content *> {alternative, plain}));
}

void ContentTreeTest::replaceContentWithItself()
{
    auto m = parsed<Message>(threeParts);
    Content *image = m->contents().at(1);
    // Replacing a part with itself must be noticed before the old part is deleted, since that
    // would delete the new one too. The checks of place and body show that nothing moved.
    m->replaceContent(image, image);
    QCOMPARE(m->contents().size(), 3);
    QCOMPARE(m->contents().at(1), image);
    QCOMPARE(image->body(), QByteArray("two"));
    // A null replacement does not mean removal: the image stays.
    m->replaceContent(image, nullptr);
    QCOMPARE(m->contents().size(), 3);
}

void ContentTreeTest::replaceContentWithDescendantOfReplaced()
{
    auto m = parsed<Message>(threeParts);
    Content *alternative = m->contents().at(2);
    Content *html = alternative->contents().at(1);
    // html lies inside the part that is replaced. It has to be taken out before the alternative is
    // deleted, or it would be deleted with it and leave a dangling child.
    m->replaceContent(alternative, html);
    QCOMPARE(m->contents().size(), 3);
    // The last place is where a replacement always goes, and here it is also where the alternative
    // was.
    QCOMPARE(m->contents().at(2), html);
    QCOMPARE(html->parent(), m.get());
    QCOMPARE(html->body(), QByteArray("<p>html</p>"));
}

void ContentTreeTest::setParent()
{
    auto m = parsed<Message>(threeParts);
    Content *image = m->contents().at(1);

    Content empty;
    // An entity without contents gets only the link: setParent() neither lists the image there nor
    // turns the entity into a container. The old parent still has to let it go, from three
    // children to two.
    image->setParent(&empty);
    QCOMPARE(image->parent(), &empty);
    QVERIFY(empty.contents().isEmpty());
    QCOMPARE(m->contents().size(), 2);
    // Clears the link to the local entity before ownership passes to the unique_ptr; no tree lists
    // the image any more.
    image->setParent(nullptr);
    std::unique_ptr<Content> owned(image);

    auto other = parsed<Message>(threeParts);
    Content *text = m->contents().at(0);
    text->setParent(other.get());
    QCOMPARE(text->parent(), other.get());
    QCOMPARE(other->contents().size(), 4);
    // This target has contents, so setParent() here works like an append: the text becomes the
    // fourth child.
    QCOMPARE(other->contents().at(3), text);
    // The old parent kept one child and collapsed into it.
    QVERIFY(m->contentType()->isMimeType("multipart/alternative"));
    // These two are the parts of the alternative. The message took over its type and its child
    // list when the text left.
    QCOMPARE(m->contents().size(), 2);

    // Setting the parent it already has changes nothing.
    text->setParent(other.get());
    QCOMPARE(other->contents().size(), 4);
    QCOMPARE(other->contents().at(3), text);
}

void ContentTreeTest::setParentMovesBetweenSiblings()
{
    // Moving the second of two siblings below the first collapses their parent into the first:
    // the entity moved into must survive that.
    auto m = parsed<Message>(threeParts);
    m->removeContent(m->contents().at(2), true);
    Content *text = m->contents().at(0);
    Content *image = m->contents().at(1);
    // The target is the very sibling that would be left over. Collapsing into it would empty the
    // entity that is about to receive the image, so the parent has to keep it as its only child.
    text->addContent(image);

    QCOMPARE(image->parent(), text);
    QCOMPARE(text->parent(), m.get());
    QCOMPARE(m->contents(), QVector<Content *> {text});
    QCOMPARE(text->contents().size(), 2);
    QCOMPARE(text->contents().at(1), image);
    // text turned into a container for this, so its own body moved down into a new first child,
    // ahead of the image.
    QCOMPARE(text->contents().at(0)->body(), QByteArray("one"));
    // Position 1 is text, the only child left at the top; position 2 is the image after the moved
    // body.
    QCOMPARE(image->index().toString(), QStringLiteral("1.2"));

    // setParent onto a sibling without contents only sets the link; the parent it leaves keeps
    // that sibling instead of collapsing into it and deleting it.
    auto n = parsed<Message>(threeParts);
    n->removeContent(n->contents().at(2), true);
    Content *first = n->contents().at(0);
    // Owned here while the tree still lists it, until setParent() on the next line takes it out.
    // An early return between the two would delete it twice.
    std::unique_ptr<Content> second(n->contents().at(1));
    second->setParent(first);
    QCOMPARE(second->parent(), first);
    QVERIFY(first->contents().isEmpty());
    // A parent with one child is allowed in this case: the part left over is the new parent of the
    // moved one, so it must keep its identity and its body.
    QCOMPARE(n->contents(), QVector<Content *> {first});
    QCOMPARE(first->body(), QByteArray("one"));
}

void ContentTreeTest::clearContents()
{
    auto m = parsed<Message>(threeParts);
    // With true the children are deleted, so no pointer into the old tree may be used afterwards.
    m->clearContents(true);
    QVERIFY(m->contents().isEmpty());

    auto n = parsed<Message>(threeParts);
    // Keeps the pointers, because after clearContents(false) the message no longer lists the parts
    // and cannot lead to them.
    const QVector<Content *> dropped = n->contents();
    n->clearContents(false);
    QVERIFY(n->contents().isEmpty());
    // The dropped parts keep their link upwards although the list is empty. As with a retired
    // entity, the link alone gives no index.
    QCOMPARE(dropped.at(0)->parent(), n.get());
    QVERIFY(!dropped.at(0)->index().isValid());
    // Nothing else owns the parts now, so they have to be deleted here.
    qDeleteAll(dropped);

    auto rfc822 = parsed<Message>("Content-Type: message/rfc822\n\nSubject: inner\n\nbody\n");
    // This share keeps the message alive. clearContents() gives up the share of the entity, and
    // the body can still be read afterwards.
    const QSharedPointer<Message> inner = rfc822->bodyAsMessage();
    rfc822->clearContents(false);
    QVERIFY(rfc822->contents().isEmpty());
    QVERIFY(!rfc822->bodyAsMessage());
    QCOMPARE(inner->body(), QByteArray("body\n"));
}

// Two values of the body column are markers: "-" says that the path leads nowhere, and an empty
// body stands for the message itself, whose body is not compared.
void ContentTreeTest::indexAndContent_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("empty index is the message") << QString() << QByteArray();
    QTest::newRow("first part") << QStringLiteral("1") << QByteArray("one");
    // 3.2 is the third part, the alternative, and then its second part, html.
    QTest::newRow("nested part") << QStringLiteral("3.2") << QByteArray("<p>html</p>");
    QTest::newRow("zero leads nowhere") << QStringLiteral("0") << QByteArray("-");
    QTest::newRow("beyond the parts") << QStringLiteral("4") << QByteArray("-");
    QTest::newRow("below a leaf") << QStringLiteral("1.1") << QByteArray("-");
    // Positions count from 1, so 0 is a valid number in an index but finds nothing, at the top as
    // well as below a container.
    QTest::newRow("zero below a container") << QStringLiteral("3.0") << QByteArray("-");
}

void ContentTreeTest::indexAndContent()
{
    QFETCH(QString, index);
    QFETCH(QByteArray, body);

    auto m = parsed<Message>(threeParts);
    Content *c = m->content(ContentIndex(index));
    if (body == "-") {
        QVERIFY(!c);
        return;
    }
    QVERIFY(c);
    // For the root, an empty value is put in place of its body so that it matches the marker in
    // the table; other entities are compared by their real body.
    QCOMPARE(c == m.get() ? QByteArray() : c->body(), body);
    QCOMPARE(c->index().toString(), index);
    // Closes the circle: the entity found from the path must give the path back, both by itself
    // and seen from the message. For the root both sides are the empty index.
    QCOMPARE(m->indexForContent(c), ContentIndex(index));
}

void ContentTreeTest::indexThroughEncapsulatedMessage()
{
    auto m = parsed<Message>("Content-Type: multipart/mixed; boundary=\"b\"\n"
                             "\n"
                             "--b\n"
                             "\n"
                             "text\n"
                             "--b\n"
                             "Content-Type: message/rfc822\n"
                             "\n"
                             "Subject: inner\n"
                             "Content-Type: multipart/mixed; boundary=\"i\"\n"
                             "\n"
                             "--i\n"
                             "\n"
                             "first inner\n"
                             "--i--\n"
                             "--b--\n");
    // The steps are the second part, the message it holds, and the first part of that message. The
    // encapsulated message takes a level of its own, so 2.1 is the message and not its part.
    Content *inner = m->content(ContentIndex(QStringLiteral("2.1.1")));
    QVERIFY(inner);
    QCOMPARE(inner->body(), QByteArray("first inner"));
    QCOMPARE(inner->index().toString(), QStringLiteral("2.1.1"));
    Content *rfc822 = m->contents().at(1);
    // The path is relative to the entity that is asked, so the leading 2 that leads to this entity
    // falls away.
    QCOMPARE(rfc822->indexForContent(inner).toString(), QStringLiteral("1.1"));
}

void ContentTreeTest::indexForContentOutsideTree()
{
    auto m = parsed<Message>(threeParts);
    auto other = parsed<Message>(threeParts);
    // The other tree was parsed from the same text and has an equal part at the same place. It
    // must not be found: the entity itself counts, not its look or position.
    QVERIFY(!m->indexForContent(other->contents().at(0)).isValid());
    // The path from an entity to itself has no steps, so it is the empty index, which cannot be
    // told apart from not found.
    QVERIFY(!m->indexForContent(m.get()).isValid());
    QVERIFY(!m->indexForContent(nullptr).isValid());
    // A sibling shares the parent but does not lie below the entity asked, so there is no path
    // down to it.
    QVERIFY(!m->contents().at(1)->indexForContent(m->contents().at(2)).isValid());
    QVERIFY(!m->index().isValid());

    // Created below an entity but never added: the link upwards alone is no position.
    Content unlisted(m.get());
    QVERIFY(!unlisted.index().isValid());
}

void ContentTreeTest::attachments()
{
    auto m = parsed<Message>(threeParts);
    // Only the image declares an attachment disposition; the text and the alternative with its two
    // parts are left out.
    QCOMPARE(m->attachments(), QVector<Content *> {m->contents().at(1)});

    auto related = parsed<Message>("Content-Type: multipart/related; boundary=\"b\"\n"
                                   "\n"
                                   "--b\n"
                                   "Content-Type: text/html\n"
                                   "\n"
                                   "<img>\n"
                                   "--b\n"
                                   "Content-Type: image/png; name=\"i.png\"\n"
                                   "\n"
                                   "png\n"
                                   "--b--\n");
    // The image has a file name but no disposition and stands in a multipart/related next to the
    // HTML. A name alone does not make it an attachment there.
    QVERIFY(related->attachments().isEmpty());

    auto nested = parsed<Message>("Content-Type: multipart/mixed; boundary=\"b\"\n"
                                  "\n"
                                  "--b\n"
                                  "\n"
                                  "text\n"
                                  "--b\n"
                                  "Content-Type: multipart/mixed; boundary=\"c\"\n"
                                  "\n"
                                  "--c\n"
                                  "Content-Type: application/pdf\n"
                                  "Content-Disposition: attachment\n"
                                  "\n"
                                  "pdf\n"
                                  "--c--\n"
                                  "--b--\n");
    Content *pdf = nested->content(ContentIndex(QStringLiteral("2.1")));
    // The search goes down into nested multiparts and gives the pdf itself, not the multipart
    // around it.
    QCOMPARE(nested->attachments(), QVector<Content *> {pdf});

    auto single = parsed<Message>("Content-Type: application/pdf\nContent-Disposition: attachment\n\npdf\n");
    // The message itself is marked as an attachment, but attachments() reports only entities below
    // the one it is called on, and a single part has none.
    QVERIFY(single->attachments().isEmpty());
}

QTEST_GUILESS_MAIN(ContentTreeTest)
#include "contenttree_test.moc"
