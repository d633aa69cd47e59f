// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/tarsk.h"
#include "testsupport.h"

#include <QTest>

using namespace Tarsk;

// Runs decodeRFC2047String() over tables of encoded header texts. The _data() slots fill named
// columns, and QTest calls the slot of the matching name once per row, which fetches the columns
// by the same names and compares the result. One table looks at the decoded text alone, a second
// one adds the default charset, the force option and the charset reported back. The last pair
// measures how run time grows with the size of awkward input. Rows share no state, so they can be
// added in any order.
class Rfc2047Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void charsets_data();
    void charsets();
    void nullUsedCharset();
    void corpusStatefulCharset();
    void hostileInputIsLinear_data();
    void hostileInputIsLinear();
};

void Rfc2047Test::decode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    // RFC 2047 section 8
    QTest::newRow("8: single word") << QByteArray("(=?ISO-8859-1?Q?a?=)") << QStringLiteral("(a)");
    QTest::newRow("8: word and text") << QByteArray("(=?ISO-8859-1?Q?a?= b)") << QStringLiteral("(a b)");
    // White space between two encoded words is dropped, because it only serves to split a long
    // text into words; the blank here does not reach the result.
    QTest::newRow("8: adjacent words") << QByteArray("(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)")
                                       << QStringLiteral("(ab)");
    QTest::newRow("8: two spaces between words")
        << QByteArray("(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)") << QStringLiteral("(ab)");
    // A folded line break with its indentation counts as the same kind of white space as a blank
    // and vanishes with it.
    QTest::newRow("8: folding between words")
        << QByteArray("(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)") << QStringLiteral("(ab)");
    QTest::newRow("8: encoded underscore") << QByteArray("(=?ISO-8859-1?Q?a_b?=)") << QStringLiteral("(a b)");
    // The blank between the words goes, but the underscore inside the second word is content: "a"
    // followed by " b" gives "a b". This is how a visible space between two words has to be sent.
    QTest::newRow("8: space in the second word")
        << QByteArray("(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)") << QStringLiteral("(a b)");
    QTest::newRow("8: display name") << QByteArray("=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>")
                                     << QStringLiteral("Keith Moore <moore@cs.utk.edu>");
    QTest::newRow("8: Latin-1") << QByteArray("=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=")
                                << QStringLiteral("Keld Jørn Simonsen");
    QTest::newRow("8: word then text") << QByteArray("=?ISO-8859-1?Q?Andr=E9?= Pirard")
                                       << QStringLiteral("André Pirard");
    // The first word decodes to "If you can read this yo" and the second to "u understand the
    // example.", so a blank kept at the join would split "you".
    QTest::newRow("8: B words in two charsets")
        << QByteArray("=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\n"
                      "    =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=")
        << QStringLiteral("If you can read this you understand the example.");
    QTest::newRow("8: two umlauts") << QByteArray("=?ISO-8859-1?Q?Patrik_F=E4ltstr=F6m?=")
                                    << QStringLiteral("Patrik Fältström");
    QTest::newRow("words separated by text") << QByteArray("=?utf-8?q?a?= - =?utf-8?q?b?=") << QStringLiteral("a - b");
    // Only white space with an encoded word on both sides is dropped. "Re:" is plain text, so the
    // blank after it stays.
    QTest::newRow("space before the first word kept") << QByteArray("Re: =?utf-8?q?b?=") << QStringLiteral("Re: b");
    // A word is recognised in the middle of other text, with no white space around it.
    QTest::newRow("word inside a word") << QByteArray("x=?utf-8?q?b?=y") << QStringLiteral("xby");
    // Both the encoding letter and the hex digits may be lower case; the two words carry the same
    // bytes, J C3 B6 r g.
    QTest::newRow("lower-case encodings")
        << QByteArray("=?utf-8?b?SsO2cmc=?= =?utf-8?q?J=c3=b6rg?=") << QStringLiteral("JörgJörg");
    QTest::newRow("RFC 2231 language dropped")
        << QByteArray("=?US-ASCII*EN?Q?Keith_Moore?=") << QStringLiteral("Keith Moore");
    QTest::newRow("empty encoded text") << QByteArray("a =?utf-8?q?\?= b") << QStringLiteral("a  b");
    // 0xC3 ends the first word and 0xB6 begins the second. They give "ö" only if charset decoding
    // carries over from word to word; decoding each word alone would yield two broken characters.
    QTest::newRow("character split between words")
        << QByteArray("=?utf-8?q?J=C3?= =?utf-8?q?=B6rg?=") << QStringLiteral("Jörg");
    // A question mark ends the encoded text only when "=" follows it.
    QTest::newRow("stray '?' in the text") << QByteArray("=?utf-8?q?a?b?=") << QStringLiteral("a?b");
    // Each ISO-2022-JP word ends in ASCII (RFC 1468); the next one's ESC $ B follows its ESC ( B.
    QTest::newRow("ISO-2022-JP words one after another")
        << QByteArray("=?iso-2022-jp?B?GyRCRnwbKEI=?= =?iso-2022-jp?B?GyRCS1wbKEI=?=") << QStringLiteral("日本");
    // malformed words stay literal
    QTest::newRow("truncated word") << QByteArray("=?utf-8?q?abc") << QStringLiteral("=?utf-8?q?abc");
    // After a start that leads nowhere the scan must go on inside it. The literal part includes
    // the blank before the good word, since what precedes that blank is plain text.
    QTest::newRow("truncated word before a good one")
        << QByteArray("=?utf-8?q?abc =?utf-8?q?def?=") << QStringLiteral("=?utf-8?q?abc def");
    QTest::newRow("unknown encoding") << QByteArray("=?utf-8?x?abc?=") << QStringLiteral("=?utf-8?x?abc?=");
    // Only the one-letter names count. "YQ==" would decode to "a", but the long name makes the
    // whole word literal.
    QTest::newRow("encoding name too long")
        << QByteArray("=?utf-8?base64?YQ==?=") << QStringLiteral("=?utf-8?base64?YQ==?=");
    QTest::newRow("white space in the charset") << QByteArray("=?utf 8?q?a?=") << QStringLiteral("=?utf 8?q?a?=");
    QTest::newRow("white space in the text") << QByteArray("=?utf-8?q?a b?=") << QStringLiteral("=?utf-8?q?a b?=");
    QTest::newRow("missing fields") << QByteArray("=?utf-8?= =?\?=") << QStringLiteral("=?utf-8?= =?\?=");
    // "=?x" is no word, so it acts as plain text and keeps the blanks on both of its sides.
    QTest::newRow("space kept next to a malformed word")
        << QByteArray("=?utf-8?q?a?= =?x =?utf-8?q?b?=") << QStringLiteral("a =?x b");
    // An "=" without two hex digits after it is kept as it is, both before "ZZ" and at the end of
    // the encoded text.
    QTest::newRow("bad escapes inside a word") << QByteArray("=?utf-8?q?100=ZZ=?=") << QStringLiteral("100=ZZ=");
    // Characters outside the base64 alphabet are skipped: "Zm9v" gives "foo", the "!" is passed
    // over, "YmFy" gives "bar".
    QTest::newRow("garbage inside a B word") << QByteArray("=?utf-8?b?Zm9v!YmFy?=") << QStringLiteral("foobar");
    QTest::newRow("lone '=?'") << QByteArray("a =? b ?= c") << QStringLiteral("a =? b ?= c");
    QTest::newRow("empty") << QByteArray() << QString();
}

void Rfc2047Test::decode()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    // No default charset is passed, and the text outside the words is ASCII, so these results rest
    // on the charsets the words name.
    QCOMPARE(decodeRFC2047String(input, nullptr), expected);
}

// usedCS is the charset reported back: that of the last word naming a known one, else the default,
// else ISO-8859-1. It keeps the spelling of the word or the caller, and QByteArray compares it
// case-sensitively.
void Rfc2047Test::charsets_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("defaultCS");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("usedCS");
    QTest::newRow("no words, no default")
        << QByteArray("J\xf6rg") << QByteArray() << false << QStringLiteral("Jörg") << QByteArray("ISO-8859-1");
    QTest::newRow("no words, UTF-8 default")
        << QByteArray("J\xc3\xb6rg") << QByteArray("utf-8") << false << QStringLiteral("Jörg") << QByteArray("utf-8");
    // The default is reported unchanged even though no codec exists for it and the bytes are read
    // as Latin-1.
    QTest::newRow("unknown default reads Latin-1") << QByteArray("J\xf6rg") << QByteArray("x-nothing") << false
                                                   << QStringLiteral("Jörg") << QByteArray("x-nothing");
    QTest::newRow("word charset as written") << QByteArray("=?utf-8?q?J=C3=B6rg?=") << QByteArray("ISO-8859-1") << false
                                             << QStringLiteral("Jörg") << QByteArray("utf-8");
    QTest::newRow("last word's charset") << QByteArray("=?iso-8859-1?q?J=F6rg?= =?koi8-r?q?=F0?=") << QByteArray()
                                         << false << QStringLiteral("JörgП") << QByteArray("koi8-r");
    QTest::newRow("language not part of the charset") << QByteArray("=?utf-8*de?q?J=C3=B6rg?=") << QByteArray() << false
                                                      << QStringLiteral("Jörg") << QByteArray("utf-8");
    // The byte F6 is read as Latin-1, not in the UTF-8 default, where a lone F6 would be
    // malformed. The report names the default all the same.
    QTest::newRow("unknown word charset reads Latin-1") << QByteArray("=?x-unknown?q?J=F6rg?=") << QByteArray("utf-8")
                                                        << false << QStringLiteral("Jörg") << QByteArray("utf-8");
    QTest::newRow("empty word charset takes the default") << QByteArray("=?\?q?J=C3=B6rg?=") << QByteArray("utf-8")
                                                          << false << QStringLiteral("Jörg") << QByteArray("utf-8");
    // The same text comes in two forms: E9 in the plain part is read in the default charset, C3 A9
    // in the word as UTF-8. The word comes last and decides the report.
    QTest::newRow("text and words in their own charsets")
        << QByteArray("\xe9t\xe9 =?utf-8?q?=C3=A9t=C3=A9?=") << QByteArray("ISO-8859-1") << false
        << QStringLiteral("été été") << QByteArray("utf-8");
    // The word is labelled ISO-8859-1 but holds UTF-8 bytes. Forcing the default overrides the
    // label; by the label, C3 B6 would come out as two characters.
    QTest::newRow("forced default") << QByteArray("=?iso-8859-1?q?J=C3=B6rg?= J\xc3\xb6rg") << QByteArray("UTF-8")
                                    << true << QStringLiteral("Jörg Jörg") << QByteArray("UTF-8");
}

void Rfc2047Test::charsets()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, defaultCS);
    QFETCH(bool, force);
    QFETCH(QString, expected);
    QFETCH(QByteArray, usedCS);
    // Starts with a value no row expects, so a decoder that leaves the variable untouched fails
    // the second comparison.
    QByteArray used("stale");
    QCOMPARE(decodeRFC2047String(input, &used, defaultCS, force ? ForceDefaultCharset : NoOption), expected);
    QCOMPARE(used, usedCS);
}

void Rfc2047Test::nullUsedCharset()
{
    QCOMPARE(decodeRFC2047String("=?utf-8?q?x?=", nullptr, "utf-8"), QStringLiteral("x"));
}

// A Subject of two B words in ISO-2022-JP, a stateful charset, folded between the words.
void Rfc2047Test::corpusStatefulCharset()
{
    REQUIRE_CORPUS();
    const QByteArray message = TestSupport::corpusFile(QStringLiteral("mimekit/japanese.txt"));
    QVERIFY(!message.isEmpty());
    // 9 is the length of "Subject: ", so start is the first byte of the field's value.
    const int start = message.indexOf("Subject: ") + 9;
    // The inner search finds the end of the first line and the outer one the end of the second, so
    // the slice holds the fold but not the final LF. This fits a Subject of exactly two lines.
    const int end = message.indexOf("\n", message.indexOf("\n", start) + 1);
    QByteArray used;
    QCOMPARE(decodeRFC2047String(message.mid(start, end - start), &used, "ISO-8859-1"),
        QStringLiteral("日本語メールテスト (testing Japanese emails)"));
    QCOMPARE(used, QByteArray("ISO-2022-JP"));
}

// Inputs that make a naive scanner rescan the rest of the text for every word it tries.
void Rfc2047Test::hostileInputIsLinear_data()
{
    using TestSupport::repeating;
    QTest::addColumn<TestSupport::Input>("input");
    // The starts have their charset and encoding fields but never a "?=", so a search for the
    // close from each of them would run to the end of the text.
    QTest::newRow("word starts without a close") << repeating("=?a?q?x");
    QTest::newRow("only word starts") << repeating("=?");
    QTest::newRow("long charset fields") << repeating("=?aaaaaaaaaa");
    QTest::newRow("one open word, long text") << repeating("xxxxxxxx", "=?utf-8?q?");
    // The only close stands at the very end, and the blank after "x" rules out each candidate long
    // before it.
    QTest::newRow("closes far away") << repeating("=?a?b?x ", QByteArray(), "?=");
    QTest::newRow("many good words") << repeating("=?utf-8?b?SsO2cmc=?= ");
    // Starts and closes overlap here, as a repeated "?=?" contains both "=?" and "?=".
    QTest::newRow("question marks") << repeating("?=?");
}

void Rfc2047Test::hostileInputIsLinear()
{
    QFETCH(TestSupport::Input, input);
    // The first argument counts repetitions, not bytes. A failing QVERIFY in the lambda returns
    // from the lambda alone, but QTest still records the failure.
    const auto growth = TestSupport::measureGrowth(
        50000, input, [](const QByteArray &text) { QVERIFY(!decodeRFC2047String(text, nullptr).isEmpty()); });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

QTEST_GUILESS_MAIN(Rfc2047Test)
#include "rfc2047_test.moc"
