// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/bytestatistics.h"

#include <velmo/util.h>

#include <QTest>

using namespace Velmo;
using Encodings = QVector<Headers::contentEncoding>;
// QTest stores column values by metatype, so addColumn and QFETCH need Encodings declared. The
// macro has to stand at global scope.
Q_DECLARE_METATYPE(Encodings)

class EncodingChoiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodingsForData_data();
    void encodingsForData();
};

// Each row gives the bytes, the kind ByteStatistics must find and the encodings expected for them.
// The order of a list matters, since QCOMPARE compares element by element.
void EncodingChoiceTest::encodingsForData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Encodings>("expected");

    using namespace Headers;
    const Encodings text7Base64First {Enc7Bit, Enc8Bit, EncBase64, EncQuotedPrintable};
    const Encodings text7QpFirst {Enc7Bit, Enc8Bit, EncQuotedPrintable, EncBase64};
    const Encodings text8QpFirst {Enc8Bit, EncQuotedPrintable, EncBase64};
    const Encodings data7QpFirst {EncQuotedPrintable, EncBase64};
    const Encodings base64Only {EncBase64};
    // These two lengths lie on either side of the longest line still taken as text. The line
    // ending is not counted: 988 passes with LF and with CRLF.
    const QByteArray line988(988, 'a');
    const QByteArray line989(989, 'a');

    QTest::newRow("empty") << QByteArray() << int(ByteStatistics::Text7) << text7Base64First;
    // 5 of 6 printable is not above five sixths.
    QTest::newRow("printable share exactly 5/6")
        << QByteArray("hello\n") << int(ByteStatistics::Text7) << text7Base64First;
    QTest::newRow("printable share 11/12") << QByteArray("hello world\n") << int(ByteStatistics::Text7) << text7QpFirst;
    // 22 of the 26 bytes are neither CR nor LF, about 0.846, which is just above five sixths
    // (0.833).
    QTest::newRow("CRLF text") << QByteArray("hello world\r\nbye bye all\r\n") << int(ByteStatistics::Text7)
                               << text7QpFirst;
    // The literal is split because a hex escape takes all hex digits that follow: the "e" would
    // otherwise become part of \xdf.
    QTest::newRow("8-bit text") << QByteArray("Gr\xfc\xdf"
                                              "e aus K\xf6ln, ihr alle\n")
                                << int(ByteStatistics::Text8) << text8QpFirst;
    // The length is passed because the constructor would otherwise stop at the NUL: 5 + 1 + 5 + 1
    // = 12 bytes.
    QTest::newRow("NUL") << QByteArray("hello\0world\n", 12) << int(ByteStatistics::Data8) << base64Only;
    QTest::newRow("NUL in 7-bit text") << QByteArray(1, '\0') << int(ByteStatistics::Data8) << base64Only;
    QTest::newRow("line of 988 is text") << line988 + '\n' << int(ByteStatistics::Text7) << text7QpFirst;
    QTest::newRow("line of 988 with CRLF is text") << line988 + "\r\n" << int(ByteStatistics::Text7) << text7QpFirst;
    QTest::newRow("line of 989 is data") << line989 + '\n' << int(ByteStatistics::Data7) << data7QpFirst;
    QTest::newRow("longest line counts, not the last")
        << line989 + '\n' + line988 << int(ByteStatistics::Data7) << data7QpFirst;
    QTest::newRow("last line without LF counts") << "ab\n" + line989 << int(ByteStatistics::Data7) << data7QpFirst;
    QTest::newRow("mixed line ends") << QByteArray("one line\nsecond line\r\nthird line\n")
                                     << int(ByteStatistics::Data7) << data7QpFirst;
    QTest::newRow("mixed line ends with 8-bit")
        << QByteArray("\xe4 line\nsecond line\r\n") << int(ByteStatistics::Data8) << base64Only;
    QTest::newRow("lone CR") << QByteArray("hello there\rworld\n") << int(ByteStatistics::Data7) << data7QpFirst;
    // The last CR has no LF behind it, which makes this data. Only 11 of 14 bytes are printable,
    // about 0.79, so Base64 comes first, unlike in the row above with 16 of 18.
    QTest::newRow("CR LF CR") << QByteArray("hello there\r\n\r") << int(ByteStatistics::Data7)
                              << Encodings {EncBase64, EncQuotedPrintable};
    QTest::newRow("control share 0.1") << QByteArray("\x01"
                                                     "abcdefgh\n")
                                       << int(ByteStatistics::Text7) << text7Base64First;
    // 2/10 in single precision is 0.2000000030, above the limit.
    QTest::newRow("control share 2/10") << QByteArray("\x01\x02"
                                                      "abcdefg\n")
                                        << int(ByteStatistics::Data7) << Encodings {EncBase64, EncQuotedPrintable};
    // DEL has to count as a control character: 3 of 11 is about 0.27, while 2 of 11, about 0.18,
    // would stay below the limit.
    QTest::newRow("control share above 0.2") << QByteArray("\x01\x02\x7f"
                                                           "abcdefg\n")
                                             << int(ByteStatistics::Data7) << Encodings {EncBase64, EncQuotedPrintable};
    QTest::newRow("mostly 8-bit data") << QByteArray("\xff\xfe\x01\x02\x03\r") << int(ByteStatistics::Data8)
                                       << base64Only;
}

void EncodingChoiceTest::encodingsForData()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QFETCH(Encodings, expected);
    // The kind is compared first, so a failure tells wrong statistics from a wrong choice of
    // encodings. It is held as int, which spares the enum a metatype.
    QCOMPARE(int(ByteStatistics(data).kind()), kind);
    QCOMPARE(Velmo::encodingsForData(data), expected);
}

QTEST_GUILESS_MAIN(EncodingChoiceTest)
#include "encodingchoice_test.moc"
