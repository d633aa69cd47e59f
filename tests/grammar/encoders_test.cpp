// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/tarsk.h"
#include "grammar/encoders.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <iterator>

using namespace Velmo;

namespace {

// Every encoded word of the output, which RFC 2047 2 limits to 75 characters.
QStringList encodedWordsOf(const QByteArray &out)
{
    // Matches upper-case B and Q alone, so typed text such as "=?utf-8?q?x?=" that was left raw
    // would not count as an encoded word.
    static const QRegularExpression word(QStringLiteral("=\\?[^?\\s]+\\?[BQ]\\?[^?\\s]*\\?="));
    QStringList rv;
    // Latin-1 turns each byte into one QChar, so the size of a match is its length in bytes.
    // Matches come from left to right without overlap, which keeps the words in output order.
    for (auto it = word.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
        rv.append(it.next().captured());
    }
    return rv;
}

} // namespace

// Compares encodeWordsInText and encodePhrase with fixed outputs, then checks general rules on
// long and random texts, using Tarsk::decodeRFC2047String as the reader that must get the text
// back.
class EncodersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeWordsInText_data();
    void encodeWordsInText();
    void encodeWordsInTextSplits_data();
    void encodeWordsInTextSplits();
    void encodePhrase_data();
    void encodePhrase();
    void outputIsSafeAndReadsBack();
};

void EncodersTest::encodeWordsInText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<bool>("addressHeader");
    QTest::addColumn<QByteArray>("expected");

    // The word with the non-ASCII character is encoded alone; its plain neighbours and the blanks
    // beside it stay raw.
    QTest::newRow("one word in Q") << QStringLiteral("Hello Jörg and you") << QByteArray("iso-8859-1") << false
                                   << QByteArray("Hello =?iso-8859-1?Q?J=F6rg?= and you");
    // Readers drop blanks between adjacent encoded words, so the two blanks must travel inside, as
    // '_'. Here the plain "aus" goes in with them and one encoded word results.
    QTest::newRow("plain word between two encoded ones")
        << QStringLiteral("Grüße aus Köln") << QByteArray("iso-8859-1") << false
        << QByteArray("=?iso-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=");
    // Latin-1 has no euro sign, so the word is written in UTF-8 as E2 82 AC, which is 4oKs in
    // base64. "Preis 5" needs no encoding and stays.
    QTest::newRow("unrepresentable character switches to UTF-8 and B") << QStringLiteral(
        "Preis 5 \u20ac") << QByteArray("iso-8859-1") << false << QByteArray("Preis 5 =?utf-8?B?4oKs?=");
    QTest::newRow("ASCII unchanged") << QStringLiteral("Hello, World.") << QByteArray("utf-8") << false
                                     << QByteArray("Hello, World.");
    QTest::newRow("ASCII without specials unchanged in address mode")
        << QStringLiteral("John Doe") << QByteArray("utf-8") << true << QByteArray("John Doe");
    // The comma belongs to the word "Doe,", so both are encoded together, while "John" stays raw.
    // With addressHeader false a comma stays as it is, as in "Hello, World." above.
    QTest::newRow("address special encodes its word")
        << QStringLiteral("Doe, John") << QByteArray("utf-8") << true << QByteArray("=?utf-8?B?RG9lLA==?= John");
    // A raw '_' would be read as a blank, and a raw '=' or '?' as part of the encoded word's
    // syntax.
    QTest::newRow("Q encodes all punctuation") << QStringLiteral("x_=?.ü") << QByteArray("iso-8859-1") << false
                                               << QByteArray("=?iso-8859-1?Q?x=5F=3D=3F=2E=FC?=");
    QTest::newRow("charset name kept as given")
        << QStringLiteral("\u20acuro") << QByteArray("ISO-8859-15") << false << QByteArray("=?ISO-8859-15?Q?=A4uro?=");
    // windows-1252 also holds the character in one byte, E4, yet the word takes B: 5A== is that
    // byte in base64.
    QTest::newRow("8859 search is case-sensitive, other charsets get B")
        << QStringLiteral("ä") << QByteArray("windows-1252") << false << QByteArray("=?windows-1252?B?5A==?=");
    QTest::newRow("UTF-8 gets B") << QStringLiteral("Jörg") << QByteArray("utf-8") << false
                                  << QByteArray("=?utf-8?B?SsO2cmc=?=");
    QTest::newRow("spaces around the word stay outside")
        << QStringLiteral("  ü  x") << QByteArray("iso-8859-1") << false << QByteArray("  =?iso-8859-1?Q?=FC?=  x");
    // ESC is ASCII but still forces encoding; readers that know ISO-2022 would take a raw ESC ( B
    // as a charset switch.
    QTest::newRow("ESC") << QStringLiteral("a\x1b(Bb c") << QByteArray("iso-8859-1") << false
                         << QByteArray("=?iso-8859-1?Q?a=1B=28Bb?= c");
    // A TAB does not separate words here: "a\tb" is one word. Both words need encoding, so the
    // blank between them becomes '_'.
    QTest::newRow("TAB and other controls") << QStringLiteral("a\tb c\x01") << QByteArray("iso-8859-1") << false
                                            << QByteArray("=?iso-8859-1?Q?a=09b_c=01?=");
    QTest::newRow("empty") << QString() << QByteArray("utf-8") << false << QByteArray();

    // RFC 2047 6.1: readers decode what looks like an encoded word, so typed text of that form
    // is itself encoded.
    QTest::newRow("text like an encoded word") << QStringLiteral("=?utf-8?q?x?=") << QByteArray("utf-8") << false
                                               << QByteArray("=?utf-8?B?PT91dGYtOD9xP3g/PQ==?=");
    // The "=?" in the middle of a word is enough to have the whole word encoded, even without a
    // closer.
    QTest::newRow("encoded word inside a word") << QStringLiteral("Re: a=?b ok") << QByteArray("iso-8859-1") << false
                                                << QByteArray("Re: =?iso-8859-1?Q?a=3D=3Fb?= ok");
    QTest::newRow("a lone question mark and equals sign stay")
        << QStringLiteral("x ?= y=") << QByteArray("utf-8") << false << QByteArray("x ?= y=");

    // Charsets whose bytes for ASCII differ from ASCII have no place in a head (RFC 2047 1).
    QTest::newRow("UTF-7 gives way to UTF-8")
        << QStringLiteral("Frösche") << QByteArray("utf-7") << false << QByteArray("=?utf-8?B?RnLDtnNjaGU=?=");
    QTest::newRow("UTF-16 gives way to UTF-8")
        << QStringLiteral("ö") << QByteArray("utf-16") << false << QByteArray("=?utf-8?B?w7Y=?=");
    QTest::newRow("unknown charset gives way to UTF-8")
        << QStringLiteral("ö") << QByteArray("x-no-such-charset") << false << QByteArray("=?utf-8?B?w7Y=?=");
    QTest::newRow("no charset means UTF-8")
        << QStringLiteral("ö") << QByteArray() << false << QByteArray("=?utf-8?B?w7Y=?=");

    // Header injection: line breaks travel inside the encoded word.
    QTest::newRow("CRLF in Q") << QStringLiteral("Hi\r\nBcc: evil@example.com") << QByteArray("iso-8859-1") << false
                               << QByteArray("=?iso-8859-1?Q?Hi=0D=0ABcc=3A?= evil@example.com");
    QTest::newRow("LF in B") << QStringLiteral("a\nb") << QByteArray("utf-8") << false
                             << QByteArray("=?utf-8?B?YQpi?=");
    QTest::newRow("lone CR") << QStringLiteral("x y\r") << QByteArray("iso-8859-1") << false
                             << QByteArray("x =?iso-8859-1?Q?y=0D?=");
    // Codec lookup ignores punctuation, so this name finds UTF-8; it must not reach the output.
    QTest::newRow("charset name with a line break")
        << QStringLiteral("ü") << QByteArray("utf-8\r\nX-Evil: 1") << false << QByteArray("=?utf-8?B?w7w=?=");
    // The lookup finds ISO-8859-1 despite the line break, and the codec's own upper-case name is
    // written in place of the one passed in.
    QTest::newRow("name with a line break of a charset other than UTF-8")
        << QStringLiteral("ü") << QByteArray("iso-8859-1\n") << false << QByteArray("=?ISO-8859-1?Q?=FC?=");
}

void EncodersTest::encodeWordsInText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(bool, addressHeader);
    QFETCH(QByteArray, expected);
    // The slot has the same name as the function under test and would hide it, hence the qualified
    // call.
    QCOMPARE(Velmo::encodeWordsInText(text, charset, addressHeader), expected);
}

// RFC 2047 2: an encoded word holds at most 75 characters, so long text takes several, separated
// by blanks, each ending between two characters and, for ISO-2022-JP, in the ASCII state.
void EncodersTest::encodeWordsInTextSplits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expected");
    // The frame takes 15 + 2 characters and each =E4 takes 3, so 19 of them give 74; a twentieth
    // would make 77.
    const QByteArray q19 = "=?iso-8859-1?Q?" + QByteArray("=E4").repeated(19) + "?=";
    // 100 characters are five full words of 19 and a last one of 5.
    QTest::newRow("Q words of 19 characters")
        << QStringLiteral("ä").repeated(100) << QByteArray("iso-8859-1")
        << QByteArray(q19 + ' ' + q19 + ' ' + q19 + ' ' + q19 + ' ' + q19 + " =?iso-8859-1?Q?=E4=E4=E4=E4=E4?=");
    // 45 bytes fill the 60 characters of base64 room; a 2-byte character does not straddle it.
    // Short of the end, a word ends where its bytes need no base64 padding (36 bytes of emoji).
    QTest::newRow("UTF-8 split between characters")
        << QStringLiteral("a") + QStringLiteral("ü").repeated(23) << QByteArray("utf-8")
        << QByteArray("=?utf-8?B?YcO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8?= =?utf-8?B?w7w=?=");
    // Eleven emoji (44 bytes) would fit into 45, but 44 is no multiple of 3; nine (36 bytes) are
    // taken and three remain.
    QTest::newRow("emoji are not cut") << QStringLiteral("😀").repeated(12) << QByteArray("utf-8")
                                       << QByteArray("=?utf-8?B?8J+YgPCfmIDwn5iA8J+YgPCfmIDwn5iA8J+YgPCfmIDwn5iA?= "
                                                     "=?utf-8?B?8J+YgPCfmIDwn5iA?=");
    // The frame takes 18 characters, which leaves room for 56 of base64, or 42 bytes. Two escape
    // sequences use 6 of them, so 18 characters of 2 bytes fit; the other 6 of the 24 follow with
    // escapes of their own.
    QTest::newRow("ISO-2022-JP words end in the ASCII state")
        << QStringLiteral("日本語").repeated(8) << QByteArray("iso-2022-jp")
        << QByteArray("=?iso-2022-jp?B?GyRCRnxLXDhsRnxLXDhsRnxLXDhsRnxLXDhsRnxLXDhsRnxLXDhsGyhC?= "
                      "=?iso-2022-jp?B?GyRCRnxLXDhsRnxLXDhsGyhC?=");
    // An empty expectation means that the exact output is not compared; the general checks in
    // encodeWordsInTextSplits() still apply.
    QTest::newRow("an overlong raw word is encoded so it can fold")
        << QStringLiteral("x").repeated(901) << QByteArray("us-ascii") << QByteArray();
}

void EncodersTest::encodeWordsInTextSplits()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expected);
    const QByteArray out = Velmo::encodeWordsInText(text, charset, false);
    if (!expected.isEmpty()) {
        QCOMPARE(out, expected);
    }
    const QStringList words = encodedWordsOf(out);
    QVERIFY(!words.isEmpty());
    // The words joined by single blanks must equal the output, so nothing raw may stand between or
    // around them. This holds for texts that are encoded as a whole, which rows of this table must
    // be.
    QCOMPARE(words.join(QLatin1Char(' ')).toLatin1(), out);
    for (const QString &word : words) {
        QVERIFY2(word.size() <= 75, qPrintable(word));
        // Every word has to decode on its own, not just as part of the sequence.
        QCOMPARE(Tarsk::decodeRFC2047String(word.toLatin1(), nullptr).isEmpty(), false);
    }
    QCOMPARE(Tarsk::decodeRFC2047String(out, nullptr), text);
}

void EncodersTest::encodePhrase_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("atoms") << QStringLiteral("Anna Svensson") << QByteArray("Anna Svensson");
    // A phrase may be a quoted string, so a special in ASCII text leads to quotes, not to an
    // encoded word as in encodeWordsInText's address mode.
    QTest::newRow("specials take quotes") << QStringLiteral("Doe, John") << QByteArray("\"Doe, John\"");
    QTest::newRow("quote and backslash escaped")
        << QStringLiteral("a \"b\" c\\d") << QByteArray("\"a \\\"b\\\" c\\\\d\"");
    QTest::newRow("Latin-1 is encoded") << QStringLiteral("Jürgen Müller")
                                        << QByteArray("=?utf-8?B?SsO8cmdlbiBNw7xsbGVy?=");
    // The comma vanishes into the base64 text, so no quotes are needed; RFC 2047 does not allow an
    // encoded word inside a quoted string.
    QTest::newRow("a special beside non-ASCII is encoded with it")
        << QStringLiteral("Müller, Jürgen") << QByteArray("=?utf-8?B?TcO8bGxlciwgSsO8cmdlbg==?=");
    // Quotes would not be enough here, because some readers decode encoded words inside quoted
    // strings too.
    QTest::newRow("like an encoded word")
        << QStringLiteral("=?utf-8?q?x?=") << QByteArray("=?utf-8?B?PT91dGYtOD9xP3g/PQ==?=");
    QTest::newRow("line breaks become one blank")
        << QStringLiteral("Anna\r\nSven\nSvensson") << QByteArray("Anna Sven Svensson");
    // The CR at the end becomes a blank first. Outside quotes a reader would drop the outer blanks
    // and shrink the run of two to one.
    QTest::newRow("blanks at the ends and in runs are quoted")
        << QStringLiteral(" Anna  Svensson\r") << QByteArray("\" Anna  Svensson \"");
}

void EncodersTest::encodePhrase()
{
    QFETCH(QString, phrase);
    QFETCH(QByteArray, expected);
    QCOMPARE(Velmo::encodePhrase(phrase, "utf-8"), expected);
}

void EncodersTest::outputIsSafeAndReadsBack()
{
    // Random texts mixing line breaks, controls, specials, Latin-1 and wider characters: the
    // output is 7-bit without CR or LF of its own, its encoded words are at most 75 characters,
    // and decoding gives the text back.
    const QString pieces[] = {QStringLiteral(" "), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\t"),
        QStringLiteral("a"), QStringLiteral("Z9"), QStringLiteral(","), QStringLiteral("\""), QStringLiteral("="),
        QStringLiteral("?"), QStringLiteral("ü"), QStringLiteral("\u20ac"), QStringLiteral("\x1b"), QStringLiteral("<"),
        QStringLiteral("_"), QStringLiteral("日本語"), QStringLiteral("😀"), QStringLiteral("=?")};
    const QByteArray charsets[] = {"iso-8859-1", "utf-8", "", "windows-1252", "utf-8\n", "iso-2022-jp", "shift_jis"};
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    QRandomGenerator random(2047);
    for (int round = 0; round < 1000; ++round) {
        QString text;
        // The bound is exclusive: 0 to 39 pieces, so the empty text can occur as well.
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i) {
            text += pieces[random.bounded(int(std::size(pieces)))];
        }
        // The charsets take turns, so each of the seven gets at least 142 of the 1000 texts.
        const QByteArray &charset = charsets[round % std::size(charsets)];
        // Kept apart from the other two outputs because it alone is decoded and compared with the
        // text below.
        const QByteArray inText = Velmo::encodeWordsInText(text, charset, false);
        for (const QByteArray &out :
            {inText, Velmo::encodeWordsInText(text, charset, true), Velmo::encodePhrase(text, charset)}) {
            for (const char c : out) {
                // Where char is signed, a byte from 0x80 up is negative and would pass a plain
                // comparison with 0x80; the cast prevents that.
                QVERIFY2(c != '\r' && c != '\n' && static_cast<unsigned char>(c) < 0x80,
                    qPrintable(text.toUtf8().toPercentEncoding()));
            }
            for (const QString &word : encodedWordsOf(out)) {
                QVERIFY2(word.size() <= 75, qPrintable(word));
            }
        }
        // The phrase output could not be held to this, since encodePhrase turns line breaks into
        // blanks.
        QVERIFY2(Tarsk::decodeRFC2047String(inText, nullptr) == text, inText.constData());
    }
}

QTEST_GUILESS_MAIN(EncodersTest)
#include "encoders_test.moc"
