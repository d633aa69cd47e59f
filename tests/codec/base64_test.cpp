// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/codec_p.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Tarsk;

// Holds the base64 encoder and decoder to fixed vectors, to their line lengths and to Qt's own
// codec, both through the free functions and through the codec objects found by name. The encoder
// is expected to be strict about its layout, the decoder to skip whatever is not in the alphabet
// and to stop at the first pad.
class Base64Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rfc4648Vectors_data();
    void rfc4648Vectors();
    void lineBreaks_data();
    void lineBreaks();
    void crlfLineBreaks();
    void lenientDecoding_data();
    void lenientDecoding();
    void agreesWithQt();
    void outsiderAnywhere_data();
    void outsiderAnywhere();
};

void Base64Test::rfc4648Vectors_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("encoded");
    // RFC 4648 section 10
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The 8 bits 01100110 are filled up to two sextets, 011001 and 100000, which are Z and g. Two
    // pads complete the group of four.
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // 48 bytes make 64 sextets that count from 0 to 63, so each character of the alphabet occurs
    // once: 00 10 83 splits into 0, 1, 2 and 3, which is ABCD.
    QTest::newRow("all sextets") << QByteArray::fromHex(
        "00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb2dbafc31cb3d35db7e39ebbf3dfbf")
                                 << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

void Base64Test::rfc4648Vectors()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, encoded);
    QCOMPARE(base64Encode(plain), encoded);
    QCOMPARE(base64Encode(plain, true), encoded); // shorter than a line
    QCOMPARE(Codec::codecForName("b")->encode(plain), encoded);
    QCOMPARE(base64Decode(encoded), plain);
    QCOMPARE(Codec::codecForName("b")->decode(encoded), plain);
}

// A full line holds 57 bytes, as 19 groups of three give 19 * 4 = 76 characters. 100 bytes leave
// 43 for the second line, which take 15 groups and so 60 characters.
void Base64Test::lineBreaks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("lineLengths");
    QTest::newRow("one full line") << 57 << QList<int> {76};
    QTest::newRow("one byte more") << 58 << QList<int> {76, 4};
    QTest::newRow("two full lines, no final LF") << 114 << QList<int> {76, 76};
    QTest::newRow("partial second line") << 100 << QList<int> {76, 60};
}

void Base64Test::lineBreaks()
{
    QFETCH(int, length);
    QFETCH(QList<int>, lineLengths);
    const QByteArray data(length, 'x');
    const QByteArray text = base64Encode(data, true);
    QList<int> actual;
    // A final LF would add an empty piece and so a length of 0 to the list, so the comparison also
    // shows that the text does not end with a line break.
    for (const QByteArray &line : text.split('\n')) {
        actual << line.size();
    }
    QCOMPARE(actual, lineLengths);
    QByteArray out;
    // The overload that writes into a given array must agree with the one that returns its result.
    base64Encode(data, out, true);
    QCOMPARE(out, text);
    QVERIFY(!base64Encode(data).contains('\n'));
    QCOMPARE(base64Decode(text), data);
}

void Base64Test::crlfLineBreaks()
{
    const QByteArray data(114, '\xfe');
    const QByteArray text = Codec::codecForName("base64")->encode(data, Codec::NewlineCRLF);
    // 114 bytes fill exactly two lines, so the CRLF form differs from the LF form at a single
    // place, between them.
    QCOMPARE(text, base64Encode(data, true).replace("\n", "\r\n"));
    QCOMPARE(text.count("\r\n"), 1);
}

void Base64Test::lenientDecoding_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("white space and line ends skipped") << QByteArray(" Zm9v\r\nYm\tFy \n") << QByteArray("foobar");
    QTest::newRow("garbage skipped") << QByteArray("Zm!9v*Y~mFy") << QByteArray("foobar");
    // The literal is in two parts because 9 is a hex digit and would otherwise be read as part of
    // the \x00 escape. The size is passed below, less the terminator, since the NUL inside would
    // end a plain C string.
    const char eightBit[] = "Zm\xff\x80\x00"
                            "9v";
    QTest::newRow("8-bit garbage skipped") << QByteArray(eightBit, sizeof(eightBit) - 1) << QByteArray("foo");
    QTest::newRow("stops at the pad") << QByteArray("Zg==Zm9v") << QByteArray("f");
    QTest::newRow("single pad ends the data") << QByteArray("Zm8=Zm9v") << QByteArray("fo");
    QTest::newRow("pad at the start") << QByteArray("=Zm9v") << QByteArray();
    // The two characters left over carry 12 bits, enough for one more byte.
    QTest::newRow("missing pad") << QByteArray("Zm9vYg") << QByteArray("foob");
    // A single character left over carries only 6 bits, which make no byte, so it is dropped.
    QTest::newRow("lone last character dropped") << QByteArray("Zm9vY") << QByteArray("foo");
    QTest::newRow("only garbage") << QByteArray("!!!\n\n***") << QByteArray();
}

void Base64Test::lenientDecoding()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    QCOMPARE(base64Decode(encoded), plain);
}

// Qt's codec as an independent oracle, for many lengths of random data.
void Base64Test::agreesWithQt()
{
    QRandomGenerator rng(11);
    // The step grows with n: every length up to 16 is tested, then 18, 20 and so on with widening
    // gaps. The fixed seed above makes each run use the same data.
    for (int n = 0; n < 600; n += 1 + n / 16) {
        QByteArray data(n, '\0');
        for (char &c : data) {
            c = char(rng.bounded(256));
        }
        const QByteArray encoded = base64Encode(data);
        QCOMPARE(encoded, data.toBase64());
        QCOMPARE(base64Encode(data, true).replace('\n', QByteArray()), encoded);
        QCOMPARE(base64Decode(encoded), data);
        QCOMPARE(base64Decode(base64Encode(data, true)), data);
    }
}

void Base64Test::outsiderAnywhere_data()
{
    QTest::addColumn<int>("simdLevel");
    QTest::newRow("no SIMD") << int(SimdLevel::None);
    QTest::newRow("AVX2") << int(SimdLevel::Avx2);
}

// Every byte outside the alphabet, at every offset of a text of several lines (so also beside
// its LFs and in the blocks that decoders take many characters at a time), with the AVX2 step and
// without: the pad ends the data, every other one is skipped.
void Base64Test::outsiderAnywhere()
{
    QFETCH(int, simdLevel);
    // This has to be a named object that lives until the end of the function, so that the limit
    // covers all the decoding below.
    const SimdLevelLimit limit(static_cast<SimdLevel>(simdLevel));
    QByteArray data(150, '\0');
    for (int i = 0; i < data.size(); ++i) {
        // The factor 37 is odd, so the values repeat only after 256 steps and the 150 bytes all
        // differ. A lost or doubled byte therefore cannot go unnoticed.
        data[i] = char(i * 37 + 11);
    }
    const QByteArray text = base64Encode(data, true);
    // The bound is inclusive, so that the byte is also put behind the last character.
    for (int at = 0; at <= text.size(); ++at) {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            if (QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").contains(c)) {
                continue;
            }
            // A pad cuts the data off where it stands, so the reference is the text before it,
            // which may end in the middle of a group. Any other outsider must leave the data
            // whole.
            const QByteArray expected = c == '=' ? base64Decode(text.left(at)) : data;
            QByteArray input = text;
            input.insert(at, c);
            if (base64Decode(input) != expected) {
                // Names the byte and the offset, which the row name cannot tell among the tens of
                // thousands of combinations.
                QFAIL(qPrintable(QStringLiteral("byte %1 at offset %2").arg(byte).arg(at)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(Base64Test)
#include "base64_test.moc"
