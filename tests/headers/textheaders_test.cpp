// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using namespace Velmo::Headers;

// Checks the free-text headers such as Subject: their names, decoding, charset choice and the
// encoding of text that must not go out bare. Most tests set text or parse bytes, render, and
// compare; the round trips parse the rendered bytes again and expect the same text. Where several
// header classes share a test, the rows carry them as shared pointers to Base, and this
// declaration lets Qt Test store such a pointer in a column.
Q_DECLARE_METATYPE(std::shared_ptr<Velmo::Headers::Base>)

class TextHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void emptySubject();
    void plainText();
    void encodedWords();
    void charsets();
    void roundTrip_data();
    void roundTrip();
    void utf7IsWrittenAsUtf8();
    void lineBreaksStayEncoded_data();
    void lineBreaksStayEncoded();
};

// The table keeps its values as copyable variants, so the headers are held by shared_ptr, which
// also frees them.
void TextHeadersTest::names_data()
{
    QTest::addColumn<std::shared_ptr<Base>>("header");
    QTest::addColumn<QByteArray>("name");
    // Takes the expected name from staticType(), so names() also checks that it agrees with the
    // virtual type().
    QTest::newRow("Subject") << std::shared_ptr<Base>(new Subject) << QByteArray(Subject::staticType());
    QTest::newRow("Organization") << std::shared_ptr<Base>(new Organization) << QByteArray("Organization");
    QTest::newRow("User-Agent") << std::shared_ptr<Base>(new UserAgent) << QByteArray("User-Agent");
    QTest::newRow("Content-Description") << std::shared_ptr<Base>(new ContentDescription)
                                         << QByteArray("Content-Description");
    QTest::newRow("Content-Location") << std::shared_ptr<Base>(new ContentLocation) << QByteArray("Content-Location");
}

void TextHeadersTest::names()
{
    QFETCH(std::shared_ptr<Base>, header);
    QFETCH(QByteArray, name);
    QCOMPARE(QByteArray(header->type()), name);
    header->from7BitString(QByteArray("some text"));
    QCOMPARE(header->as7BitString(true), name + ": some text");
}

// An empty Subject still writes its name when asked for the type, whereas an empty MIMEVersion or
// Keywords gives nothing at all.
void TextHeadersTest::emptySubject()
{
    Subject s;
    QVERIFY(s.isEmpty());
    QVERIFY(s.asUnicodeString().isEmpty());
    QCOMPARE(s.as7BitString(true), QByteArray("Subject: "));
    QCOMPARE(s.as7BitString(false), QByteArray());
}

// Parentheses, quotes, semicolons and commas have no structure in free text, so none of them is
// dropped or escaped.
void TextHeadersTest::plainText()
{
    Subject s;
    s.from7BitString(QByteArray("Re: the (plain) \"text\"; a, b"));
    QCOMPARE(s.asUnicodeString(), QStringLiteral("Re: the (plain) \"text\"; a, b"));
    QCOMPARE(s.as7BitString(false), QByteArray("Re: the (plain) \"text\"; a, b"));
}

void TextHeadersTest::encodedWords()
{
    Subject s;
    s.from7BitString(QByteArray("Hello =?utf-8?q?J=C3=B6rg?= and you"));
    QCOMPARE(s.asUnicodeString(), QStringLiteral("Hello J\u00f6rg and you"));
    // C3 is the first byte of ö in UTF-8; finding it would mean the text went out unencoded.
    QVERIFY(!s.as7BitString(false).contains('\xc3'));
    // Bytes outside encoded words are read in the default charset, Latin-1.
    s.from7BitString(QByteArray("caf\xe9"));
    QCOMPARE(s.asUnicodeString(), QStringLiteral("caf\u00e9"));
}

void TextHeadersTest::charsets()
{
    Subject s;
    s.fromUnicodeString(QStringLiteral("x"), "utf-8");
    // The charset name is reported in upper case although it was given in lower case.
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
    // Clearing removes the text but leaves the charset in place.
    s.clear();
    QVERIFY(s.isEmpty());
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));

    // An empty charset stays empty: the encoder then writes UTF-8, which is reported.
    s.fromUnicodeString(QStringLiteral("x"), QByteArray());
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
    // An empty charset passed with the text overrides one set earlier, so koi8-r does not survive
    // the next call.
    s.setRFC2047Charset("koi8-r");
    s.fromUnicodeString(QStringLiteral("y"), QByteArray());
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
}

void TextHeadersTest::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::newRow("latin-1 words") << QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln") << QByteArray("iso-8859-1");
    // Latin-1 has no euro sign, so this text survives only if the header leaves the requested
    // charset.
    QTest::newRow("euro needs utf-8") << QStringLiteral("100 \u20ac only") << QByteArray("iso-8859-1");
    QTest::newRow("cjk in utf-8") << QStringLiteral("\u65e5\u672c\u8a9e subject") << QByteArray("utf-8");
    // The 36 characters need more than the 75 that RFC 2047 allows one encoded word. ISO-2022-JP
    // switches modes with escape sequences, so every word must decode without the state of the one
    // before it.
    QTest::newRow("cjk in iso-2022-jp") << QStringLiteral("\u65e5\u672c\u8a9e").repeated(12)
                                        << QByteArray("iso-2022-jp");
    // Written bare, this would be decoded by the reader and come back as "x".
    QTest::newRow("text like an encoded word") << QStringLiteral("=?utf-8?q?x?=") << QByteArray("utf-8");
    QTest::newRow("long word") << QStringLiteral("x").repeated(1000) << QByteArray("utf-8");
}

// RFC 2047 1: a charset whose bytes look like ASCII is never written bare. A UTF-7 subject read
// from the wire goes back out as UTF-8, not as the literal "Fr+APY-sche".
void TextHeadersTest::utf7IsWrittenAsUtf8()
{
    Subject s;
    // In UTF-7, +APY- stands for U+00F6, the letter ö.
    s.from7BitString("=?utf-7?Q?Fr+APY-sche?=");
    QCOMPARE(s.asUnicodeString(), QStringLiteral("Fr\u00f6sche"));
    // The base64 holds 46 72 C3 B6 73 63 68 65, which is "Frösche" in UTF-8.
    QCOMPARE(s.as7BitString(false), QByteArray("=?utf-8?B?RnLDtnNjaGU=?="));
}

void TextHeadersTest::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    Subject out;
    out.fromUnicodeString(text, charset);
    const QByteArray wire = out.as7BitString(false);
    for (char c : wire) {
        // The cast matters where char is signed: a byte such as C3 would be negative there and
        // slip through the comparison.
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, wire.constData());
    }
    // A second object reads the bytes, so nothing remembered by the first can help the comparison.
    Subject in;
    in.from7BitString(wire);
    QCOMPARE(in.asUnicodeString(), text);
}

void TextHeadersTest::lineBreaksStayEncoded_data()
{
    QTest::addColumn<std::shared_ptr<Base>>("header");
    QTest::addColumn<QString>("text");
    // Written as it stands, this would end the header line and add a Bcc field.
    const QString injection = QStringLiteral("x\r\nBcc: y");
    QTest::newRow("Subject CRLF") << std::shared_ptr<Base>(new Subject) << injection;
    QTest::newRow("Content-Description CRLF") << std::shared_ptr<Base>(new ContentDescription) << injection;
    QTest::newRow("Subject lone LF") << std::shared_ptr<Base>(new Subject) << QStringLiteral("a\nb");
    QTest::newRow("Subject lone CR with non-ASCII")
        << std::shared_ptr<Base>(new Subject) << QStringLiteral("J\u00f6rg\rTo: z");
}

void TextHeadersTest::lineBreaksStayEncoded()
{
    QFETCH(std::shared_ptr<Base>, header);
    QFETCH(QString, text);
    // One header object goes through the three charsets in turn; the empty one makes the encoder
    // fall back to UTF-8.
    for (const QByteArray &charset : {QByteArray("utf-8"), QByteArray("iso-8859-1"), QByteArray()}) {
        header->fromUnicodeString(text, charset);
        const QByteArray wire = header->as7BitString(true);
        QVERIFY2(!wire.contains('\r') && !wire.contains('\n'), wire.constData());
        // Without this, the text set above would still be there if the parse did nothing, and the
        // comparison would pass.
        header->clear();
        // Parsing expects the body alone, so the name and ": " are cut off: 7 + 2 = 9 bytes for
        // Subject.
        header->from7BitString(wire.mid(qstrlen(header->type()) + 2));
        QCOMPARE(header->asUnicodeString(), text);
    }
}

QTEST_GUILESS_MAIN(TextHeadersTest)
#include "textheaders_test.moc"
