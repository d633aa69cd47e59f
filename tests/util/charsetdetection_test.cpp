// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/charsetdetection.h>

#include "util/charsetdetection_p.h"

#include <velmo/message.h>

#include <QTest>
#include <QTextCodec>

#include <thread>

using namespace Velmo;

// Checks how a charset is guessed from raw bytes, at three levels: detectCharset on the bytes
// alone, guessUndeclaredCharset, which also obeys the detection switch, and the decoded text of a
// parsed Message. Each data-driven slot takes its rows from the slot of the same name ending in
// _data. The switch is state that the tests share: those that change it set it before they call
// the library and turn it on again at their end, since the next test may count on it.
class CharsetDetectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void detect_data();
    void detect();
    void perThread();
    void switchDefaultsToOn();
    void undeclaredGuess_data();
    void undeclaredGuess();
    void undeclaredBody_data();
    void undeclaredBody();
};

void CharsetDetectionTest::detect_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("charset");
    // Empty where no charset is expected; detect() then does not decode, as there is no codec to
    // look up.
    QTest::addColumn<QString>("text");

    const QString russian = QString::fromUtf8("Привет, как дела? Это тестовое сообщение на русском языке.");
    QTest::newRow("KOI8-R") << QByteArray(
        "\xf0\xd2\xc9\xd7\xc5\xd4\x2c\x20\xcb\xc1\xcb\x20\xc4\xc5\xcc\xc1\x3f\x20\xfc\xd4"
        "\xcf\x20\xd4\xc5\xd3\xd4\xcf\xd7\xcf\xc5\x20\xd3\xcf\xcf\xc2\xdd\xc5\xce\xc9\xc5"
        "\x20\xce\xc1\x20\xd2\xd5\xd3\xd3\xcb\xcf\xcd\x20\xd1\xda\xd9\xcb\xc5\x2e")
                            << QByteArray("KOI8-R") << russian;
    QTest::newRow("windows-1251") << QByteArray(
        "\xcf\xf0\xe8\xe2\xe5\xf2\x2c\x20\xea\xe0\xea\x20\xe4\xe5\xeb\xe0\x3f\x20\xdd"
        "\xf2\xee\x20\xf2\xe5\xf1\xf2\xee\xe2\xee\xe5\x20\xf1\xee\xee\xe1\xf9\xe5\xed\xe8"
        "\xe5\x20\xed\xe0\x20\xf0\xf3\xf1\xf1\xea\xee\xec\x20\xff\xe7\xfb\xea\xe5\x2e")
                                  << QByteArray("WINDOWS-1251") << russian;
    QTest::newRow("Shift_JIS") << QByteArray(
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x82\xb1\x82\xea\x82\xcd\x93\xfa"
        "\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x58\x83\x67\x83\x81\x83\x62\x83\x5a\x81\x5b"
        "\x83\x57\x82\xc5\x82\xb7\x81\x42")
                               << QByteArray("SHIFT_JIS")
                               << QString::fromUtf8("こんにちは、これは日本語のテストメッセージです。");
    QTest::newRow("GB18030") << QByteArray(
        "\xc4\xe3\xba\xc3\xa3\xac\xd5\xe2\xca\xc7\xd2\xbb\xb7\xe2\xd6\xd0\xce\xc4\xb2\xe2"
        "\xca\xd4\xd3\xca\xbc\xfe\xa1\xa3\xc7\xeb\xb2\xe9\xca\xd5\xb8\xbd\xbc\xfe\xd6\xd0"
        "\xb5\xc4\xce\xc4\xbc\xfe\xa3\xac\xd0\xbb\xd0\xbb\xa1\xa3")
                             << QByteArray("GB18030")
                             << QString::fromUtf8("你好，这是一封中文测试邮件。请查收附件中的文件，谢谢。");
    // The literal is cut after some escapes because a hex escape takes in every hex digit that
    // follows: without the cut, the "\xdf" before "e aus" would be read as "\xdfe".
    QTest::newRow("Latin-1") << QByteArray("Gr\xfc\xdf"
                                           "e aus M\xfcnchen und viel Spa\xdf beim Lesen \xfc"
                                           "ber \xc4pfel.")
                             << QByteArray("ISO-8859-1")
                             << QString::fromUtf8("Grüße aus München und viel Spaß beim Lesen über Äpfel.");
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                         "e")
                           << QByteArray("UTF-8") << QString::fromUtf8("Grüße");
    QTest::newRow("7-bit: nothing to guess") << QByteArray("plain ASCII text") << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
}

void CharsetDetectionTest::detect()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    const QByteArray detected = detectCharset(data);
    // The name must match to the letter, case included, so the rows spell it as the detector
    // returns it.
    QCOMPARE(detected, charset);
    if (!text.isEmpty()) {
        // Decoding shows that Qt knows a codec by the returned name and that this codec gives back
        // the text, not only that the label is the expected one.
        QCOMPARE(QTextCodec::codecForName(detected)->toUnicode(data), text);
    }
}

// Every thread has a detector of its own; a guess never depends on what another thread looked at.
void CharsetDetectionTest::perThread()
{
    const QByteArray koi8("\xf0\xd2\xc9\xd7\xc5\xd4\x2c\x20\xcb\xc1\xcb\x20\xc4\xc5\xcc\xc1\x3f\x20\xfc\xd4\xcf\x20\xd4"
                          "\xc5\xd3\xd4\xcf\xd7\xcf\xc5");
    const QByteArray utf8("Gr\xc3\xbc\xc3\x9f"
                          "e");
    // Each flag is written by one thread only, and this one is read after the join, so neither
    // needs a lock.
    bool otherRight = true;
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            // A wrong guess clears the flag for good, while the loop goes on to keep both threads
            // busy with different input.
            otherRight &= detectCharset(utf8) == "UTF-8";
        }
    });
    bool thisRight = true;
    for (int i = 0; i < 200; ++i) {
        thisRight &= detectCharset(koi8) == "KOI8-R";
    }
    // Join before the checks: a failing QVERIFY returns from the function, and destroying a thread
    // that is still joinable ends the process.
    other.join();
    QVERIFY(thisRight);
    QVERIFY(otherRight);
}

// Reads the default, so it must find the switch untouched or set back to on; slots run in the
// order of their declaration, and the two tests before this one leave it alone.
void CharsetDetectionTest::switchDefaultsToOn()
{
    QVERIFY(charsetDetectionEnabled());
    setCharsetDetectionEnabled(false);
    QVERIFY(!charsetDetectionEnabled());
    setCharsetDetectionEnabled(true);
    QVERIFY(charsetDetectionEnabled());
}

void CharsetDetectionTest::undeclaredGuess_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("charset");

    const QByteArray koi8("\xf0\xd2\xc9\xd7\xc5\xd4\x2c\x20\xcb\xc1\xcb\x20\xc4\xc5\xcc\xc1\x3f\x20\xfc\xd4\xcf\x20\xd4"
                          "\xc5\xd3\xd4\xcf\xd7\xcf\xc5");
    QTest::newRow("KOI8-R text") << koi8 << true << QByteArray("KOI8-R");
    QTest::newRow("switched off") << koi8 << false << QByteArray();
    // Only two bytes here are outside ASCII, and the result must be empty although detection is
    // on.
    QTest::newRow("a few Latin-1 letters: no guess") << QByteArray("fa\xe7"
                                                                   "ade, M\xfcller")
                                                     << true << QByteArray();
    // Forty bytes of valid UTF-8. detectCharset names UTF-8 in its own row, but this function must
    // return nothing for it and leave that case to its caller.
    QTest::newRow("UTF-8 is the caller's rule") << QByteArray("\xc3\xbc").repeated(20) << true << QByteArray();
}

void CharsetDetectionTest::undeclaredGuess()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, enabled);
    QFETCH(QByteArray, charset);
    setCharsetDetectionEnabled(enabled);
    // An empty result means no guess, whether the switch is off or the bytes do not yield one.
    QCOMPARE(guessUndeclaredCharset(data.constData(), data.size()), charset);
    setCharsetDetectionEnabled(true);
}

// A body that declares no charset, or US-ASCII, is read in the guessed charset while detection is
// on; a declared charset always wins.
void CharsetDetectionTest::undeclaredBody_data()
{
    // A whole header line with its line end, or nothing, so that the test can put it straight into
    // the head of the message.
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");

    const QString russian = QString::fromUtf8("Привет, как дела? Это тестовое");
    // The same bytes as the Russian text, each read as one Latin-1 character: what a body gives
    // when no guess is applied.
    const QString asLatin1
        = QString::fromLatin1("\xf0\xd2\xc9\xd7\xc5\xd4, \xcb\xc1\xcb \xc4\xc5\xcc\xc1? \xfc\xd4\xcf "
                              "\xd4\xc5\xd3\xd4\xcf\xd7\xcf\xc5");
    QTest::newRow("no Content-Type") << QByteArray() << true << russian;
    QTest::newRow("us-ascii") << QByteArray("Content-Type: text/plain; charset=us-ascii\n") << true << russian;
    QTest::newRow("switched off") << QByteArray() << false << asLatin1;
    QTest::newRow("declared") << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n") << true << asLatin1;
}

void CharsetDetectionTest::undeclaredBody()
{
    QFETCH(QByteArray, contentType);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    setCharsetDetectionEnabled(enabled);
    Message m;
    // The "\n" that starts the last literal closes the head. With an empty contentType the message
    // begins "Subject: x\n\n" and the body follows at once; otherwise the field's own line end
    // comes first and this one makes the empty line.
    m.setContent("Subject: x\n" + contentType
        + "\n\xf0\xd2\xc9\xd7\xc5\xd4\x2c\x20\xcb\xc1\xcb\x20\xc4\xc5\xcc\xc1\x3f\x20\xfc\xd4\xcf\x20\xd4\xc5\xd3\xd4"
          "\xcf"
          "\xd7\xcf\xc5");
    m.parse();
    // The switch keeps the row's value through both parsing and decoding, and is turned on again
    // only after the text was compared.
    QCOMPARE(m.decodedText(), text);
    setCharsetDetectionEnabled(true);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below it.
QTEST_GUILESS_MAIN(CharsetDetectionTest)
#include "charsetdetection_test.moc"
