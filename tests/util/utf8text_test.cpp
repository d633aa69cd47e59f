// SPDX-License-Identifier: LGPL-2.1-or-later
// The UTF-8 reader against Qt's UTF-8 codec, the reader it stands in for: for every input the
// same characters, at every SIMD level, with the input at every offset from the steps' bounds.

#include "util/simdlevel.h"
#include "util/textconversion.h"
#include "util/utf8text.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextCodec>

using namespace Velmo;

// Holds utf8ToUnicode and the functions built on it to the results of Qt's codec, which qtUtf8
// supplies. The knownText rows also spell out the expected text, so the rules can be read there,
// while the other comparisons with the codec need no expected value of their own. The likeQt rows
// go through firstDifference, which moves each input along inside ASCII and repeats it for each
// SIMD level. Exhaustive short sequences and random mixtures cover what the chosen rows miss, and
// the last two slots check appending and the choice of reader by codec.
class Utf8TextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownText_data();
    void knownText();
    void likeQt_data();
    void likeQt();
    void shortSequences();
    void randomText();
    void append();
    void throughCodecs();
};

namespace {

constexpr SimdLevel kLevels[] = {SimdLevel::None, SimdLevel::Avx2, SimdLevel::Avx512};

// 106 is the number of UTF-8 in the IANA character set registry. This toUnicode keeps no state
// between calls, so a sequence cut off in one input cannot affect the next.
QString qtUtf8(const QByteArray &bytes) { return QTextCodec::codecForMib(106)->toUnicode(bytes); }

// Reports the first input whose reading differs from Qt's, at any level and padding.
QByteArray firstDifference(const QByteArray &bytes)
{
    // Must be at least as long as the largest padding used below, since left() would silently give
    // less.
    const QByteArray ascii(40, 'a');
    for (const SimdLevel level : kLevels) {
        // The limit needs a name: an unnamed temporary would be destroyed at once, before the
        // first input is read.
        const SimdLevelLimit limit(level);
        // The step grows with the offset: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on up
        // to 38. With four paddings behind and three levels, each input is read 228 times.
        for (int before = 0; before <= 40; before += 1 + before / 8) {
            for (int after : {0, 1, 15, 33}) {
                const QByteArray input = ascii.left(before) + bytes + ascii.left(after);
                if (utf8ToUnicode(input.constData(), input.size()) != qtUtf8(input)) {
                    return input;
                }
            }
        }
    }
    // Empty stands for "no difference", so the caller's bytes must not be empty: a difference in
    // the unpadded input would then look like success. Returning the input itself lets QCOMPARE
    // print the bytes that failed.
    return QByteArray();
}

} // namespace

void Utf8TextTest::knownText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const QChar r(QChar::ReplacementCharacter);
    QTest::newRow("empty") << QByteArray() << QString();
    // The e is written as \x65 because a hex escape takes in every hex digit that follows: "\x9fe"
    // would be one escape.
    QTest::newRow("two, three and four bytes")
        << QByteArray("gr\xc3\xb6\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x98\x80") << QStringLiteral("größe € \U0001F600");
    QTest::newRow("byte order mark dropped") << QByteArray("\xef\xbb\xbfok") << QStringLiteral("ok");
    QTest::newRow("only the first mark") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << QStringLiteral("\ufeff");
    QTest::newRow("mark further on kept") << QByteArray("a\xef\xbb\xbf") << QStringLiteral("a\ufeff");
    QTest::newRow("stray continuation") << QByteArray("a\x80\xbf") << QString(QLatin1Char('a') + r + r);
    // Each byte that belongs to no well-formed sequence gives a replacement character of its own.
    // Thus the two bytes here give two, the surrogate's three bytes three, and F4 90 80 80 four.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QString(r) + r;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << QString(r) + r + r;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QString(r) + r + r;
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString(r) + r + r + r;
    QTest::newRow("highest") << QByteArray("\xf4\x8f\xbf\xbf") << QStringLiteral("\U0010FFFF");
    QTest::newRow("noncharacter kept") << QByteArray("\xef\xbf\xbf") << QString(QChar(0xffff));
    QTest::newRow("cut by another byte") << QByteArray("\xe2\x82x") << QString(r) + r + QLatin1Char('x');
    QTest::newRow("cut by the end") << QByteArray("x\xf0\x9f\x98") << QString(QLatin1Char('x') + r + r + r);
    QTest::newRow("F5 and above") << QByteArray("\xf5\xff") << QString(r) + r;
    QTest::newRow("NUL is text") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
}

void Utf8TextTest::knownText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString text = utf8ToUnicode(bytes.constData(), bytes.size());
    QCOMPARE(text, expected);
    // QCOMPARE treats a null and an empty QString as equal, so the empty row needs this check to
    // show that its result is not null.
    QVERIFY(!text.isNull());
    QCOMPARE(text, qtUtf8(bytes));
}

// Hostile inputs, each also in the middle of ASCII at every offset from the steps' bounds.
void Utf8TextTest::likeQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lead at a step's end") << QByteArray(15, 'x') + "\xc3\xa9";
    // The three bytes stand at offsets 31 to 33 and so lie across offset 32, with enough text
    // behind them for the reader to continue in large steps.
    QTest::newRow("sequence over a step's end") << QByteArray(31, 'x') + "\xe2\x82\xac" + QByteArray(40, 'y');
    QTest::newRow("mark and a cut tail") << QByteArray("\xef\xbb\xbf\xef\xbb");
    QTest::newRow("mark cut short") << QByteArray("\xef\xbb");
    QTest::newRow("error, then a mark") << QByteArray("\xff\xef\xbb\xbf");
    QTest::newRow("lead, lead, continuation") << QByteArray("\xe2\xe2\x82\xac");
    QTest::newRow("four-byte lead, ASCII inside") << QByteArray("\xf0\x41\x9f\x98\x80");
    QTest::newRow("cut four bytes twice") << QByteArray("\xf0\x9f\x98\xf0\x9f");
    QTest::newRow("C1 in Latin-1 text") << QByteArray("caf\xe9 na\xefve \x85");
    // The surrogates D83D and DE00, each encoded in three bytes. Side by side in UTF-16 they would
    // form U+1F600, so a reader that let them through would produce a plausible character.
    QTest::newRow("CESU-8 pair") << QByteArray("\xed\xa0\xbd\xed\xb8\x80");
    QTest::newRow("five- and six-byte forms") << QByteArray("\xf8\x88\x80\x80\x80\xfc\x84\x80\x80\x80\x80");
    QTest::newRow("only continuations") << QByteArray(70, '\x80');
    QTest::newRow("only 8-bit leads") << QByteArray(70, '\xc3');
    QTest::newRow("Cyrillic run") << QByteArray("\xd0\xb4\xd0\xb0\xd0\xbd").repeated(12);
    QTest::newRow("two and three bytes mixed")
        << QByteArray("gr\xc3\xb6\xc3\x9f\x65 \xe3\x83\x86\xe2\x82\xac ").repeated(9);
    // The literal is split because a and b are hex digits and would otherwise be taken into the
    // escape \x86.
    QTest::newRow("two-byte lead before a three-byte one") << QByteArray("\xc3\xe3\x83\x86" "ab").repeated(12);
    QTest::newRow("three-byte lead cut by ASCII") << QByteArray("\xd0\xb4\xe3\x83x\xe2\x82\xac").repeated(12);
    // E0 9F BF is the last overlong form before the valid E0 A0 80, and ED A0 80 is the first
    // surrogate. ED 9F BF, U+D7FF, is valid and must survive right beside them.
    QTest::newRow("overlong and surrogate among good text")
        << QByteArray("\xe0\x9f\xbf\xd0\xb4\xed\xa0\x80\xe3\x83\x86\xed\x9f\xbf").repeated(8);
    QTest::newRow("NUL between sequences") << QByteArray("\xc3\0\xa9 \0", 5);
}

void Utf8TextTest::likeQt()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(firstDifference(bytes), QByteArray());
}

// Every pair of bytes, and every sequence of up to four bytes made of a lead and the bytes at
// the bounds of the ranges of Unicode's table of well-formed sequences.
void Utf8TextTest::shortSequences()
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char pair[] = {char(first), char(second)};
            QCOMPARE(utf8ToUnicode(pair, 2), qtUtf8(QByteArray(pair, 2)));
        }
    }
    // Both sides of each limit are present: 7F and 80, 8F and 90, 9F and A0, BF and C0. The second
    // byte after E0, ED, F0 and F4 has a narrower range than 80 to BF, and its limits are among
    // these.
    const uchar bounds[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xff};
    for (int lead = 0xc0; lead < 256; ++lead) {
        for (const uchar b1 : bounds) {
            for (const uchar b2 : bounds) {
                for (const uchar b3 : bounds) {
                    const char bytes[] = {char(lead), char(b1), char(b2), char(b3)};
                    // With size 3 the last byte is left off, so a four-byte lead also meets the
                    // end of the data.
                    for (int size = 3; size <= 4; ++size) {
                        QCOMPARE(utf8ToUnicode(bytes, size), qtUtf8(QByteArray(bytes, size)));
                    }
                }
            }
        }
    }
}

// Text drawn from ASCII, whole sequences, parts of sequences and bytes that begin none.
void Utf8TextTest::randomText()
{
    // Neighbouring pieces can join: E2 82 followed by 80 is a whole sequence, while followed by
    // "a" it is an error. The zero byte needs the constructor with a count, as a literal would
    // give an empty piece.
    const QByteArray pieces[]
        = {"a", "text ", "\n", QByteArray(20, 'x'), "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xef\xbb\xbf",
            "\xe2\x82", "\xf0\x9f", "\x80", "\xbf", "\xc0", "\xed\xa0\x80", "\xff", QByteArray(1, '\0')};
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    QRandomGenerator random(16);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int count = random.bounded(1, 40);
        for (int i = 0; i < count; ++i) {
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        }
        for (const SimdLevel level : kLevels) {
            const SimdLevelLimit limit(level);
            QCOMPARE(utf8ToUnicode(bytes.constData(), bytes.size()), qtUtf8(bytes));
        }
    }
}

void Utf8TextTest::append()
{
    QString text = QStringLiteral("K\u00f6ln: ");
    // The 13 bytes end after E2 82. The mark is dropped because it begins the appended bytes,
    // although the string already has text. The cut sequence becomes two replacement characters at
    // once and is not held back for a later call.
    appendUtf8(text, "\xef\xbb\xbfgr\xc3\xbc\xc3\x9f\x65 \xe2\x82", 13);
    QCOMPARE(text, QStringLiteral("K\u00f6ln: grüße \ufffd\ufffd"));
    // Appending nothing must leave a null string null, not turn it into an empty one.
    QString null;
    appendUtf8(null, "", 0);
    QVERIFY(null.isNull());
}

// The conversions that take a codec read with this reader for Qt's UTF-8 only.
void Utf8TextTest::throughCodecs()
{
    QTextCodec *const utf8 = QTextCodec::codecForName("utf8");
    QVERIFY(isQtUtf8(utf8));
    QVERIFY(!isQtUtf8(QTextCodec::codecForName("ISO-8859-1")));
    const QByteArray bytes("\xef\xbb\xbf\xc3\xa9\xe2");
    QCOMPARE(toUnicode(utf8, bytes.constData(), bytes.size()), qtUtf8(bytes));
    QCOMPARE(toUnicodeWithin(utf8, bytes, "test"), qtUtf8(bytes));
    QTextCodec *const latin1 = QTextCodec::codecForName("ISO-8859-1");
    // Latin-1 maps each byte to one character, so the mark shows up as three letters and signs and
    // the lone E2 as â. The UTF-8 reader would give a different text for these bytes.
    QCOMPARE(toUnicode(latin1, bytes.constData(), bytes.size()), QStringLiteral("ï»¿Ã©â"));
}

QTEST_GUILESS_MAIN(Utf8TextTest)
#include "utf8text_test.moc"
