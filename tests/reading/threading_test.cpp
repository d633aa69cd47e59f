// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/message.h>
#include <velmo/threading.h>

#include <QTest>

using namespace Velmo;

namespace {

// Items written "id|references|subject", references separated by spaces.
QVector<ThreadItem> itemsFrom(const QStringList &lines)
{
    QVector<ThreadItem> items;
    for (const QString &line : lines) {
        // For `c|a b|x` this gives the identifier c, the references a and b, and the subject x.
        // `value()` returns an empty string where a line has too few parts.
        const QStringList fields = line.split(QLatin1Char('|'));
        ThreadItem item;
        item.messageId = fields.value(0).toUtf8();
        // Skipping empty parts matters for items without references: `a||x` must give an empty
        // list, not one empty identifier.
        for (const QString &ref : fields.value(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            item.references.append(ref.toUtf8());
        }
        item.subject = fields.value(2);
        items.append(item);
    }
    return items;
}

// A thread as "a(b c(d))": a message by its identifier (or "#index" without one), a missing
// message as "<id>", a grouping node as "[]".
QString render(const ThreadForest &forest, const QVector<ThreadItem> &items, int node)
{
    // `node` is an index into `forest.nodes`, while `n.item` is an index into `items`; the two
    // must not be mixed up. A negative `item` marks a node without a message of its own.
    const ThreadNode &n = forest.nodes.at(node);
    QString s;
    if (n.item >= 0) {
        s = items.at(n.item).messageId.isEmpty() ? QStringLiteral("#%1").arg(n.item)
                                                 : QString::fromUtf8(items.at(n.item).messageId);
    } else {
        s = n.messageId.isEmpty() ? QStringLiteral("[]")
                                  : QLatin1Char('<') + QString::fromUtf8(n.messageId) + QLatin1Char('>');
    }
    QStringList children;
    // Each child must point back to the node that lists it. If one does not, the text `bad parent`
    // replaces this subtree and the comparison in the test fails, even when the order of the
    // children is right.
    for (const int c : n.children) {
        if (forest.nodes.at(c).parent != node) {
            return QStringLiteral("bad parent");
        }
        children.append(render(forest, items, c));
    }
    return children.isEmpty() ? s : s + QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString render(const ThreadForest &forest, const QVector<ThreadItem> &items)
{
    QStringList threads;
    for (const int root : forest.roots) {
        threads.append(render(forest, items, root));
    }
    return threads.join(QLatin1Char(' '));
}

} // namespace

class ThreadingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thread_data();
    void thread();
    void everyItemOnce();
    void fromMessages();
};

void ThreadingTest::thread_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("bySubject");
    QTest::addColumn<QString>("expected");

    // The last reference is the direct parent and the earlier ones are its ancestors. This row and
    // the next must give the same thread, whichever end of the chain comes first.
    QTest::newRow("chain in order") << QStringList {"a||x", "b|a|x", "c|a b|x"} << false << QStringLiteral("a(b(c))");
    QTest::newRow("chain in reverse") << QStringList {"c|a b|x", "b|a|x", "a||x"} << false << QStringLiteral("a(b(c))");
    QTest::newRow("siblings in order") << QStringList {"a||", "b|a|", "c|a|", "d|a b|"} << false
                                       << QStringLiteral("a(b(d) c)");
    // A missing message is kept only where it holds several answers together at the top. With one
    // answer, as in the next row, that answer takes its place.
    QTest::newRow("missing root joins answers") << QStringList {"b|x|", "c|x|"} << false << QStringLiteral("<x>(b c)");
    QTest::newRow("missing root with one answer") << QStringList {"b|x|"} << false << QStringLiteral("b");
    QTest::newRow("missing message in between")
        << QStringList {"a||", "c|a b|", "d|a b|"} << false << QStringLiteral("a(c d)");
    // The references form x, y, z above d and x, y above e. All three are missing, and only the
    // topmost stays to join the two answers.
    QTest::newRow("missing chain above") << QStringList {"d|x y z|", "e|x y|"} << false << QStringLiteral("<x>(d e)");
    // The references of c put b below a, but b itself names no parent. What a message says about
    // its own place wins, so b is a root and the missing a disappears.
    QTest::newRow("own references win") << QStringList {"c|a b|", "b||"} << false << QStringLiteral("b(c)");
    QTest::newRow("loop of two") << QStringList {"a|b|", "b|a|"} << false << QStringLiteral("b(a)");
    QTest::newRow("loop in one References") << QStringList {"c|a b a|"} << false << QStringLiteral("c");
    // Item a goes below c and b below a. Putting c below b would then close the loop, so that last
    // link is left out.
    QTest::newRow("loop of three") << QStringList {"a|c|", "b|a|", "c|b|"} << false << QStringLiteral("c(a(b))");
    QTest::newRow("message refers to itself") << QStringList {"a|a|", "b|b a b|"} << false << QStringLiteral("a(b)");
    // The second message with the same identifier gets a node of its own, and answers go to the
    // first one.
    QTest::newRow("duplicate Message-ID") << QStringList {"a||", "a||", "c|a|"} << false << QStringLiteral("a(c) a");
    QTest::newRow("no Message-ID") << QStringList {"||", "|a|", "a||"} << false << QStringLiteral("#0 a(#1)");
    QTest::newRow("subjects kept apart") << QStringList {"a||Hello", "b||Re: Hello"} << false << QStringLiteral("a b");
    // Prefixes such as `RE[2]:`, letter case and outer spaces do not count when subjects are
    // compared. The answer goes below the original even though it comes first in the input.
    QTest::newRow("answer below original")
        << QStringList {"b||RE[2]: re: Hello", "a||hello "} << true << QStringLiteral("a(b)");
    // Neither subject is marked as an answer, so neither message may become the parent of the
    // other. A node without message or identifier groups them instead.
    QTest::newRow("two originals grouped")
        << QStringList {"a||Hello", "b||Hello", "c||Other"} << true << QStringLiteral("[](a b) c");
    // The missing root counts with the subject of its answers, so d joins it directly instead of a
    // new grouping node being made.
    QTest::newRow("missing root keeps its subject")
        << QStringList {"b|x|Re: Plan", "c|x|Re: Plan", "d||Plan"} << true << QStringLiteral("<x>(b c d)");
    // `Re:` alone leaves an empty subject, and empty subjects must not pull unrelated messages
    // together.
    QTest::newRow("empty subjects stay apart") << QStringList {"a||", "b||Re:"} << true << QStringLiteral("a b");
    QTest::newRow("empty") << QStringList() << false << QString();
}

void ThreadingTest::thread()
{
    QFETCH(QStringList, items);
    QFETCH(bool, bySubject);
    QFETCH(QString, expected);
    const QVector<ThreadItem> input = itemsFrom(items);
    QCOMPARE(render(threadMessages(input, bySubject), input), expected);
}

// A tangle of loops, duplicates and missing messages: every item is in the forest exactly once.
void ThreadingTest::everyItemOnce()
{
    QStringList lines;
    // The remainders produce the tangle. With 300 items on 250 identifiers, m0 to m49 occur twice;
    // m250 to m299 and all x identifiers are missing. Item 0 is `m0|m0 x0 m0|s0`, which refers to
    // itself, and item 250 is `m0|m250 x3 m0|s0`, a duplicate naming a missing message.
    for (int i = 0; i < 300; ++i) {
        lines.append(QStringLiteral("m%1|m%2 x%3 m%4|s%5")
                         .arg(i % 250)
                         .arg((i * 7) % 300)
                         .arg(i % 13)
                         .arg((i * 11) % 250)
                         .arg(i % 5));
    }
    const QVector<ThreadItem> items = itemsFrom(lines);
    for (const bool bySubject : {false, true}) {
        const ThreadForest forest = threadMessages(items, bySubject);
        QVector<int> seen(items.size(), 0);
        for (const ThreadNode &node : forest.nodes) {
            if (node.item >= 0) {
                ++seen[node.item];
            }
        }
        // Comparing against a one for every item catches both faults: a lost item leaves 0 and a
        // repeated one gives 2.
        QCOMPARE(seen, QVector<int>(items.size(), 1));
    }
}

void ThreadingTest::fromMessages()
{
    Message original, reply, late;
    original.setContent("Message-ID: <a@x>\nSubject: Plan\n\nbody\n");
    reply.setContent("Message-ID: <b@x>\nIn-Reply-To: <a@x> (Joe's message)\nSubject: Re: Plan\n\nbody\n");
    late.setContent("Message-ID: <c@x>\nReferences: <a@x>\n <b@x>\nIn-Reply-To: <q@x>\n\nbody\n");
    // The header fields are read from the parsed message, so each one must be parsed before it is
    // turned into an item.
    for (Message *m : {&original, &reply, &late}) {
        m->parse();
    }
    // `late` has both fields. References, folded over two lines, is used and `<q@x>` from
    // In-Reply-To is ignored. In-Reply-To counts for `reply`, which has no References, and the
    // comment after its identifier is skipped.
    const ThreadItem item = ThreadItem::fromMessage(&late);
    QCOMPARE(item.messageId, QByteArray("c@x"));
    QCOMPARE(item.references, (QVector<QByteArray> {"a@x", "b@x"}));
    QCOMPARE(ThreadItem::fromMessage(&reply).references, QVector<QByteArray> {QByteArray("a@x")});
    QCOMPARE(ThreadItem::fromMessage(nullptr).messageId, QByteArray());

    const ThreadForest forest = threadMessages(QVector<Message *> {&late, &reply, &original});
    QCOMPARE(forest.roots.size(), 1);
    const ThreadNode &root = forest.nodes.at(forest.roots.first());
    // `item` is the place in the list passed in, which runs from newest to oldest. The original is
    // therefore 2 and its answer 1.
    QCOMPARE(root.item, 2);
    QCOMPARE(forest.nodes.at(root.children.first()).item, 1);
}

QTEST_GUILESS_MAIN(ThreadingTest)
#include "threading_test.moc"
