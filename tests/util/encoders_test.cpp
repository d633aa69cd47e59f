// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/encoders.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextCodec>

#include <iterator>

using namespace Velmo;

// Checks how header text becomes RFC 2047 encoded words. encodeWordsInText works on words
// separated by spaces, while encodeWordsAroundSpecials keeps address specials such as '<' and '@'
// as they are and encodes the runs between them. The table tests compare exact bytes, including
// the choice between the Q and B forms; the last test feeds random text to both functions and
// checks only that the output is 7-bit and has no line break. One test replaces the locale codec,
// which the whole process shares, and resets it before comparing.
class EncodersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeWordsInText_data();
    void encodeWordsInText();
    void unknownOrEmptyCharsetUsesLocale_data();
    void unknownOrEmptyCharsetUsesLocale();
    void encodeWordsAroundSpecials_data();
    void encodeWordsAroundSpecials();
    void outputIsOneSafeLine();
};

void EncodersTest::encodeWordsInText_data()
{
    QTest::addColumn<QString>("text");
    // The name is written into the encoded word as the caller spelled it, except where the text
    // does not fit the charset or, in the last row, the name itself holds a line break.
    QTest::addColumn<QByteArray>("charset");
    // When true, an address special is reason enough to encode a word, even one that is pure
    // ASCII.
    QTest::addColumn<bool>("addressHeader");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one word in Q") << QStringLiteral("Hello Jörg and you") << QByteArray("iso-8859-1") << false
                                   << QByteArray("Hello =?iso-8859-1?Q?J=F6rg?= and you");
    // "aus" needs no encoding but lies between two words that do, so all three share one encoded
    // word, with '_' for each space.
    QTest::newRow("plain word between two encoded ones")
        << QStringLiteral("Grüße aus Köln") << QByteArray("iso-8859-1") << false
        << QByteArray("=?iso-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=");
    // ISO-8859-1 has no euro sign, so the charset becomes utf-8: U+20AC is E2 82 AC, in base64
    // "4oKs". The words before it stay plain.
    QTest::newRow("unrepresentable character switches to UTF-8 and B") << QStringLiteral(
        "Preis 5 \u20ac") << QByteArray("iso-8859-1") << false << QByteArray("Preis 5 =?utf-8?B?4oKs?=");
    QTest::newRow("ASCII unchanged") << QStringLiteral("Hello, World.") << QByteArray("utf-8") << false
                                     << QByteArray("Hello, World.");
    QTest::newRow("ASCII without specials unchanged in address mode")
        << QStringLiteral("John Doe") << QByteArray("utf-8") << true << QByteArray("John Doe");
    // The comma belongs to the word "Doe,", so it goes into the base64 with it; "John" has no
    // special and stays plain.
    QTest::newRow("address special encodes its word")
        << QStringLiteral("Doe, John") << QByteArray("utf-8") << true << QByteArray("=?utf-8?B?RG9lLA==?= John");
    // In Q a bare '_' means a space, '=' starts an escape and '?' delimits the fields, so each
    // must be escaped to survive decoding.
    QTest::newRow("Q encodes all punctuation") << QStringLiteral("x_=?.ü") << QByteArray("iso-8859-1") << false
                                               << QByteArray("=?iso-8859-1?Q?x=5F=3D=3F=2E=FC?=");
    QTest::newRow("charset name kept as given")
        << QStringLiteral("\u20acuro") << QByteArray("ISO-8859-15") << false << QByteArray("=?ISO-8859-15?Q?=A4uro?=");
    // One byte per character is not what selects Q: windows-1252 has that too, yet gets B, here E4
    // as "5A==".
    QTest::newRow("8859 search is case-sensitive, other charsets get B")
        << QStringLiteral("ä") << QByteArray("windows-1252") << false << QByteArray("=?windows-1252?B?5A==?=");
    QTest::newRow("UTF-8 gets B") << QStringLiteral("Jörg") << QByteArray("utf-8") << false
                                  << QByteArray("=?utf-8?B?SsO2cmc=?=");
    QTest::newRow("spaces around the word stay outside")
        << QStringLiteral("  ü  x") << QByteArray("iso-8859-1") << false << QByteArray("  =?iso-8859-1?Q?=FC?=  x");
    // ESC is 7-bit, yet it makes its word be encoded, since ISO-2022 charsets use it to start
    // their shift sequences.
    QTest::newRow("ESC") << QStringLiteral("a\x1b(Bb c") << QByteArray("iso-8859-1") << false
                         << QByteArray("=?iso-8859-1?Q?a=1B=28Bb?= c");
    // 100 letters become 300 characters of "=E4" in a single encoded word; the function does not
    // split it.
    QTest::newRow("long text stays one word")
        << QString(QStringLiteral("ä").repeated(100)) << QByteArray("iso-8859-1") << false
        << QByteArray("=?iso-8859-1?Q?" + QByteArray("=E4").repeated(100) + "?=");
    QTest::newRow("empty") << QString() << QByteArray("utf-8") << false << QByteArray();

    // Header injection: line breaks travel inside the encoded word.
    QTest::newRow("CRLF in Q") << QStringLiteral("Hi\r\nBcc: evil@example.com") << QByteArray("iso-8859-1") << false
                               << QByteArray("=?iso-8859-1?Q?Hi=0D=0ABcc=3A?= evil@example.com");
    // Only the LF calls for encoding here, and it does not separate words: 61 0A 62 is encoded as
    // a whole.
    QTest::newRow("LF in B") << QStringLiteral("a\nb") << QByteArray("utf-8") << false
                             << QByteArray("=?utf-8?B?YQpi?=");
    // A line break at the very end is encoded as well, not trimmed.
    QTest::newRow("lone CR") << QStringLiteral("x y\r") << QByteArray("iso-8859-1") << false
                             << QByteArray("x =?iso-8859-1?Q?y=0D?=");
    // Codec lookup ignores punctuation, so this name finds UTF-8; it must not reach the output.
    QTest::newRow("charset name with a line break")
        << QStringLiteral("ü") << QByteArray("utf-8\r\nX-Evil: 1") << false << QByteArray("=?UTF-8?B?w7w=?=");
}

void EncodersTest::encodeWordsInText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(bool, addressHeader);
    QFETCH(QByteArray, expected);
    QCOMPARE(Velmo::encodeWordsInText(text, charset, addressHeader), expected);
}

void EncodersTest::unknownOrEmptyCharsetUsesLocale_data()
{
    // The codec to install as the locale's; its own name, not the row's charset, must then appear
    // in the output.
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty: Latin-1 locale")
        << QByteArray("ISO-8859-1") << QByteArray() << QStringLiteral("Jörg") << QByteArray("=?ISO-8859-1?Q?J=F6rg?=");
    QTest::newRow("unknown: Latin-1 locale") << QByteArray("ISO-8859-1") << QByteArray("x-no-such-charset")
                                             << QStringLiteral("Jörg") << QByteArray("=?ISO-8859-1?Q?J=F6rg?=");
    // The spelling tells the two ways to UTF-8 apart: "UTF-8" is the name of the locale codec,
    // while the fallback in the next row writes "utf-8".
    QTest::newRow("empty: UTF-8 locale") << QByteArray("UTF-8") << QByteArray() << QStringLiteral("Jörg")
                                         << QByteArray("=?UTF-8?B?SsO2cmc=?=");
    // A locale codec that cannot hold the text gives way to UTF-8.
    QTest::newRow("unknown: locale cannot hold the text")
        << QByteArray("ISO-8859-1") << QByteArray("x-no-such-charset") << QStringLiteral("Preis 5 \u20ac")
        << QByteArray("Preis 5 =?utf-8?B?4oKs?=");
}

void EncodersTest::unknownOrEmptyCharsetUsesLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(locale));
    const QByteArray encoded = Velmo::encodeWordsInText(text, charset);
    // Reset before the comparison, because a failing QCOMPARE returns at once and would leave the
    // codec in place for later tests.
    QTextCodec::setCodecForLocale(nullptr);
    QCOMPARE(encoded, expected);
}

void EncodersTest::encodeWordsAroundSpecials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expected");
    // The space before '<' stays outside the encoded word, so the address remains separated from
    // the name.
    QTest::newRow("only the name is encoded") << QStringLiteral("Jörg <user@example.com>") << QByteArray("utf-8")
                                              << QByteArray("=?utf-8?B?SsO2cmc=?= <user@example.com>");
    // The quote and the comma both end a run, so "Müller" is encoded alone and "Hans" stays plain.
    QTest::newRow("quoted name with a comma")
        << QStringLiteral("\"Müller, Hans\" <h@x.de>, b@y.org") << QByteArray("iso-8859-1")
        << QByteArray("\"=?iso-8859-1?Q?M=FCller?=, Hans\" <h@x.de>, b@y.org");
    // CR and LF are not specials but part of the run, so 61 0D 0A is encoded together as "YQ0K".
    QTest::newRow("line break in a run") << QStringLiteral("a\r\n<b@c>") << QByteArray("utf-8")
                                         << QByteArray("=?utf-8?B?YQ0K?=<b@c>");
    // U+FF20 looks like '@' but is an ordinary character: the text is one run of six UTF-8 bytes.
    QTest::newRow("full-width at sign is no separator")
        << QStringLiteral("ü\uff20x") << QByteArray("utf-8") << QByteArray("=?utf-8?B?w7zvvKB4?=");
    QTest::newRow("only specials") << QStringLiteral("<@>") << QByteArray("utf-8") << QByteArray("<@>");
    QTest::newRow("empty") << QString() << QByteArray("utf-8") << QByteArray();
}

void EncodersTest::encodeWordsAroundSpecials()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expected);
    QCOMPARE(Velmo::encodeWordsAroundSpecials(text, charset), expected);
}

void EncodersTest::outputIsOneSafeLine()
{
    // Random texts mixing line breaks, controls, specials, Latin-1 and wider characters: the
    // output is always 7-bit without CR or LF of its own.
    const QString pieces[] = {QStringLiteral(" "), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\t"),
        QStringLiteral("a"), QStringLiteral("Z9"), QStringLiteral(","), QStringLiteral("\""), QStringLiteral("="),
        QStringLiteral("?"), QStringLiteral("ü"), QStringLiteral("\u20ac"), QStringLiteral("\x1b"), QStringLiteral("<"),
        QStringLiteral("_")};
    // Leads through Q, B, the locale's codec for the empty name, a single-byte charset with B, and
    // a name that itself carries a line break.
    const QByteArray charsets[] = {"iso-8859-1", "utf-8", "", "windows-1252", "utf-8\n"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(2047);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // 0 to 11 pieces, so empty texts occur too.
        const int length = random.bounded(12);
        for (int i = 0; i < length; ++i) {
            text += pieces[random.bounded(int(std::size(pieces)))];
        }
        // Cycles through the five charsets, which gives each of them 600 of the 3000 rounds.
        const QByteArray &charset = charsets[round % std::size(charsets)];
        for (const QByteArray &out : {Velmo::encodeWordsInText(text, charset, false),
                 Velmo::encodeWordsInText(text, charset, true), Velmo::encodeWordsAroundSpecials(text, charset)}) {
            for (const char c : out) {
                // The cast matters where char is signed: a byte such as 0xE4 would be negative
                // there and pass as below 0x80. The message percent-encodes the text, so that its
                // line breaks and controls can be read.
                QVERIFY2(c != '\r' && c != '\n' && static_cast<unsigned char>(c) < 0x80,
                    qPrintable(text.toUtf8().toPercentEncoding()));
            }
        }
    }
}

QTEST_GUILESS_MAIN(EncodersTest)
#include "encoders_test.moc"
