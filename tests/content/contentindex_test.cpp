// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/contentindex.h>

#include <QSet>
#include <QTest>

using Velmo::ContentIndex;

// Checks ContentIndex, a path of unsigned positions written outermost first and joined by dots.
// Text goes in through the constructor and comes back through toString(), so most checks compare
// strings. The editing tests show that push() and pop() work at the front of the path and up() at
// the back. The fixture keeps no state, and only fromString() is driven by a data table.
class ContentIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromString_data();
    void fromString();
    void pushPopUp();
    void emptyPopAndUp();
    void copyOnWrite();
    void equalityAndHash();
};

void ContentIndexTest::fromString_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("roundTrip");

    QTest::newRow("three levels") << QStringLiteral("1.2.3") << true << QStringLiteral("1.2.3");
    QTest::newRow("zero is a position") << QStringLiteral("0") << true << QStringLiteral("0");
    // 4294967295 is 2^32 - 1, the top of a 32-bit unsigned int; the last row is one higher and
    // must be refused, not wrapped to 0.
    QTest::newRow("largest unsigned") << QStringLiteral("4294967295") << true << QStringLiteral("4294967295");
    // A refused input leaves an invalid index whose text is empty, hence the empty round trip in
    // the invalid rows.
    QTest::newRow("empty string") << QString() << false << QString();
    QTest::newRow("empty piece in the middle") << QStringLiteral("1..2") << false << QString();
    QTest::newRow("piece that is no number") << QStringLiteral("1.x") << false << QString();
    QTest::newRow("leading dot") << QStringLiteral(".1") << false << QString();
    QTest::newRow("trailing dot") << QStringLiteral("1.") << false << QString();
    QTest::newRow("negative") << QStringLiteral("1.-2") << false << QString();
    QTest::newRow("beyond unsigned") << QStringLiteral("4294967296") << false << QString();
}

void ContentIndexTest::fromString()
{
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(QString, roundTrip);

    const ContentIndex index(input);
    QCOMPARE(index.isValid(), valid);
    QCOMPARE(index.toString(), roundTrip);
}

void ContentIndexTest::pushPopUp()
{
    ContentIndex index(QStringLiteral("1.2"));
    index.push(3);
    QCOMPARE(index.toString(), QStringLiteral("3.1.2"));
    QCOMPARE(index.pop(), 3u);
    QCOMPARE(index.toString(), QStringLiteral("1.2"));
    QCOMPARE(index.up(), 2u);
    QCOMPARE(index.toString(), QStringLiteral("1"));
    // One position is left, so pop() empties the path, and an empty path is invalid.
    QCOMPARE(index.pop(), 1u);
    QVERIFY(!index.isValid());
}

void ContentIndexTest::emptyPopAndUp()
{
    ContentIndex index;
    // Taking from an empty index returns 0 and changes nothing. As 0 is also a legal position,
    // only isValid() tells the two cases apart.
    QCOMPARE(index.pop(), 0u);
    QCOMPARE(index.up(), 0u);
    QVERIFY(!index.isValid());
    QCOMPARE(index, ContentIndex());
}

void ContentIndexTest::copyOnWrite()
{
    ContentIndex original(QStringLiteral("1.2"));
    const ContentIndex copy = original;
    original.push(7);
    QCOMPARE(copy.toString(), QStringLiteral("1.2"));
    QCOMPARE(original.toString(), QStringLiteral("7.1.2"));

    ContentIndex assigned;
    assigned = original;
    assigned = assigned;
    QCOMPARE(assigned, original);
    // Drops the 2 from the copy alone; the original must still read 7.1.2.
    assigned.up();
    QCOMPARE(original.toString(), QStringLiteral("7.1.2"));
}

void ContentIndexTest::equalityAndHash()
{
    ContentIndex pushed(QStringLiteral("2"));
    pushed.push(1);
    const ContentIndex parsed(QStringLiteral("1.2"));
    QVERIFY(pushed == parsed);
    QVERIFY(!(pushed != parsed));
    QCOMPARE(qHash(pushed), qHash(parsed));
    QVERIFY(parsed != ContentIndex(QStringLiteral("1.2.1")));
    QVERIFY(parsed != ContentIndex(QStringLiteral("2.1")));

    const QSet<ContentIndex> set {parsed, pushed, ContentIndex(QStringLiteral("1"))};
    // The pushed and the parsed 1.2 count once, which needs equality and hash to agree.
    QCOMPARE(set.size(), 2);
}

QTEST_GUILESS_MAIN(ContentIndexTest)
#include "contentindex_test.moc"
