// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>
#include <velmo/util.h>

#include <QTest>

using namespace Velmo;
using namespace Velmo::Headers;

// Checks how a Content-Transfer-Encoding header keeps its token text, its encoding value and its
// decoded flag in step. A slot ending in _data fills a table, and the slot of the same name runs
// once per row, on a header made for that row where it needs one. The other slots take one object
// through a chain of calls, so each check there depends on the calls before it. The metatype
// declaration lets contentEncoding travel through the tables as a column type.
Q_DECLARE_METATYPE(Velmo::Headers::contentEncoding)

class ContentTransferEncodingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void newHeader();
    void setEncoding();
    void needToEncode_data();
    void needToEncode();
    void names_data();
    void names();
};

void ContentTransferEncodingTest::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<contentEncoding>("encoding");
    // The flag expected after parsing, not an input. Parsing sets it from the token: true for
    // 7bit, 8bit and unknown tokens, false for base64, quoted-printable, x-uuencode and binary.
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("rendered");
    QTest::newRow("BASE64") << QByteArray("BASE64") << EncBase64 << false << QByteArray("BASE64");
    QTest::newRow("Base64 with comment") << QByteArray(" Base64 (x)") << EncBase64 << false << QByteArray("Base64");
    QTest::newRow("quoted-printable") << QByteArray("Quoted-Printable") << EncQuotedPrintable << false
                                      << QByteArray("Quoted-Printable");
    QTest::newRow("8bit") << QByteArray("8bit") << Enc8Bit << true << QByteArray("8bit");
    QTest::newRow("7BIT") << QByteArray("7BIT") << Enc7Bit << true << QByteArray("7BIT");
    QTest::newRow("x-uuencode") << QByteArray("x-uuencode") << EncUUEncode << false << QByteArray("x-uuencode");
    // Only the x- spelling maps to EncUUEncode. An unknown token falls back to Enc7Bit, yet its
    // text is kept for rendering.
    QTest::newRow("uuencode without x- is unknown")
        << QByteArray("uuencode") << Enc7Bit << true << QByteArray("uuencode");
    // Binary parses as not decoded, unlike 7bit and 8bit, although needToEncode() is false for it
    // even when the flag is true.
    QTest::newRow("binary") << QByteArray("binary") << EncBinary << false << QByteArray("binary");
    QTest::newRow("unknown token kept") << QByteArray("x-gzip64") << Enc7Bit << true << QByteArray("x-gzip64");
    QTest::newRow("empty clears") << QByteArray("") << Enc7Bit << true << QByteArray();
    // A quoted string is not a token, so the word inside the quotes is not looked up and the
    // header ends as empty as with no input.
    QTest::newRow("no token clears") << QByteArray("\"base64\"") << Enc7Bit << true << QByteArray();
}

void ContentTransferEncodingTest::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(contentEncoding, encoding);
    QFETCH(bool, decoded);
    QFETCH(QByteArray, rendered);
    ContentTransferEncoding cte;
    // Both the token and the flag are preset so that a leftover shows. The BASE64 row expects
    // false although setDecoded(true) came just before, so the second parse has to reset the flag.
    cte.from7BitString(QByteArray("base64"));
    cte.setDecoded(true);
    cte.from7BitString(input);
    QCOMPARE(cte.encoding(), encoding);
    QCOMPARE(cte.isDecoded(), decoded);
    QCOMPARE(cte.as7BitString(false), rendered);
    QCOMPARE(cte.isEmpty(), rendered.isEmpty());
}

void ContentTransferEncodingTest::newHeader()
{
    ContentTransferEncoding cte;
    // Enc7Bit is the default of an empty header, not a stored token, so nothing is rendered until
    // setEncoding() is called, even with the same value.
    QCOMPARE(cte.encoding(), Enc7Bit);
    QVERIFY(cte.isDecoded());
    QVERIFY(cte.isEmpty());
    QCOMPARE(cte.as7BitString(true), QByteArray());
    cte.setEncoding(Enc7Bit);
    QCOMPARE(cte.as7BitString(true), QByteArray("Content-Transfer-Encoding: 7Bit"));
}

void ContentTransferEncodingTest::setEncoding()
{
    ContentTransferEncoding cte;
    cte.from7BitString(QByteArray("7bit"));
    QVERIFY(cte.isDecoded());
    // setEncoding() replaces the token but leaves the flag alone: it stays true from the 7bit
    // parse, where parsing base64 would have made it false.
    cte.setEncoding(EncBase64);
    QVERIFY(cte.isDecoded()); // the content node sets the flag itself
    QCOMPARE(cte.as7BitString(false), QByteArray("base64"));
    cte.setEncoding(Enc8Bit);
    QCOMPARE(cte.as7BitString(false), QByteArray("8Bit"));
    cte.setEncoding(EncUUEncode);
    QCOMPARE(cte.as7BitString(false), QByteArray("x-uuencode"));
    // 6 matches no named encoding. The number is stored, but there is no token for it, so the
    // x-uuencode of the previous call stays in place.
    cte.setEncoding(static_cast<contentEncoding>(6));
    QCOMPARE(int(cte.encoding()), 6);
    QCOMPARE(cte.as7BitString(false), QByteArray("x-uuencode"));
    cte.clear();
    QVERIFY(cte.isEmpty());
    QCOMPARE(cte.encoding(), Enc7Bit);

    // A caller-set token has no encoding for a line break.
    cte.setToken("base64\r\nBcc: x");
    // CR and LF each become one blank, hence the two blanks before Bcc.
    QCOMPARE(cte.as7BitString(true), QByteArray("Content-Transfer-Encoding: base64  Bcc: x"));
}

void ContentTransferEncodingTest::needToEncode_data()
{
    QTest::addColumn<contentEncoding>("encoding");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<bool>("expected");
    // Encoding is needed only for decoded content whose encoding is base64 or quoted-printable;
    // the rows below change one of the two conditions at a time.
    QTest::newRow("decoded base64") << EncBase64 << true << true;
    QTest::newRow("decoded quoted-printable") << EncQuotedPrintable << true << true;
    QTest::newRow("encoded base64") << EncBase64 << false << false;
    QTest::newRow("decoded binary") << EncBinary << true << false;
    QTest::newRow("decoded uuencode") << EncUUEncode << true << false;
    QTest::newRow("decoded 8bit") << Enc8Bit << true << false;
}

void ContentTransferEncodingTest::needToEncode()
{
    QFETCH(contentEncoding, encoding);
    QFETCH(bool, decoded);
    QFETCH(bool, expected);
    ContentTransferEncoding cte;
    cte.setEncoding(encoding);
    cte.setDecoded(decoded);
    QCOMPARE(cte.needToEncode(), expected);
}

void ContentTransferEncodingTest::names_data()
{
    // The column is a plain int so that the last row can pass 6, which has no enumerator. The
    // names are lower case and uuencode lacks the x-, so they are not interchangeable with the
    // tokens that setEncoding() writes.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("name");
    QTest::newRow("7bit") << int(Enc7Bit) << QStringLiteral("7bit");
    QTest::newRow("8bit") << int(Enc8Bit) << QStringLiteral("8bit");
    QTest::newRow("quoted-printable") << int(EncQuotedPrintable) << QStringLiteral("quoted-printable");
    QTest::newRow("base64") << int(EncBase64) << QStringLiteral("base64");
    QTest::newRow("uuencode") << int(EncUUEncode) << QStringLiteral("uuencode");
    QTest::newRow("binary") << int(EncBinary) << QStringLiteral("binary");
    QTest::newRow("out of range") << 6 << QStringLiteral("unknown");
}

void ContentTransferEncodingTest::names()
{
    QFETCH(int, encoding);
    QFETCH(QString, name);
    QCOMPARE(nameForEncoding(static_cast<contentEncoding>(encoding)), name);
}

// No GUI is needed, so main() runs on a QCoreApplication. The .moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ContentTransferEncodingTest)
#include "contenttransferencoding_test.moc"
