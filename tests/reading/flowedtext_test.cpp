// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/flowedtext.h>
#include <velmo/message.h>

#include <QTest>

using namespace Velmo;
using Flowed::Paragraph;
using Paragraphs = QVector<Paragraph>;
// Checks the decoding of format=flowed text into paragraphs with quote depths, the encoding back
// into wrapped lines, and the unflowed text of whole messages. Most tests come in pairs: the _data
// function fills a table, and Qt Test runs the test function once per row, where QFETCH reads the
// columns by name, so names and types must agree on both sides. The round trip feeds the encoder's
// output to the decoder and needs the same paragraphs back. The last test reads a corpus message.
// The metatype declaration lets a paragraph list be a table column.
Q_DECLARE_METATYPE(Paragraphs)

namespace QTest {
// QCOMPARE uses this specialization to print both lists when they differ, each paragraph as
// [depth|text], so depth 1 with text "a" prints as [1|a]. It must stand before the first
// comparison of such lists.
template<>
char *toString(const Paragraphs &paragraphs)
{
    QByteArray s;
    for (const Paragraph &p : paragraphs) {
        s += '[' + QByteArray::number(p.quoteDepth) + "|" + p.text.toUtf8() + ']';
    }
    // Qt Test frees the result with delete[], and s ends with this function, so the text has to be
    // copied to the heap.
    return qstrdup(s.constData());
}
} // namespace QTest

class FlowedTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void roundTrip_data();
    void roundTrip();
    void unflowedText_data();
    void unflowedText();
    void corpusDelSp();
};

void FlowedTextTest::decode_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("delSp");
    QTest::addColumn<Paragraphs>("expected");

    // A space before the line break marks a soft break: "one " and "two " run on, "three" has none
    // and ends the paragraph. Without delsp that space stays as the gap between the words.
    QTest::newRow("soft breaks join") << QStringLiteral("one \ntwo \nthree\nnext\n") << false
                                      << Paragraphs {{0, QStringLiteral("one two three")}, {0, QStringLiteral("next")}};
    // Here the space only marks the break and goes with it. The literal is split after \xdf
    // because a hex escape takes in every hex digit that follows, and the "a" would become part of
    // it.
    QTest::newRow("delsp=yes deletes the space") << QStringLiteral("Gro\xdf"
                                                                   "ar \ntig\n")
                                                 << true
                                                 << Paragraphs {{0,
                                                        QStringLiteral("Gro\xdf"
                                                                       "artig")}};
    // The space has to be recognised in front of CR LF too, and no CR may be left in the text.
    QTest::newRow("CR LF line ends") << QStringLiteral("a \r\nb\r\n") << false
                                     << Paragraphs {{0, QStringLiteral("a b")}};
    QTest::newRow("quote depths") << QStringLiteral(">> deep \n>> on\n> shallow\nplain\n") << false
                                  << Paragraphs {{2, QStringLiteral("deep on")}, {1, QStringLiteral("shallow")},
                                         {0, QStringLiteral("plain")}};
    // The space asks for a join, but depth 1 meets depth 0, so the paragraph ends there and keeps
    // its trailing space.
    QTest::newRow("depth change ends a flowed paragraph") << QStringLiteral(
        "> quoted \nreply\n") << false << Paragraphs {{1, QStringLiteral("quoted ")}, {0, QStringLiteral("reply")}};
    // Just one leading space goes, so two leave one. Quote marks are counted before that: " >" is
    // the text ">" at depth 0.
    QTest::newRow("stuffing removed once")
        << QStringLiteral("  two\n From x\n >\n") << false
        << Paragraphs {{0, QStringLiteral(" two")}, {0, QStringLiteral("From x")}, {0, QStringLiteral(">")}};
    // "-- " ends in a space like a soft line, yet it neither takes in "Joe" nor gets joined to the
    // "bye " before it.
    QTest::newRow("signature separator stays fixed")
        << QStringLiteral("bye \n-- \nJoe\n") << false
        << Paragraphs {{0, QStringLiteral("bye ")}, {0, QStringLiteral("-- ")}, {0, QStringLiteral("Joe")}};
    // A lone ">" is an empty paragraph of depth 1, and the last line counts although no line feed
    // ends it.
    QTest::newRow("empty lines are paragraphs")
        << QStringLiteral("a\n\n>\nb") << false
        << Paragraphs {{0, QStringLiteral("a")}, {0, QString()}, {1, QString()}, {0, QStringLiteral("b")}};
    QTest::newRow("soft last line") << QStringLiteral("end ") << false << Paragraphs {{0, QStringLiteral("end ")}};
    QTest::newRow("empty") << QString() << false << Paragraphs();
}

void FlowedTextTest::decode()
{
    QFETCH(QString, input);
    QFETCH(bool, delSp);
    QFETCH(Paragraphs, expected);
    QCOMPARE(Flowed::decode(input, delSp), expected);
}

void FlowedTextTest::encode_data()
{
    QTest::addColumn<Paragraphs>("paragraphs");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // With its trailing space the first line is exactly eight characters, the full width.
    QTest::newRow("wrapped at the last space that fits")
        << Paragraphs {{0, QStringLiteral("aaa bbb ccc ddd")}} << 8 << QStringLiteral("aaa bbb \nccc ddd\n");
    // A word longer than the width is never split; it gets a line of its own, here ten letters and
    // the soft space at width 5.
    QTest::newRow("long word alone") << Paragraphs {{0, QStringLiteral("a bbbbbbbbbb c")}} << 5
                                     << QStringLiteral("a \nbbbbbbbbbb \nc\n");
    // These three line starts would be misread or altered on the way: a space as stuffing, ">" as
    // a quote mark, "From " as an mbox separator. One added space shields each.
    QTest::newRow("stuffing") << Paragraphs {{0, QStringLiteral(" lead")}, {0, QStringLiteral(">not quoted")},
        {0, QStringLiteral("From me")}}
                              << 78 << QStringLiteral("  lead\n >not quoted\n From me\n");
    // Seven characters would fit into eight, but ">> " makes them ten, so the line is broken.
    QTest::newRow("quote marks count in the width")
        << Paragraphs {{2, QStringLiteral("aaa bbb")}} << 8 << QStringLiteral(">> aaa \n>> bbb\n");
    QTest::newRow("empty quoted line has no space") << Paragraphs {{1, QString()}} << 78 << QStringLiteral(">\n");
    // A space left at the end would make the line soft and pull the next paragraph into it.
    QTest::newRow("trailing spaces dropped")
        << Paragraphs {{0, QStringLiteral("end  ")}} << 78 << QStringLiteral("end\n");
    QTest::newRow("signature separator") << Paragraphs {{0, QStringLiteral("-- ")}} << 78 << QStringLiteral("-- \n");
    // Breaking at the only space would leave "-- " on a line, which decodes as a signature
    // separator, so the line may exceed the width of 4.
    QTest::newRow("no soft line reads as separator")
        << Paragraphs {{0, QStringLiteral("-- abc")}} << 4 << QStringLiteral("-- abc\n");
    // A line feed inside a paragraph gives two fixed lines, each with its own quote mark. They
    // decode as two paragraphs, so such text does not survive a round trip.
    QTest::newRow("line break in a paragraph")
        << Paragraphs {{1, QStringLiteral("a\nb")}} << 78 << QStringLiteral("> a\n> b\n");
}

void FlowedTextTest::encode()
{
    QFETCH(Paragraphs, paragraphs);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(Flowed::encode(paragraphs, width), expected);
}

void FlowedTextTest::roundTrip_data()
{
    QTest::addColumn<Paragraphs>("paragraphs");

    // Runs of spaces must survive wherever a line is broken, and the hyphenated word has 86
    // characters, more than a line of 78 can hold.
    const QString longText = QStringLiteral(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua.  Two spaces,   three spaces, and a very-long-hyphenated-word-that-goes-on-and-on-and-on-"
        "and-on-past-the-width-of-any-line end.");
    QTest::newRow("long paragraphs at depths")
        << Paragraphs {{0, longText}, {1, longText}, {3, longText}, {0, QString()}};
    QTest::newRow("lines that need stuffing") << Paragraphs {{0, QStringLiteral(">> looks quoted ") + longText},
        {0, QStringLiteral("From here on ") + longText}, {0, QStringLiteral("   indented")}};
    QTest::newRow("signature") << Paragraphs {
        {0, QStringLiteral("Regards,")}, {0, QStringLiteral("-- ")}, {0, QStringLiteral("Joe")}};
    // The repeated text ends in a space, which the encoder would drop, so it is trimmed to compare
    // equal afterwards.
    QTest::newRow("non-ASCII") << Paragraphs {
        {0, QString::fromUtf8("Grüße aus Köln, 東京 und München ").repeated(5).trimmed()}};
}

void FlowedTextTest::roundTrip()
{
    QFETCH(Paragraphs, paragraphs);
    const QString flowed = Flowed::encode(paragraphs);
    for (const QString &line : flowed.split(QLatin1Char('\n'))) {
        // Only the line with the overlong word may pass 78 characters, as it can't be broken.
        if (!line.contains(QLatin1String("very-long"))) {
            QVERIFY2(line.size() <= 78, qPrintable(line));
        }
    }
    QCOMPARE(Flowed::decode(flowed), paragraphs);
}

void FlowedTextTest::unflowedText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expected");

    // The parameter value is matched in any case. Quote marks are written again before the joined
    // line, and each paragraph ends in a line feed.
    QTest::newRow("flowed, quoted") << QByteArray("Content-Type: text/plain; format=Flowed\n\n> a \n> b\nc \nd\n")
                                    << QStringLiteral("> a b\nc d\n");
    QTest::newRow("delsp=yes") << QByteArray("Content-Type: text/plain; format=flowed; DelSp=Yes\n\nab \ncd\n")
                               << QStringLiteral("abcd\n");
    // Without format=flowed the space before the break means nothing and stays. This text comes
    // back without its last line feed, unlike the flowed rows.
    QTest::newRow("fixed text stays") << QByteArray("Content-Type: text/plain\n\na \nb\n") << QStringLiteral("a \nb");
}

void FlowedTextTest::unflowedText()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, expected);
    Message m;
    m.setContent(message);
    m.parse();
    QCOMPARE(Flowed::unflowedText(&m), expected);
    QCOMPARE(Flowed::unflowedText(nullptr), QString());
}

void FlowedTextTest::corpusDelSp()
{
    REQUIRE_CORPUS();
    const QByteArray raw = TestSupport::corpusMessage(QStringLiteral("mimekit/issue1130.txt"));
    QVERIFY(!raw.isEmpty());
    Message m;
    m.setContent(raw);
    m.parse();
    // Quoted-printable soft breaks come first; then each flowed line's space goes (delsp=yes),
    // also where this writer meant it as a word break and added none of its own.
    const QString text = Flowed::unflowedText(&m);
    // "isa" and "therecord" are the expected result, not slips in typing.
    QCOMPARE(text,
        QStringLiteral("We should have access, and apparently did a few months ago, but now there isa \"You do "
                       "not currently have access to this content.\" at the bottom of therecord\n\nThe URL "
                       "in question URL:\nhttps://example.com/\n"));
}

// Runs without a GUI application, so no display is needed. The moc file is included at the end
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(FlowedTextTest)
#include "flowedtext_test.moc"
