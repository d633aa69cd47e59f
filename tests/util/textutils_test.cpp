// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/uniquetoken.h"

#include <velmo/util.h>

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstdlib>

using namespace Velmo;

// Checks the text helpers for line ends, quoting, random tokens and bidirectional control
// characters, mostly from tables of an input and its expected result. Qt Test pairs each slot with
// the _data slot of the same name and calls it once per row. Helpers that exist for both QString
// and QByteArray get the same input in both forms, so that the two cannot drift apart. The token
// tests have no fixed result to compare with and check the format, the source of randomness and
// uniqueness instead.
class TextUtilsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineEnds_data();
    void lineEnds();
    void isUsAscii_data();
    void isUsAscii();
    void removeQuotes_data();
    void removeQuotes();
    void addQuotes_data();
    void addQuotes();
    void addQuotesBytesStopAtNul();
    void multiPartBoundaryFormat();
    void uniqueTokenIsNotTheUnseededCSequence();
    void uniqueTokensDiffer();
    void balanceBidiState_data();
    void balanceBidiState();
    void removeBidiControlChars();
};

using Conversion = QByteArray (*)(const QByteArray &);
using CStringConversion = QByteArray (*)(const char *);
// QTest::addColumn and QFETCH store values by meta type, so the function pointer types must be
// declared here, at global scope and before lineEnds_data uses them.
Q_DECLARE_METATYPE(Conversion)
Q_DECLARE_METATYPE(CStringConversion)

void TextUtilsTest::lineEnds_data()
{
    QTest::addColumn<Conversion>("convert");
    QTest::addColumn<CStringConversion>("convertCString"); // null: no const char * form
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // The helpers are overloaded, and the type of each constant picks the overload. The null
    // pointer gets a typed constant as well, because a bare nullptr would not have the type of its
    // column.
    const Conversion crlfToLf = &CRLFtoLF;
    const CStringConversion crlfToLfC = &CRLFtoLF;
    const Conversion lfToCrlf = &LFtoCRLF;
    const Conversion crToLf = &CRtoLF;
    const CStringConversion crToLfC = &CRtoLF;
    const CStringConversion none = nullptr;

    QTest::newRow("CRLFtoLF: every pair") << crlfToLf << crlfToLfC << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
    QTest::newRow("CRLFtoLF: lone CR and LF stay")
        << crlfToLf << crlfToLfC << QByteArray("a\rb\nc\r\nd\r") << QByteArray("a\rb\nc\nd\r");
    QTest::newRow("CRLFtoLF: no pair, unchanged")
        << crlfToLf << crlfToLfC << QByteArray("a\n\rb") << QByteArray("a\n\rb");
    // Only the second CR belongs to a pair. The result again holds a CR LF, which stays: the
    // conversion passes over the text once.
    QTest::newRow("CRLFtoLF: CR CR LF") << crlfToLf << crlfToLfC << QByteArray("a\r\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("CRLFtoLF: empty") << crlfToLf << crlfToLfC << QByteArray() << QByteArray();

    QTest::newRow("LFtoCRLF: every LF") << lfToCrlf << none << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    // The first LF decides for the whole text. Here it follows a CR, so the text counts as
    // converted and even the lone LF after b is left alone.
    QTest::newRow("LFtoCRLF: first LF after CR, unchanged")
        << lfToCrlf << none << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\nc");
    // The first LF is lone, so each LF gets a CR, also the one that has a CR already: "\r\n"
    // becomes "\r\r\n".
    QTest::newRow("LFtoCRLF: later CRLF converted too")
        << lfToCrlf << none << QByteArray("a\nb\r\nc") << QByteArray("a\r\nb\r\r\nc");
    QTest::newRow("LFtoCRLF: LF at offset 0") << lfToCrlf << none << QByteArray("\nx") << QByteArray("\r\nx");
    QTest::newRow("LFtoCRLF: no LF") << lfToCrlf << none << QByteArray("a\rb") << QByteArray("a\rb");

    QTest::newRow("CRtoLF: every CR") << crToLf << crToLfC << QByteArray("a\rb\rc\r") << QByteArray("a\nb\nc\n");
    QTest::newRow("CRtoLF: CRLF text, unchanged")
        << crToLf << crToLfC << QByteArray("a\r\nb\rc") << QByteArray("a\r\nb\rc");
    // Text that begins with a line break is CRLF text as well, not a CR to turn into a second LF.
    QTest::newRow("CRtoLF: CRLF at offset 0, unchanged")
        << crToLf << crToLfC << QByteArray("\r\nx") << QByteArray("\r\nx");
    // As with LFtoCRLF, the first line break decides. The CR after a is lone, so each CR becomes
    // LF and the later "\r\n" turns into two LFs.
    QTest::newRow("CRtoLF: first CR lone, later CRLF")
        << crToLf << crToLfC << QByteArray("a\rb\r\n") << QByteArray("a\nb\n\n");
    QTest::newRow("CRtoLF: no CR") << crToLf << crToLfC << QByteArray("a\nb") << QByteArray("a\nb");
}

void TextUtilsTest::lineEnds()
{
    QFETCH(Conversion, convert);
    QFETCH(CStringConversion, convertCString);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(convert(input), expected);
    // The const char * form learns the length from the terminating zero, so the inputs of this
    // table must not contain a zero byte. For the empty row constData() still points to a
    // terminator and is not null.
    if (convertCString) {
        QCOMPARE(convertCString(input.constData()), expected);
    }
}

void TextUtilsTest::isUsAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ASCII") << QStringLiteral("Hello, World") << true;
    // The rows probe the bounds of what is accepted: U+00FF passes and U+0100 does not, and at the
    // lower end U+0000 is refused.
    QTest::newRow("Latin-1 letters") << QStringLiteral("Grüße") << true;
    QTest::newRow("U+00FF") << QStringLiteral("\u00ff") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("Euro sign") << QStringLiteral("5 \u20ac") << false;
    QTest::newRow("U+0100") << QStringLiteral("a\u0100") << false;
    QTest::newRow("U+0000") << QString(QChar(0)) << false;
}

void TextUtilsTest::isUsAscii()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // The namespace is needed: inside the class the plain name would find the test slot, which
    // takes no arguments. The other slots named after their helper do the same.
    QCOMPARE(Velmo::isUsAscii(text), expected);
}

void TextUtilsTest::removeQuotes_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The outer quotes go, and so does the backslash, which keeps the quote behind it as text:
    // "a\"b" gives a"b.
    QTest::newRow("escaped quote inside quotes") << QStringLiteral("\"a\\\"b\"") << QStringLiteral("a\"b");
    QTest::newRow("unbalanced quote") << QStringLiteral("a\"b") << QStringLiteral("ab");
    QTest::newRow("backslash outside quotes stays") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
    QTest::newRow("escaped backslash") << QStringLiteral("\"a\\\\\"b") << QStringLiteral("a\\b");
    // The backslash has no character after it to protect. It is dropped, and so is the quote that
    // was never closed.
    QTest::newRow("backslash at the end inside quotes") << QStringLiteral("\"a\\") << QStringLiteral("a");
    QTest::newRow("two quoted parts") << QStringLiteral("\"a b\" c \"d\"") << QStringLiteral("a b c d");
    QTest::newRow("empty quotes") << QStringLiteral("\"\"") << QString();
}

void TextUtilsTest::removeQuotes()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The helper changes its argument in place, so each form works on its own copy of the input.
    QString text = input;
    Velmo::removeQuotes(text);
    QCOMPARE(text, expected);
    QByteArray bytes = input.toLatin1();
    Velmo::removeQuotes(bytes);
    QCOMPARE(bytes, expected.toLatin1());
}

void TextUtilsTest::addQuotes_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("expected");
    QTest::newRow("space does not need quotes")
        << QStringLiteral("John Smith") << false << QStringLiteral("John Smith");
    QTest::newRow("slash and question mark") << QStringLiteral("a/b?c") << false << QStringLiteral("a/b?c");
    QTest::newRow("comma") << QStringLiteral("Smith, John") << false << QStringLiteral("\"Smith, John\"");
    QTest::newRow("quotes are escaped and force quoting")
        << QStringLiteral("say \"hi\"") << false << QStringLiteral("\"say \\\"hi\\\"\"");
    QTest::newRow("backslash escaped") << QStringLiteral("a\\b") << false << QStringLiteral("\"a\\\\b\"");
    QTest::newRow("forced") << QStringLiteral("plain") << true << QStringLiteral("\"plain\"");
    QTest::newRow("empty forced") << QString() << true << QStringLiteral("\"\"");
    QTest::newRow("empty") << QString() << false << QString();
    // One row for each of the 14 characters that force quoting. Looping over a QByteArray leaves
    // out the terminating zero, which a loop over the literal itself would include.
    for (const char special : QByteArray("\"\\=[]:;,.@<>()")) {
        const QString text = QLatin1String("a") + QLatin1Char(special) + QLatin1String("b");
        QString quoted = text;
        // Quote and backslash also need a backslash of their own. Index 1 is right before the
        // special character, since the text is an a, that character and a b.
        if (special == '"' || special == '\\') {
            quoted.insert(1, QLatin1Char('\\'));
        }
        QTest::addRow("special %c", special) << text << false << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
}

void TextUtilsTest::addQuotes()
{
    QFETCH(QString, input);
    QFETCH(bool, force);
    QFETCH(QString, expected);
    QString text = input;
    Velmo::addQuotes(text, force);
    QCOMPARE(text, expected);
    QByteArray bytes = input.toLatin1();
    Velmo::addQuotes(bytes, force);
    QCOMPARE(bytes, expected.toLatin1());
}

void TextUtilsTest::addQuotesBytesStopAtNul()
{
    // The byte form decides on quoting from the bytes before a zero byte only.
    QByteArray bytes("ab\0,c", 5);
    Velmo::addQuotes(bytes, false);
    QCOMPARE(bytes, QByteArray("ab\0,c", 5));
    QString text = QString::fromLatin1("ab\0,c", 5);
    // The QString form looks at the whole text, finds the comma behind U+0000 and adds quotes. The
    // expected value needs the explicit length too, or it would end after b.
    Velmo::addQuotes(text, false);
    QCOMPARE(text, QLatin1Char('"') + QString::fromLatin1("ab\0,c", 5) + QLatin1Char('"'));
}

void TextUtilsTest::multiPartBoundaryFormat()
{
    // The letter class leaves out the small w, like the 61-character alphabet in the next test.
    // The result is random, hence the 200 rounds.
    const QRegularExpression format(QStringLiteral("^nextPart(\\d+)\\.[0-9a-vx-zA-Z]{10}$"));
    for (int i = 0; i < 200; ++i) {
        const QString boundary = QString::fromLatin1(multiPartBoundary());
        const QRegularExpressionMatch match = format.match(boundary);
        QVERIFY2(match.hasMatch(), qPrintable(boundary));
        bool ok = false;
        // The pattern accepts any number of digits, so the range is checked by converting: toUInt
        // reports failure above 4294967295.
        match.captured(1).toUInt(&ok);
        QVERIFY2(ok, "the number is an unsigned 32-bit value");
    }
}

void TextUtilsTest::uniqueTokenIsNotTheUnseededCSequence()
{
    // Every process would repeat the C library's sequence from its default seed of 1.
    std::srand(1);
    std::rand(); // the divisor
    QByteArray predicted;
    for (int i = 0; i < 10; ++i) {
        // Scales a value below 2147483648 to an index from 0 to 60 in the 61 characters:
        // 1073741824 gives 30.5, cut to 30, which is u. The factor 61.0 makes this floating-point
        // arithmetic, so the product cannot overflow an int.
        predicted
            += "0123456789abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[int(61.0 * std::rand() / 2147483648.0)];
    }
    // Seeding again restarts the sequence that the prediction has used up. It must come right
    // before uniqueToken(), so that a token drawn from std::rand() would end in the predicted
    // characters.
    std::srand(1);
    const QByteArray token = uniqueToken();
    QVERIFY(!token.endsWith(predicted));
}

void TextUtilsTest::uniqueTokensDiffer()
{
    QSet<QByteArray> tokens;
    for (int i = 0; i < 10000; ++i) {
        tokens.insert(uniqueToken());
    }
    // A set keeps equal tokens once, so a single repetition would make it smaller than the number
    // of calls.
    QCOMPARE(tokens.size(), 10000);
}

void TextUtilsTest::balanceBidiState_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning"); // empty: none expected

    // The two patterns differ right after "spoofing", so neither matches the other's message and
    // each row also fixes which kind of warning is given.
    const QString spoofing = QStringLiteral("^Possible Unicode spoofing detected in");
    const QString unexpectedPdf = QStringLiteral("^Possible Unicode spoofing \\(unexpected PDF\\) detected in");
    QTest::newRow("no controls") << QStringLiteral("John") << QStringLiteral("John") << QString();
    QTest::newRow("balanced") << QStringLiteral("a\u202eb\u202cc") << QStringLiteral("a\u202eb\u202cc") << QString();
    QTest::newRow("open override closed at the end")
        << QStringLiteral("a\u202eb") << QStringLiteral("a\u202eb\u202c") << spoofing;
    // The closing U+202C goes in front of the final quote, so that the override ends inside the
    // quoted part and does not reach the quote itself.
    QTest::newRow("closed before a final quote")
        << QStringLiteral("\"a\u202eb\"") << QStringLiteral("\"a\u202eb\u202c\"") << spoofing;
    // Three runs are opened and the one U+202C in the input closes the innermost. Two are still
    // open at the end, so two more are appended.
    QTest::newRow("two open, nested") << QStringLiteral("\u202a\u202bx\u202dy\u202c")
                                      << QStringLiteral("\u202a\u202bx\u202dy\u202c\u202c\u202c") << spoofing;
    QTest::newRow("leading PDF dropped") << QStringLiteral("\u202cabc") << QStringLiteral("abc") << unexpectedPdf;
    // The first U+202C closes the run and brings the depth back to zero. The second has nothing to
    // close and is removed, while the text around it stays.
    QTest::newRow("PDF after the run is closed dropped")
        << QStringLiteral("\u202ba\u202c\u202cb") << QStringLiteral("\u202ba\u202cb") << unexpectedPdf;
}

void TextUtilsTest::balanceBidiState()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, warning);
    // The expectation must be set before the call. Qt Test fails the row if the announced message
    // does not arrive.
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }
    QCOMPARE(Velmo::balanceBidiState(input), expected);
}

void TextUtilsTest::removeBidiControlChars()
{
    QCOMPARE(Velmo::removeBidiControlChars(QStringLiteral("\u202aa\u202bb\u202cc\u202dd\u202ee\u200f")),
        QStringLiteral("ab\u202ccde\u200f"));
    QCOMPARE(Velmo::removeBidiControlChars(QString()), QString());
}

QTEST_GUILESS_MAIN(TextUtilsTest)
#include "textutils_test.moc"
