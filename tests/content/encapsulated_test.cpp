// SPDX-License-Identifier: LGPL-2.1-or-later
// "message/rfc822" bodies become nested messages, down to the nesting bound.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// Parses entities whose body is itself a message and checks the tree that comes out. The tests
// reach a nested message both through contents() and through bodyAsMessage(), and expect one and
// the same object. Where a test encodes the tree, the bytes must equal the input. The last test
// walks down a very deep chain to find where the nesting ends.
const QByteArray attachedMessage = "Subject: outer\n"
                                   "Content-Type: Message/RFC822\n"
                                   "\n"
                                   "Subject: inner\n"
                                   "From: b@example.org\n"
                                   "\n"
                                   "inner body\n";

} // namespace

class EncapsulatedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messageBody();
    void frozenTravelsDown();
    void sharedMessageOutlivesItsEntity();
    void otherMessageTypesStayLeaves();
    void nestingBound();
};

void EncapsulatedTest::messageBody()
{
    auto m = parsed<Message>(attachedMessage);
    QVERIFY(m->bodyIsMessage());
    // The text below the outer head now belongs to the nested message, so body() of the outer
    // entity is empty.
    QVERIFY(m->body().isEmpty());
    const QSharedPointer<Message> inner = m->bodyAsMessage();
    QVERIFY(inner);
    QCOMPARE(m->contents(), QVector<Content *> {inner.data()});
    QCOMPARE(inner->parent(), m.get());
    QCOMPARE(inner->topLevel(), m.get());
    QCOMPARE(inner->subject()->asUnicodeString(), QStringLiteral("inner"));
    QCOMPARE(inner->body(), QByteArray("inner body\n"));
    QCOMPARE(m->encodedContent(), attachedMessage);
}

void EncapsulatedTest::frozenTravelsDown()
{
    auto m = parsed<Message>(attachedMessage, true);
    const QSharedPointer<Message> inner = m->bodyAsMessage();
    QVERIFY(inner);
    // Freezing was asked for at the outer message only; the nested one must have taken it over.
    QVERIFY(inner->isFrozen());
    QCOMPARE(m->encodedContent(), attachedMessage);
}

// The message of a part is handed out shared: every call shares the one message, which stays
// alive as long as a caller holds it, after the tree is gone.
void EncapsulatedTest::sharedMessageOutlivesItsEntity()
{
    // The parts have no head of their own, and within a digest that means message/rfc822 instead
    // of text/plain (RFC 2046 5.1.5).
    const QByteArray digest = "Content-Type: multipart/digest; boundary=b\n\n"
                              "--b\n\nSubject: one\n\nfirst\n--b\n\nSubject: two\n\nsecond\n--b--\n";
    auto m = parsed<Message>(digest);
    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 2);
    // The raw pointer is taken before bodyAsMessage() is called, so the comparison shows that the
    // call hands out the message already in the tree.
    Content *const held = parts.at(1)->contents().value(0);
    QSharedPointer<Message> second = parts.at(1)->bodyAsMessage();
    QCOMPARE(second.data(), held);
    QCOMPARE(parts.at(1)->bodyAsMessage(), second);
    QWeakPointer<Message> watch = second;
    QCOMPARE(m->encodedContent(), digest);
    m.reset();
    QCOMPARE(second->subject()->asUnicodeString(), QStringLiteral("two"));
    // No line end here: the LF in front of a delimiter belongs to the delimiter.
    QCOMPARE(second->body(), QByteArray("second"));
    // This drops the last strong reference, so the weak pointer shows that nothing else still
    // holds the message.
    second.reset();
    QVERIFY(watch.isNull());
}

void EncapsulatedTest::otherMessageTypesStayLeaves()
{
    auto m = parsed<Message>("Content-Type: message/delivery-status\n\nReporting-MTA: dns; x\n");
    QVERIFY(m->contents().isEmpty());
    QCOMPARE(m->body(), QByteArray("Reporting-MTA: dns; x\n"));
}

void EncapsulatedTest::nestingBound()
{
    // 10,000 messages, each the body of the one above; structure stops at the bound, and what
    // lies below stays the body of the deepest entity.
    const int levels = 10000;
    const QByteArray level = "Content-Type: message/rfc822\n\n";
    const QByteArray raw = level.repeated(levels) + "Subject: bottom\n\nbottom\n";
    auto m = parsed<Message>(raw);

    Content *c = m.get();
    int depth = 0;
    while (!c->contents().isEmpty()) {
        QCOMPARE(c->contents().size(), 1);
        c = c->contents().at(0);
        ++depth;
    }
    QCOMPARE(depth, 100);
    QVERIFY(c->bodyIsMessage());
    QVERIFY(!c->bodyAsMessage());
    // The top is at depth 0, so 101 entities have used up one head each, and 10,000 - 101 = 9,899
    // heads are left in this body.
    QCOMPARE(c->body(), level.repeated(levels - 101) + "Subject: bottom\n\nbottom\n");
    QCOMPARE(c->index().toString().count(QLatin1Char('1')), 100);
    QCOMPARE(m->encodedContent(), raw);
}

QTEST_GUILESS_MAIN(EncapsulatedTest)
#include "encapsulated_test.moc"
