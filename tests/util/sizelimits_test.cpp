// SPDX-License-Identifier: LGPL-2.1-or-later
// Results that would not fit in an array: the functions that make them take their limit as a
// parameter inside the library, so that these tests show the guards with small inputs. Each
// gives an empty result and a warning, never a truncated result, and the whole result when it
// fits exactly.

#include "codec/tarsk.h"
#include "grammar/encoders.h"
#include "util/textconversion.h"
#include "util/textutils_p.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>

using namespace Velmo;

class SizeLimitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codecs_data();
    void codecs();
    void lineEnds();
    void encodedWords_data();
    void encodedWords();
    void textInPieces_data();
    void textInPieces();
    void textTooLong();
};

namespace {

void expectWarning(const char *what)
{
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QLatin1String(what) + QLatin1String(": the result would be")));
}

} // namespace

void SizeLimitsTest::codecs_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("base64 encode") << QByteArray("base64") << true << QByteArray("abcdefgh")
                                   << QByteArray("YWJjZGVmZ2g=");
    QTest::newRow("quoted-printable encode")
        << QByteArray("quoted-printable") << true << QByteArray("caf\xe9 \xe9t\xe9") << QByteArray("caf=E9 =E9t=E9");
    QTest::newRow("base64 decode") << QByteArray("base64") << false << QByteArray("YWJjZGVmZ2g=")
                                   << QByteArray("abcdefgh");
}

void SizeLimitsTest::codecs()
{
    QFETCH(QByteArray, codec);
    QFETCH(bool, encode);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    const Tarsk::Codec *c = Tarsk::Codec::codecForName(codec);
    const auto run = [&](qint64 limit) {
        return encode ? c->encode(input, Tarsk::Codec::NewlineLF, limit)
                      : c->decode(input, Tarsk::Codec::NewlineLF, limit);
    };
    QCOMPARE(run(expected.size()), expected);
    expectWarning(encode ? "Codec::encode" : "Codec::decode");
    QCOMPARE(run(expected.size() - 1), QByteArray());
}

void SizeLimitsTest::lineEnds()
{
    const QByteArray text("a\nb\n\n");
    QCOMPARE(LFtoCRLF(text, 8), QByteArray("a\r\nb\r\n\r\n"));
    expectWarning("LFtoCRLF");
    QCOMPARE(LFtoCRLF(text, 7), QByteArray());
    // Nothing to convert: the input is the result, whatever the limit.
    QCOMPARE(LFtoCRLF(QByteArray("a\r\nb\n"), 1), QByteArray("a\r\nb\n"));
}

void SizeLimitsTest::encodedWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Q, with raw words around") << QStringLiteral("a \u00e9t\u00e9 b") << QByteArray("iso-8859-1")
                                              << QByteArray("a =?iso-8859-1?Q?=E9t=E9?= b");
    QTest::newRow("B, two words") << QString(QChar(0x20ac)).repeated(20) << QByteArray("utf-8")
                                  << QByteArray(
                                         "=?utf-8?B?4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs4oKs?= "
                                         "=?utf-8?B?4oKs4oKs4oKs4oKs4oKs?=");
}

void SizeLimitsTest::encodedWords()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeWordsInText(text, charset, false, 0, expected.size()), expected);
    expectWarning("encodeWordsInText");
    QCOMPARE(encodeWordsInText(text, charset, false, 0, expected.size() - 1), QByteArray());
}

void SizeLimitsTest::textInPieces_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("cutOff"); // what a character cut off at the end of the data gives

    // Pieces of 1 MiB split the data between the bytes of a character.
    const QString replacement(QChar(QChar::ReplacementCharacter));
    QTest::newRow("UTF-8, three bytes a character")
        << QByteArray("UTF-8") << QByteArray("\xe2\x82\xac") << QStringLiteral("\u20ac") << replacement;
    QTest::newRow("UTF-8, four bytes") << QByteArray("UTF-8") << QByteArray("\xf0\x9f\x98\x80")
                                       << QStringLiteral("\U0001F600") << replacement;
    QTest::newRow("Shift_JIS, two bytes")
        << QByteArray("Shift_JIS") << QByteArray("\x82\xa0") << QStringLiteral("\u3042") << QString();
}

// Text longer than an eighth of the limit is converted in pieces, with the same result as one
// conversion.
void SizeLimitsTest::textInPieces()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, unit);
    QFETCH(QString, unitText);
    QFETCH(QString, cutOff);

    QTextCodec *codec = QTextCodec::codecForName(charset);
    QVERIFY(codec);
    constexpr int count = 1000 * 1000;
    const QByteArray bytes = "x" + unit.repeated(count);
    const QString text = QLatin1Char('x') + unitText.repeated(count);
    QCOMPARE(toUnicodeWithin(codec, bytes, "test", 2 * text.size()), text);
    QCOMPARE(fromUnicodeWithin(codec, text, "test", bytes.size()), bytes);

    // A character cut off by the end of the data gives what one conversion gives.
    const QByteArray cut = bytes + unit.left(1);
    QCOMPARE(toUnicodeWithin(codec, cut, "test", 2 * text.size()), text + cutOff);
}

void SizeLimitsTest::textTooLong()
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QByteArray bytes = QByteArray("\xc3\xa9").repeated(1000 * 1000);
    const QString text = QString(QChar(0xe9)).repeated(1000 * 1000);
    expectWarning("decoding");
    QVERIFY(toUnicodeWithin(utf8, bytes, "decoding", text.size() - 1).isEmpty());
    expectWarning("encoding");
    QVERIFY(fromUnicodeWithin(utf8, text, "encoding", bytes.size() - 1).isEmpty());
    // Below an eighth of the limit the conversion is done in one call.
    QCOMPARE(toUnicodeWithin(utf8, bytes.left(100), "decoding", 800), text.left(50));
}

QTEST_GUILESS_MAIN(SizeLimitsTest)
#include "sizelimits_test.moc"
