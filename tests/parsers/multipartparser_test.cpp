// SPDX-License-Identifier: LGPL-2.1-or-later

#include "parsers/multipartparser.h"

#include <QElapsedTimer>
#include <QTest>

using Velmo::Parser::MultipartParser;

class MultipartParserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void boundaryWithLineBreak();
    void hugeInputsFinish();
};

void MultipartParserTest::split_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QByteArray>("epilogue");

    const QByteArray b("b");
    QTest::newRow("preamble, two parts, epilogue")
        << QByteArray("pre\n--b\none\n--b\ntwo\n--b--\nepi") << b << true << QByteArray("pre")
        << QList<QByteArray> {"one", "two"} << QByteArray("epi");
    QTest::newRow("nothing after the closing line")
        << QByteArray("--b\none\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"one"} << QByteArray();
    QTest::newRow("closing line without LF")
        << QByteArray("--b\none\n--b--") << b << true << QByteArray() << QList<QByteArray> {"one"} << QByteArray();
    QTest::newRow("no closing delimiter: the last part runs to the end")
        << QByteArray("--b\none\n--b\ntwo") << b << true << QByteArray() << QList<QByteArray> {"one", "two"}
        << QByteArray();
    QTest::newRow("adjacent delimiter lines make no part")
        << QByteArray("--b\n--b\nx\n--b\n--b\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"x", ""}
        << QByteArray();
    QTest::newRow("an empty line is an empty part") << QByteArray("--b\n\n--b\nx\n--b--\n") << b << true << QByteArray()
                                                    << QList<QByteArray> {"", "x"} << QByteArray();
    QTest::newRow("delimiter not at line start does not split")
        << QByteArray("--b\nx--b\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"x--b"} << QByteArray();
    QTest::newRow("the delimiter of a longer boundary does not split")
        << QByteArray("--b\none\n--b.1\n--b.1--\n--b\ntwo\n--b--\n") << b << true << QByteArray()
        << QList<QByteArray> {"one\n--b.1\n--b.1--", "two"} << QByteArray();
    QTest::newRow("text behind a delimiter makes it body text")
        << QByteArray("--b\none\n--b junk\n--b--x\n--b---\n--b--\nepi\n") << b << true << QByteArray()
        << QList<QByteArray> {"one\n--b junk\n--b--x\n--b---"} << QByteArray("epi\n");
    QTest::newRow("blanks, tabs and a CR behind a delimiter")
        << QByteArray("--b \t\none\n--b--\r\nepi") << b << true << QByteArray() << QList<QByteArray> {"one"}
        << QByteArray("epi");
    QTest::newRow("closing delimiter first")
        << QByteArray("pre\n--b--\nx\n") << b << false << QByteArray() << QList<QByteArray>() << QByteArray();
    QTest::newRow("no delimiter at all") << QByteArray("just text\n-- b\n") << b << false << QByteArray()
                                         << QList<QByteArray>() << QByteArray();
    QTest::newRow("empty source") << QByteArray() << b << false << QByteArray() << QList<QByteArray>() << QByteArray();
    QTest::newRow("delimiter line without LF: no part")
        << QByteArray("pre\n--b") << b << false << QByteArray("pre") << QList<QByteArray>() << QByteArray();
    QTest::newRow("delimiter at offset 1 gives an empty preamble")
        << QByteArray("\n--b\nx\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"x"} << QByteArray();
    QTest::newRow("CRLF data keeps the CR of a part's last line")
        << QByteArray("--b\r\none\r\n--b--\r\n") << b << true << QByteArray() << QList<QByteArray> {"one\r"}
        << QByteArray();
    QTest::newRow("multi-line parts and preamble")
        << QByteArray("a\nb\n--xyz\nh: 1\n\nbody\n\n--xyz\n\n--xyz--\n") << QByteArray("xyz") << true
        << QByteArray("a\nb") << QList<QByteArray> {"h: 1\n\nbody\n", ""} << QByteArray();
    QTest::newRow("the closing delimiter right behind a delimiter closes an empty part")
        << QByteArray("--b\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {""} << QByteArray();
}

void MultipartParserTest::split()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, boundary);
    QFETCH(bool, result);

    MultipartParser parser(source, boundary);
    QCOMPARE(parser.parse(), result);
    QTEST(parser.preamble(), "preamble");
    QTEST(parser.parts(), "parts");
    QTEST(parser.epilogue(), "epilogue");
}

// A boundary cannot hold a line break by RFC 2046, but one decoded from an RFC 2231 value can;
// its delimiter then spans lines and must still be found only at the start of a line.
void MultipartParserTest::boundaryWithLineBreak()
{
    MultipartParser parser(QByteArray("x\n--a\nb\none x--a\nb two\n--a\nc\n--a\nb--\nepi"), QByteArray("a\nb"));
    QVERIFY(parser.parse());
    QCOMPARE(parser.preamble(), QByteArray("x"));
    QCOMPARE(parser.parts(), (QList<QByteArray> {"one x--a\nb two\n--a\nc"}));
    QCOMPARE(parser.epilogue(), QByteArray("epi"));

    MultipartParser atStart(QByteArray("--a\nb\nx\n--a\nb--\n"), QByteArray("a\nb"));
    QVERIFY(atStart.parse());
    QCOMPARE(atStart.parts(), (QList<QByteArray> {"x"}));
}

// Only that these finish: each would take hours if the search restarted from the part's start
// or compared the delimiter across lines.
void MultipartParserTest::hugeInputsFinish()
{
    QElapsedTimer timer;
    timer.start();

    QByteArray dashes("--b\n");
    dashes += QByteArray("--c\n").repeated(25 * 1000 * 1000); // 100 MB of lines starting with "--"
    MultipartParser manyDashes(dashes, "b");
    QVERIFY(manyDashes.parse());
    QCOMPARE(manyDashes.parts().size(), 1);
    dashes.clear();

    QByteArray manyParts = QByteArray("--b\nx\n").repeated(100000) + "--b--\n";
    MultipartParser parts(manyParts, "b");
    QVERIFY(parts.parse());
    QCOMPARE(parts.parts().size(), 100000);

    const QByteArray longBoundary(100000, 'q');
    const QByteArray nearMisses = QByteArray("--" + longBoundary.left(99999) + "\n").repeated(200);
    MultipartParser longOne(nearMisses + "--" + longBoundary + "\nx", longBoundary);
    QVERIFY(longOne.parse());
    QCOMPARE(longOne.parts(), (QList<QByteArray> {"x"}));

    // Every line start matches all but the last byte of a delimiter that spans 20000 lines.
    const QByteArray lineBoundary = QByteArray("q\n--").repeated(20000) + "X";
    MultipartParser spanning(QByteArray("--q\n").repeated(1000000), lineBoundary);
    QVERIFY(!spanning.parse());

    QVERIFY2(timer.elapsed() < 120000, "splitting took far too long");
}

QTEST_GUILESS_MAIN(MultipartParserTest)
#include "multipartparser_test.moc"
