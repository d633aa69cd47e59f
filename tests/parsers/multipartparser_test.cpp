// SPDX-License-Identifier: LGPL-2.1-or-later

#include "parsers/multipartparser.h"
#include "testsupport.h"

#include <QTest>

using Velmo::Parser::MultipartParser;

// Splits multipart bodies with MultipartParser and compares preamble, parts and epilogue byte for
// byte. Each test builds a parser from source and boundary, calls parse() and then reads the
// results. The rows of split_data() fix what counts as a delimiter line and which line breaks
// belong to it, and boundaryWithLineBreak() does so for a delimiter that spans lines.
// splittingIsLinear() times bodies made to be costly for a careless search.
class MultipartParserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void boundaryWithLineBreak();
    void splittingIsLinear();
};

// A row with result false still states all three outputs, since split() compares them after a
// failed parse as well.
void MultipartParserTest::split_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QByteArray>("epilogue");

    const QByteArray b("b");
    // The line break before a delimiter belongs to the delimiter, so "pre", "one" and "two" end
    // without LF. The epilogue starts behind the line end of the closing line.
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
    // Of two adjacent delimiter lines the first is dropped. The empty second part comes from the
    // last "--b" line, which the closing delimiter follows directly.
    QTest::newRow("adjacent delimiter lines make no part")
        << QByteArray("--b\n--b\nx\n--b\n--b\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"x", ""}
        << QByteArray();
    // Unlike adjacent delimiter lines, these have an empty line between them, and its LF is the
    // one that belongs to the second delimiter. That leaves a part of no bytes.
    QTest::newRow("an empty line is an empty part") << QByteArray("--b\n\n--b\nx\n--b--\n") << b << true << QByteArray()
                                                    << QList<QByteArray> {"", "x"} << QByteArray();
    QTest::newRow("delimiter not at line start does not split")
        << QByteArray("--b\nx--b\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"x--b"} << QByteArray();
    QTest::newRow("the delimiter of a longer boundary does not split")
        << QByteArray("--b\none\n--b.1\n--b.1--\n--b\ntwo\n--b--\n") << b << true << QByteArray()
        << QList<QByteArray> {"one\n--b.1\n--b.1--", "two"} << QByteArray();
    // Only blanks, tabs and a CR may follow a delimiter on its line. Other text, even a third '-'
    // behind "--b--", turns the line into content of the current part.
    QTest::newRow("text behind a delimiter makes it body text")
        << QByteArray("--b\none\n--b junk\n--b--x\n--b---\n--b--\nepi\n") << b << true << QByteArray()
        << QList<QByteArray> {"one\n--b junk\n--b--x\n--b---"} << QByteArray("epi\n");
    QTest::newRow("blanks, tabs and a CR behind a delimiter")
        << QByteArray("--b \t\none\n--b--\r\nepi") << b << true << QByteArray() << QList<QByteArray> {"one"}
        << QByteArray("epi");
    // With no part opened before the closing line the parse fails, and "pre" is not reported as
    // preamble.
    QTest::newRow("closing delimiter first")
        << QByteArray("pre\n--b--\nx\n") << b << false << QByteArray() << QList<QByteArray>() << QByteArray();
    QTest::newRow("no delimiter at all") << QByteArray("just text\n-- b\n") << b << false << QByteArray()
                                         << QList<QByteArray>() << QByteArray();
    QTest::newRow("empty source") << QByteArray() << b << false << QByteArray() << QList<QByteArray>() << QByteArray();
    // The preamble is already set when the parse fails here: the delimiter is recognised, but no
    // line follows it that could begin a part.
    QTest::newRow("delimiter line without LF: no part")
        << QByteArray("pre\n--b") << b << false << QByteArray("pre") << QList<QByteArray>() << QByteArray();
    QTest::newRow("delimiter at offset 1 gives an empty preamble")
        << QByteArray("\n--b\nx\n--b--\n") << b << true << QByteArray() << QList<QByteArray> {"x"} << QByteArray();
    // Only the LF is taken as the delimiter's line break, so callers with CRLF data get a trailing
    // CR in each part. The parser does not convert line ends.
    QTest::newRow("CRLF data keeps the CR of a part's last line")
        << QByteArray("--b\r\none\r\n--b--\r\n") << b << true << QByteArray() << QList<QByteArray> {"one\r"}
        << QByteArray();
    // Just one LF goes to the delimiter: "body\n\n--xyz" leaves "body\n" in the part.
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
    // QTEST finds the expected value by column name, so these strings must match the names in
    // split_data().
    QTEST(parser.preamble(), "preamble");
    QTEST(parser.parts(), "parts");
    QTEST(parser.epilogue(), "epilogue");
}

// A boundary cannot hold a line break by RFC 2046, but one decoded from an RFC 2231 value can;
// its delimiter then spans lines and must still be found only at the start of a line.
void MultipartParserTest::boundaryWithLineBreak()
{
    // The delimiter is "--a\nb". In "one x--a\nb two" it does not begin a line, and "--a\nc"
    // matches only its first line, so both stay in the single part.
    MultipartParser parser(QByteArray("x\n--a\nb\none x--a\nb two\n--a\nc\n--a\nb--\nepi"), QByteArray("a\nb"));
    QVERIFY(parser.parse());
    QCOMPARE(parser.preamble(), QByteArray("x"));
    QCOMPARE(parser.parts(), (QList<QByteArray> {"one x--a\nb two\n--a\nc"}));
    QCOMPARE(parser.epilogue(), QByteArray("epi"));

    // At the very start of the source no line break precedes the delimiter, which must be found
    // all the same.
    MultipartParser atStart(QByteArray("--a\nb\nx\n--a\nb--\n"), QByteArray("a\nb"));
    QVERIFY(atStart.parse());
    QCOMPARE(atStart.parts(), (QList<QByteArray> {"x"}));
}

namespace {

// A body and the boundary to split it at.
struct Split
{
    QByteArray body;
    QByteArray boundary;
};

} // namespace

// Splitting takes time linear in the size: it would be quadratic if the search restarted from
// the part's start or compared the delimiter across lines.
void MultipartParserTest::splittingIsLinear()
{
    using TestSupport::measureGrowth;
    // The first function builds the input for a size n and the second is the work that is timed. A
    // failing QVERIFY inside it leaves only that function, not the test.
    const auto lines = measureGrowth(
        250000,
        [](int n) {
            // No line after the first is a delimiter and nothing closes the part, so all the "--c"
            // lines end up in one part.
            return Split {"--b\n" + QByteArray("--c\n").repeated(n), "b"};
        },
        [](const Split &in) {
            MultipartParser parser(in.body, in.boundary);
            QVERIFY(parser.parse());
            QCOMPARE(parser.parts().size(), 1);
        });
    QVERIFY2(lines.isLinear(), ("lines starting with --: " + lines.report()).constData());

    const auto parts = measureGrowth(
        20000,
        [](int n) {
            return Split {QByteArray("--b\nx\n").repeated(n) + "--b--\n", "b"};
        },
        [](const Split &in) {
            MultipartParser parser(in.body, in.boundary);
            QVERIFY(parser.parse());
            // The timed function sees only the body, so the number of parts is counted from it:
            // each "x" line between two line breaks is one part.
            QCOMPARE(parser.parts().size(), int(in.body.count("\nx\n")));
        });
    QVERIFY2(parts.isLinear(), ("many parts: " + parts.report()).constData());

    // Lines that match all of a long delimiter but its last byte.
    const QByteArray longBoundary(1000, 'q');
    // The near misses are 999 times 'q' behind "--", one short of the boundary. They land in the
    // preamble, and only the last line opens a part, "x".
    const auto nearMisses = measureGrowth(
        2000,
        [&](int n) {
            return Split {QByteArray("--" + longBoundary.chopped(1) + "\n").repeated(n) + "--" + longBoundary + "\nx",
                longBoundary};
        },
        [](const Split &in) {
            MultipartParser parser(in.body, in.boundary);
            QVERIFY(parser.parse());
            QCOMPARE(parser.parts(), (QList<QByteArray> {"x"}));
        });
    QVERIFY2(nearMisses.isLinear(), ("near misses: " + nearMisses.report()).constData());

    // Every line start matches all but the last byte of a delimiter that spans many lines.
    const auto spanning = measureGrowth(
        1000,
        [](int n) {
            // The delimiter is n times "--q\n" followed by "--X". With n = 1000, comparing it anew
            // at each of the 50000 line starts would take about 200 million byte comparisons. The
            // body has no 'X', so the parse must fail.
            return Split {QByteArray("--q\n").repeated(50 * n), QByteArray("q\n--").repeated(n) + "X"};
        },
        [](const Split &in) {
            MultipartParser parser(in.body, in.boundary);
            QVERIFY(!parser.parse());
        });
    QVERIFY2(spanning.isLinear(), ("delimiter across lines: " + spanning.report()).constData());
}

QTEST_GUILESS_MAIN(MultipartParserTest)
#include "multipartparser_test.moc"
