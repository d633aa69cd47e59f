// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/tarsk.h"

#include <QTest>

using namespace Tarsk;

// Checks uudecode() and the "x-uuencode" codec, first against a table of well-formed and damaged
// inputs, then by encoding data and decoding it again. A line's first character gives its byte
// count as its code minus 32, and four further characters carry three bytes. The codec writes no
// begin line, so the round trip puts one in front.
class UUEncodeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encode();
};

void UUEncodeTest::decode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("plain");
    // "#" is 35, so the line holds 35 - 32 = 3 bytes. "0V%T" stands for the values 16, 54, 5 and
    // 52, whose 24 bits are "Cat".
    QTest::newRow("with begin and end") << QByteArray("begin 644 cat.txt\n#0V%T\n`\nend\n") << QByteArray("Cat");
    QTest::newRow("without begin line") << QByteArray("#0V%T\n`\nend\n") << QByteArray("Cat");
    QTest::newRow("empty lines before begin") << QByteArray("\n\nbegin 600 x\n#0V%T\n") << QByteArray("Cat");
    QTest::newRow("CRLF line ends") << QByteArray("begin 644 c\r\n#0V%T\r\n`\r\nend\r\n") << QByteArray("Cat");
    // A line with a blank as its count holds 0 bytes and ends the data just as "`" does, so the
    // third "Cat" is not read.
    QTest::newRow("space as zero") << QByteArray("#0V%T\n#0V%T\n \n#0V%T\n") << QByteArray("CatCat");
    QTest::newRow("stops at end") << QByteArray("#0V%T\nend \n#0V%T\n") << QByteArray("Cat");
    QTest::newRow("stops at an empty line") << QByteArray("#0V%T\n\n#0V%T\n") << QByteArray("Cat");
    QTest::newRow("no final line end") << QByteArray("#0V%T") << QByteArray("Cat");
    // "M" claims 77 - 32 = 45 bytes; decoding stops at what the line really has.
    QTest::newRow("length claims more than the line holds") << QByteArray("M0V%T\n") << QByteArray("Cat");
    // Three characters carry 18 bits, enough for two whole bytes.
    QTest::newRow("cut inside a group") << QByteArray("#0V%\n") << QByteArray("Ca");
    QTest::newRow("length claims less") << QByteArray("\"0V%T\n") << QByteArray("Ca");
    QTest::newRow("length character only") << QByteArray("M\n#0V%T\n") << QByteArray("Cat");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("full line") << QByteArray(
        "M5&AE(\'%U:6-K(&)R;W=N(&9O>\"!J=6UP<R!O=F5R(\'1H92!L87IY(&1O9R$A\n`\nend\n")
                               << QByteArray("The quick brown fox jumps over the lazy dog!!");
}

void UUEncodeTest::decode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    QCOMPARE(uudecode(encoded), plain);
    // The old content must be replaced, not appended to.
    QByteArray out("stale");
    uudecode(encoded, out);
    QCOMPARE(out, uudecode(encoded));
}

void UUEncodeTest::encode()
{
    const Codec *codec = Codec::codecForName("x-uuencode");
    QCOMPARE(codec->encode("Cat"), QByteArray("#0V%T\n`\nend\n"));
    QCOMPARE(codec->encode(QByteArray()), QByteArray("`\nend\n"));
    QByteArray data;
    for (int i = 0; i < 100; ++i) {
        data += char(i * 7);
    }
    const QList<QByteArray> lines = codec->encode(data).split('\n');
    QCOMPARE(lines.size(), 3 + 3); // 45 + 45 + 10 bytes, "`", "end", and what follows the last LF
    // One count character and 45 / 3 * 4 = 60 data characters.
    QCOMPARE(lines[0].size(), 61);
    QCOMPARE(lines[0][0], 'M');
    // "*" is 42, the count for the 10 bytes left over.
    QCOMPARE(lines[2][0], '*');
    QCOMPARE(uudecode("begin 644 data.bin\n" + codec->encode(data)), data);
}

QTEST_GUILESS_MAIN(UUEncodeTest)
#include "uuencode_test.moc"
