// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headerparsing.h>

#include <QTest>

#include <vector>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

// Checks parseEncodedWord, which reads one RFC 2047 encoded word from a cursor that already stands
// behind the leading '='. The table gives inputs with the text, language, charset and unread rest
// they must yield, and Qt Test runs decode() once per row. The other two slots stand alone: one
// passes outputs that already hold a value, the other feeds the prefixes of two samples and looks
// at the cursor alone. In the table a failing row with an empty rest makes no claim about the
// cursor.
class EncodedWordTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void resultIsReplaced();
    void truncatedAtEveryPosition();
};

void EncodedWordTest::decode_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the '='
    QTest::addColumn<QByteArray>("defaultCS");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("usedCS");
    QTest::addColumn<QByteArray>("rest");

    const QString joerg = QStringLiteral("J\u00f6rg");
    // The charset is reported as ISO-8859-1 although the input spells it in lower case, and the
    // blank behind the closer stays unread.
    QTest::newRow("Q, Latin-1") << QByteArray("?iso-8859-1?q?J=F6rg?= x") << QByteArray() << false << true << joerg
                                << QByteArray() << QByteArray("ISO-8859-1") << QByteArray(" x");
    // The language follows the charset behind a '*', as RFC 2231 adds it, and must not end up in
    // the charset name.
    QTest::newRow("language suffix") << QByteArray("?iso-8859-1*de?Q?J=F6rg?=") << QByteArray() << false << true
                                     << joerg << QByteArray("de") << QByteArray("ISO-8859-1") << QByteArray();
    QTest::newRow("B, UTF-8") << QByteArray("?utf-8?B?SsO2cmc=?=") << QByteArray() << false << true << joerg
                              << QByteArray() << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("underscore is a blank")
        << QByteArray("?us-ascii?q?a_b?=") << QByteArray() << false << true << QStringLiteral("a b") << QByteArray()
        << QByteArray("US-ASCII") << QByteArray();
    // The reported charset is the fallback that was used, not the name in the input; byte E4 is
    // U+00E4 in Latin-1.
    QTest::newRow("unknown charset read as Latin-1")
        << QByteArray("?x-unknown?q?abc=E4?=") << QByteArray() << false << true << QStringLiteral("abc\u00e4")
        << QByteArray() << QByteArray("ISO-8859-1") << QByteArray();
    // The charset field is just "*en", so its name part is empty while the language is still read.
    QTest::newRow("empty charset takes the default")
        << QByteArray("?*en?q?=C3=B6?=") << QByteArray("utf-8") << false << true << QStringLiteral("\u00f6")
        << QByteArray("en") << QByteArray("UTF-8") << QByteArray();
    // With force set the default wins over the charset in the word: C3 B6 is one character in
    // UTF-8 but would be two in Latin-1.
    QTest::newRow("forced default") << QByteArray("?iso-8859-1?q?=C3=B6?=") << QByteArray("utf-8") << true << true
                                    << QStringLiteral("\u00f6") << QByteArray() << QByteArray("UTF-8") << QByteArray();
    // An unknown forced default falls back to Latin-1, not to the word's own utf-8, in which a
    // lone E4 would be malformed.
    QTest::newRow("forced unknown default")
        << QByteArray("?utf-8?q?=E4?=") << QByteArray("x-none") << true << true << QStringLiteral("\u00e4")
        << QByteArray() << QByteArray("ISO-8859-1") << QByteArray();
    QTest::newRow("empty text") << QByteArray("?utf-8?q?"
                                              "?=")
                                << QByteArray() << false << true << QString() << QByteArray() << QByteArray("UTF-8")
                                << QByteArray();
    QTest::newRow("stray question mark is text")
        << QByteArray("?utf-8?q?a?b?=") << QByteArray() << false << true << QStringLiteral("a?b") << QByteArray()
        << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("closer is the first ?=")
        << QByteArray("?utf-8?q?a?=b?=") << QByteArray() << false << true << QStringLiteral("a") << QByteArray()
        << QByteArray("UTF-8") << QByteArray("b?=");
    // The reader does not enforce the 75-character limit of RFC 2047.
    QTest::newRow("text longer than an ordinary word")
        << QByteArray("?koi8-r?q?" + QByteArray(300, 'a') + "=F0?=") << QByteArray() << false << true
        << QString(300, QLatin1Char('a')) + QStringLiteral("\u041f") << QByteArray() << QByteArray("KOI8-R")
        << QByteArray();

    const QByteArray none;
    QTest::newRow("unknown encoding") << QByteArray("?utf-8?x?abc?=") << none << false << false << QString() << none
                                      << none << QByteArray();
    // YWJj is valid base64 for "abc", so nothing but the encoding's name can make this row fail.
    QTest::newRow("base64 is not B") << QByteArray("?utf-8?base64?YWJj?=") << none << false << false << QString()
                                     << none << none << QByteArray();
    QTest::newRow("quoted-printable is not Q") << QByteArray("?utf-8?quoted-printable?abc?=") << none << false << false
                                               << QString() << none << none << QByteArray();
    QTest::newRow("x-uuencode is no encoding")
        << QByteArray("?utf-8?x-uuencode?abc?=") << none << false << false << QString() << none << none << QByteArray();
    QTest::newRow("no closer") << QByteArray("?utf-8?q?abc") << none << false << false << QString() << none << none
                               << QByteArray();
    QTest::newRow("question mark last") << QByteArray("?utf-8?q?abc?") << none << false << false << QString() << none
                                        << none << QByteArray();
    // The '?' that ends the encoding is followed by '=', but the closer is looked for behind that
    // '?', where just "=" is left.
    QTest::newRow("encoding's ? does not close")
        << QByteArray("?utf-8?q?=") << none << false << false << QString() << none << none << QByteArray();
    QTest::newRow("end in encoding") << QByteArray("?utf-8?q") << none << false << false << QString() << none << none
                                     << QByteArray();
    QTest::newRow("end in charset") << QByteArray("?utf-8") << none << false << false << QString() << none << none
                                    << QByteArray();
    // Without a leading '?' the cursor must not move, so the rest is the whole input.
    QTest::newRow("not a word") << QByteArray("x?utf-8?q?a?=") << none << false << false << QString() << none << none
                                << QByteArray("x?utf-8?q?a?=");
}

void EncodedWordTest::decode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, defaultCS);
    QFETCH(bool, force);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, usedCS);
    QFETCH(QByteArray, rest);

    // A QByteArray keeps a NUL behind its data, which could hide a read past the end; the vector
    // holds the input's bytes and nothing more.
    const std::vector<char> buffer(input.cbegin(), input.cend());
    const char *cursor = buffer.data();
    const char *const end = cursor + buffer.size();
    QString result;
    QByteArray resultLanguage;
    QByteArray resultCS;
    QCOMPARE(parseEncodedWord(cursor, end, result, resultLanguage, resultCS, defaultCS, force), ok);
    if (ok) {
        QCOMPARE(result, text);
        QCOMPARE(resultLanguage, language);
        QCOMPARE(resultCS, usedCS);
        QCOMPARE(QByteArray(cursor, int(end - cursor)), rest);
    } else if (!rest.isEmpty()) {
        // Failing rows with an empty rest skip this check.
        QCOMPARE(QByteArray(cursor, int(end - cursor)), rest);
    }
}

// Starts with "old" in the text and the language, so a reader that appended would give "oldb" and
// "olden".
void EncodedWordTest::resultIsReplaced()
{
    const QByteArray input("?utf-8*en?q?b?=");
    const char *cursor = input.constData();
    QString result(QStringLiteral("old"));
    QByteArray language("old");
    QByteArray charset;
    QVERIFY(parseEncodedWord(cursor, input.constData() + input.size(), result, language, charset));
    QCOMPARE(result, QStringLiteral("b"));
    QCOMPARE(language, QByteArray("en"));
}

// The return value is ignored, since most prefixes lack a closer and must fail; what counts is
// that the cursor stays between the start and the end of the buffer.
void EncodedWordTest::truncatedAtEveryPosition()
{
    const QByteArray samples[] = {QByteArray("?utf-8*de?q?J=C3=B6rg=?= =?"), QByteArray("?utf-8?b?SsO2cmc?=")};
    for (const QByteArray &sample : samples) {
        // The range includes 0 and the full size, so both the empty input and the whole sample are
        // read.
        for (int n = 0; n <= sample.size(); ++n) {
            const std::vector<char> buffer(sample.cbegin(), sample.cbegin() + n);
            const char *cursor = buffer.data();
            QString result;
            QByteArray language;
            QByteArray charset;
            parseEncodedWord(cursor, buffer.data() + buffer.size(), result, language, charset);
            QVERIFY(cursor >= buffer.data() && cursor <= buffer.data() + buffer.size());
        }
    }
}

QTEST_GUILESS_MAIN(EncodedWordTest)
#include "encodedword_test.moc"
