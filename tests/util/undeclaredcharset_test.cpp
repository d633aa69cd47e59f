// SPDX-License-Identifier: LGPL-2.1-or-later

// 8-bit text without a charset of its own: UTF-8 when it is well-formed UTF-8, else the guess of
// charset detection for text long enough to tell, else Latin-1.

#include "util/undeclaredcharset.h"

#include <QTest>

using namespace Velmo;

// Checks how bytes without a declared charset are read, and which declared names count as no
// declaration. For each row of bytes, charset asks for the charset name, for the decoded text and
// for the text appended to a string, and the three answers must fit together. The declarations
// slot tests the question that comes before: whether the declared name leaves the charset open.
class UndeclaredCharsetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void charset_data();
    void charset();
    void declarations_data();
    void declarations();
};

void UndeclaredCharsetTest::charset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");

    const QByteArray utf8("UTF-8");
    const QByteArray latin1("ISO-8859-1");
    // Pure ASCII is well-formed UTF-8 too, but is reported as ISO-8859-1. The text is the same
    // either way.
    QTest::newRow("ASCII") << QByteArray("plain text, long enough for whole words") << latin1
                           << QStringLiteral("plain text, long enough for whole words");
    QTest::newRow("empty") << QByteArray() << latin1 << QString();
    QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80") << utf8
                                               << QString::fromUtf8("\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80");
    // The first 8-bit byte comes only at offset 26, so a check of the beginning alone would take
    // this for ASCII.
    QTest::newRow("UTF-8 behind a long ASCII run") << QByteArray("0123456789abcdef0123456789\xC3\xA4") << utf8
                                                   << QStringLiteral("0123456789abcdef0123456789\u00E4");
    QTest::newRow("a Latin-1 letter") << QByteArray("K\xE4se") << latin1 << QStringLiteral("K\u00E4se");
    // These two bytes would spell U+002F, a slash, which UTF-8 allows only as one byte. The
    // sequence is refused and each byte becomes a Latin-1 character.
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << latin1 << QStringLiteral("\u00C0\u00AF");
    QTest::newRow("overlong three bytes")
        << QByteArray("\xE0\x80\xAF") << latin1 << QStringLiteral("\u00E0\u0080\u00AF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << latin1 << QStringLiteral("\u00ED\u00A0\u0080");
    // The bits add up to U+110000, one past the last code point, although lead and continuation
    // bytes have the right form.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << latin1
                                     << QStringLiteral("\u00F4\u0090\u0080\u0080");
    QTest::newRow("sequence cut short at the end")
        << QByteArray("a\xE2\x82") << latin1 << QStringLiteral("a\u00E2\u0082");
    QTest::newRow("lone continuation byte") << QByteArray("\x80 x") << latin1 << QStringLiteral("\u0080 x");
    // The decision is made for the text as a whole: because of the last byte, even the good
    // sequence C3 A4 is read as two Latin-1 characters.
    QTest::newRow("one bad sequence spoils the rest")
        << QByteArray("\xC3\xA4 \xE4") << latin1 << QStringLiteral("\u00C3\u00A4 \u00E4");
    // F0 is followed by D2, which is no continuation byte, so UTF-8 is ruled out at the start. The
    // 30 bytes are enough for detection to make a guess, unlike the short rows above.
    QTest::newRow("Cyrillic in KOI8-R, guessed")
        << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4\x2c\x20\xcb\xc1\xcb\x20\xc4\xc5\xcc\xc1\x3f\x20\xfc\xd4\xcf\x20\xd4"
                      "\xc5\xd3\xd4\xcf\xd7\xcf\xc5")
        << QByteArray("KOI8-R") << QString::fromUtf8("Привет, как дела? Это тестовое");
}

void UndeclaredCharsetTest::charset()
{
    QFETCH(QByteArray, bytes);
    QTEST(undeclaredCharset(bytes.constData(), bytes.size()), "charset");
    QTEST(undeclaredText(bytes.constData(), bytes.size()), "text");
    // The string is not empty at the start, so the comparison also shows that appending keeps what
    // was there.
    QString appended = QStringLiteral(">");
    appendUndeclaredText(appended, bytes.constData(), bytes.size());
    QFETCH(QString, text);
    QCOMPARE(appended, QLatin1Char('>') + text);
}

void UndeclaredCharsetTest::declarations_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<bool>("undeclared");
    QTest::newRow("none") << QByteArray() << true;
    QTest::newRow("us-ascii in any case") << QByteArray("US-Ascii") << true;
    QTest::newRow("ascii") << QByteArray("ascii") << true;
    QTest::newRow("utf-8") << QByteArray("utf-8") << false;
    // A declared ISO-8859-1 is respected as a declaration, even though it is also the fallback for
    // undeclared text.
    QTest::newRow("iso-8859-1") << QByteArray("iso-8859-1") << false;
}

void UndeclaredCharsetTest::declarations()
{
    QFETCH(QByteArray, declared);
    QTEST(isUndeclaredCharset(declared), "undeclared");
}

QTEST_GUILESS_MAIN(UndeclaredCharsetTest)
#include "undeclaredcharset_test.moc"
