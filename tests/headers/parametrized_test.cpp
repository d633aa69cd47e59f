// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>
#include <velmo/util.h>

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Velmo;
using namespace Velmo::Headers;

// Checks Generics::Parametrized, the key/value list behind header parameters, by setting or
// parsing values and comparing the rendered bytes. The *_data slots fill tables of rows, and the
// slot with the matching name runs once per row. Rendering takes three inputs: the values, the
// list's charset, and the process-wide switch behind setUseOutlookAttachmentEncoding(). That
// switch is the state the tests share, so a test that turns it on depends on cleanup() to turn it
// off for the next. The threaded test flips it while several readers render.
class ParametrizedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void keysIgnoreCase();
    void keyOrder();
    void render_data();
    void render();
    void keyLineBreaksBlanked();
    void attachmentNameSwitch();
    void attachmentNameSwitchAcrossThreads();
    void parse_data();
    void parse();
    void parseCharset();
    void failedParse();
};

// Qt Test calls this after each test function and data row, also when a check failed and returned
// early. Without it, a failure in the middle of attachmentNameSwitch() would leave the switch on,
// and the rows of render() that expect the RFC 2231 form would fail too.
void ParametrizedTest::cleanup() { setUseOutlookAttachmentEncoding(false); }

void ParametrizedTest::keysIgnoreCase()
{
    Generics::Parametrized p;
    QVERIFY(p.isEmpty());
    // Asking for the type prefix makes no difference to an empty list: nothing is written.
    QCOMPARE(p.as7BitString(true), QByteArray());
    p.setParameter(QStringLiteral("Charset"), QStringLiteral("utf-8"));
    QCOMPARE(p.parameter(QStringLiteral("CHARSET")), QStringLiteral("utf-8"));
    QVERIFY(p.hasParameter(QStringLiteral("charset")));
    // A missing key gives a null string. The rendering checked below still holds just the charset,
    // so looking up "name" did not insert it.
    QVERIFY(p.parameter(QStringLiteral("name")).isNull());
    QVERIFY(!p.hasParameter(QStringLiteral("name")));
    // The key was set as "Charset" but is written in lower case.
    QCOMPARE(p.as7BitString(false), QByteArray("charset=\"utf-8\""));
    // Another spelling of the same key replaces the value instead of adding a second entry.
    p.setParameter(QStringLiteral("CHARSET"), QStringLiteral("koi8-r"));
    QCOMPARE(p.as7BitString(false), QByteArray("charset=\"koi8-r\""));
    // Full Unicode lowering, not only ASCII.
    p.setParameter(QStringLiteral("\u00c4X"), QStringLiteral("v"));
    QVERIFY(p.hasParameter(QStringLiteral("\u00e4x")));
    p.clear();
    QVERIFY(p.isEmpty());
}

// The keys are set in reverse alphabetical order and come out sorted, so the output does not
// depend on the order of the calls. Entries are joined by "; " with no separator in front of the
// first.
void ParametrizedTest::keyOrder()
{
    Generics::Parametrized p;
    p.setParameter(QStringLiteral("name"), QStringLiteral("a.txt"));
    p.setParameter(QStringLiteral("charset"), QStringLiteral("us-ascii"));
    p.setParameter(QStringLiteral("boundary"), QStringLiteral("b"));
    QCOMPARE(p.as7BitString(false), QByteArray("boundary=\"b\"; charset=\"us-ascii\"; name=\"a.txt\""));
}

// Each row gives the value, the list's charset (empty for none) and the complete rendered list.
void ParametrizedTest::render_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("space is quoted all the same")
        << QStringLiteral("a b") << QByteArray("UTF-8") << QByteArray("filename=\"a b\"");
    QTest::newRow("empty value") << QString() << QByteArray("UTF-8") << QByteArray("filename=\"\"");
    // The value is a"b\c; inside the quotes both the quote and the backslash get a backslash in
    // front.
    QTest::newRow("quote and backslash escaped")
        << QStringLiteral("a\"b\\c") << QByteArray("UTF-8") << QByteArray("filename=\"a\\\"b\\\\c\"");
    // RFC 2231: anything but printable ASCII takes the extended form, its charset always named.
    QTest::newRow("latin-1 takes the extended form") << QStringLiteral("Gr\u00fc\u00dfe.txt") << QByteArray("UTF-8")
                                                     << QByteArray("filename*=UTF-8''Gr%C3%BC%C3%9Fe.txt");
    // The escapes are the bytes of the list's charset: ü and ß are FC and DF here, but C3 BC and
    // C3 9F in the UTF-8 row above.
    QTest::newRow("latin-1 in a Latin-1 header") << QStringLiteral("Gr\u00fc\u00dfe.txt") << QByteArray("ISO-8859-1")
                                                 << QByteArray("filename*=ISO-8859-1''Gr%FC%DFe.txt");
    // The space becomes %20 while letters and the dot stay bare, since the extended form has no
    // quotes to protect a space.
    QTest::newRow("extended value escapes what is no attribute-char")
        << QStringLiteral("Zo\u00eb \u65e5\u672c.txt") << QByteArray("UTF-8")
        << QByteArray("filename*=UTF-8''Zo%C3%AB%20%E6%97%A5%E6%9C%AC.txt");
    // The fallback is spelled "utf-8", whereas a charset that was set keeps its own spelling.
    // Other tests use this difference to tell which one was applied.
    QTest::newRow("no charset means UTF-8")
        << QStringLiteral("\u65e5") << QByteArray() << QByteArray("filename*=utf-8''%E6%97%A5");
    // The euro sign does not exist in US-ASCII, so the charset label changes with the bytes; the
    // old label would make readers decode them wrongly.
    QTest::newRow("a charset that cannot hold the value gives way to UTF-8")
        << QStringLiteral("ab\u20ac") << QByteArray("us-ascii") << QByteArray("filename*=utf-8''ab%E2%82%AC");
    // UTF-7 could hold the character, but its bytes look like plain ASCII, so it is not used for
    // writing.
    QTest::newRow("UTF-7 gives way to UTF-8")
        << QStringLiteral("\u00f6") << QByteArray("utf-7") << QByteArray("filename*=utf-8''%C3%B6");
    // The first section is 76 bytes: 19 for filename*0*=UTF-8'', 9 for the first character and 16
    // escapes of 3. A leading space and the closing semicolon make 78, so %09 opens the next
    // section, which does not repeat the charset. Percent, apostrophe and asterisk are escaped
    // because they have a meaning in the extended syntax.
    QTest::newRow("extended value escapes the tspecials and controls")
        << QStringLiteral("\u65e5%()<>@,;:\"/[]?=\x1b\t*'~") << QByteArray("UTF-8")
        << QByteArray(
               "filename*0*=UTF-8''%E6%97%A5%25%28%29%3C%3E%40%2C%3B%3A%22%2F%5B%5D%3F%3D%1B; filename*1*=%09%2A%27~");
    // The value is plain ASCII, yet quoting would leave a real line break in the header and let
    // "Bcc:" start a field of its own.
    QTest::newRow("CRLF takes the extended form") << QStringLiteral("a\r\nBcc: x.txt") << QByteArray("UTF-8")
                                                  << QByteArray("filename*=UTF-8''a%0D%0ABcc%3A%20x.txt");
    QTest::newRow("non-latin-1 with CR") << QStringLiteral("\u65e5\r") << QByteArray("UTF-8")
                                         << QByteArray("filename*=UTF-8''%E6%97%A5%0D");
    // The length of 6 is needed: without it fromUtf8() would stop at the zero byte. Three bytes
    // make the first character, then come x, the zero byte and y.
    QTest::newRow("a zero byte is escaped too") << QString::fromUtf8("\xe6\x97\xa5x\0y", 6) << QByteArray("UTF-8")
                                                << QByteArray("filename*=UTF-8''%E6%97%A5x%00y");
    // RFC 2047 6.1 has readers decode what looks like an encoded word, even inside quotes.
    QTest::newRow("text like an encoded word takes the extended form") << QStringLiteral(
        "=?utf-8?q?x?=.pdf") << QByteArray("UTF-8") << QByteArray("filename*=UTF-8''%3D%3Futf-8%3Fq%3Fx%3F%3D.pdf");
    // RFC 2231 3: long values are continued in sections that keep folded lines within 78 bytes,
    // each ending between two characters.
    QTest::newRow("long ASCII value in quoted sections")
        << QStringLiteral("a").repeated(70) + QStringLiteral(" b.txt") << QByteArray("UTF-8")
        << QByteArray("filename*0=\"" + QByteArray(63, 'a') + "\"; filename*1=\"aaaaaaa b.txt\"");
    // One ü takes 6 bytes. The first section has 19 bytes of prefix, so 9 fit (73 bytes, a tenth
    // would make 79). Later prefixes are 12 bytes, so 10 fit (72). That leaves 30 - 9 - 10 - 10 =
    // 1 for the last.
    QTest::newRow("long extended value in sections")
        << QStringLiteral("\u00fc").repeated(30) << QByteArray("UTF-8")
        << QByteArray("filename*0*=UTF-8''" + QByteArray("%C3%BC").repeated(9)
               + "; filename*1*=" + QByteArray("%C3%BC").repeated(10)
               + "; filename*2*=" + QByteArray("%C3%BC").repeated(10) + "; filename*3*=%C3%BC");
}

// The section lengths in the table count on the eight-letter key "filename" used here; another key
// would move the breaks.
void ParametrizedTest::render()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, expected);
    Generics::Parametrized p;
    p.setRFC2047Charset(charset);
    p.setParameter(QStringLiteral("filename"), value);
    QCOMPARE(p.as7BitString(false), expected);
}

// CR and LF in a key turn into one space each, hence the two spaces after "a". The rest of the key
// is just lowered, so "bcc:" remains in the output but cannot begin a line.
void ParametrizedTest::keyLineBreaksBlanked()
{
    Generics::Parametrized p;
    p.setParameter(QStringLiteral("a\r\nBcc: b"), QStringLiteral("v"));
    QCOMPARE(p.as7BitString(false), QByteArray("a  bcc: b=\"v\""));
}

void ParametrizedTest::attachmentNameSwitch()
{
    // Relies on the switch being off by default and on cleanup() after earlier tests.
    QVERIFY(!useOutlookAttachmentEncoding());
    Generics::Parametrized p;
    p.setRFC2047Charset("UTF-8");
    p.setParameter(QStringLiteral("filename"), QStringLiteral("Zo\u00eb \u65e5\u672c.txt"));
    p.setParameter(QStringLiteral("size"), QStringLiteral("12"));
    setUseOutlookAttachmentEncoding(true);
    QVERIFY(useOutlookAttachmentEncoding());
    // The parameters were set before the switch was turned on, so this also shows that the switch
    // is read when rendering, not when a value is stored.
    const QByteArray wire = p.as7BitString(false);
    QVERIFY2(wire.startsWith("filename=\"=?UTF-8?B?"), wire.constData());
    // A plain ASCII value such as the size keeps its ordinary quoted form.
    QVERIFY2(wire.endsWith("?=\"; size=\"12\""), wire.constData());

    // The switch acts on every value that is not plain ASCII; a line break travels inside the
    // encoded word.
    p.setParameter(QStringLiteral("filename"), QStringLiteral("a\r\nb"));
    // YQ0KYg== is base64 for the bytes 61 0D 0A 62, that is "a", CR, LF, "b".
    QCOMPARE(p.as7BitString(false), QByteArray("filename=\"=?UTF-8?B?YQ0KYg==?=\"; size=\"12\""));
    p.setParameter(QStringLiteral("filename"), QStringLiteral("\u65e5\r\nBcc: x"));
    const QByteArray encoded = p.as7BitString(false);
    QVERIFY2(!encoded.contains('\r') && !encoded.contains('\n'), encoded.constData());

    setUseOutlookAttachmentEncoding(false);
    p.setParameter(QStringLiteral("filename"), QStringLiteral("\u65e5"));
    QCOMPARE(p.as7BitString(false), QByteArray("filename*=UTF-8''%E6%97%A5; size=\"12\""));
}

// Rendering threads see either setting, never anything else, while another thread flips it.
void ParametrizedTest::attachmentNameSwitchAcrossThreads()
{
    // The exact output with the switch off. With it on, the readers compare just the start of the
    // encoded word.
    const QByteArray extended("filename*=UTF-8''%E6%97%A5");
    const int readerCount = 3;
    const int enoughReads = 100; // of each form, made while the switch flips
    // Readers that have finished their setup; the main thread waits for this to reach readerCount.
    std::atomic<int> rendering {0};
    std::atomic<bool> flipping {false};
    std::atomic<bool> stop {false};
    std::atomic<int> extendedReads {0};
    std::atomic<int> encodedReads {0};
    std::atomic<int> bad {0};
    std::vector<std::thread> readers;
    for (int i = 0; i < readerCount; ++i) {
        readers.emplace_back([&] {
            // Each thread renders a list of its own, so the switch is the one piece of library
            // state they are meant to share.
            Generics::Parametrized p;
            p.setRFC2047Charset("UTF-8");
            p.setParameter(QStringLiteral("filename"), QStringLiteral("\u65e5"));
            ++rendering;
            while (!stop.load()) {
                // Read before and after rendering. The flag goes up once and down once, so if it
                // is set both times, the whole rendering fell within the flipping period and may
                // be counted.
                const bool during = flipping.load();
                const QByteArray wire = p.as7BitString(false);
                const bool isExtended = wire == extended;
                if (!isExtended && !wire.startsWith("filename=\"=?UTF-8?B?")) {
                    // Counted whether or not the switch is being flipped, since a mixed form is
                    // wrong at any time.
                    ++bad;
                } else if (during && flipping.load()) {
                    ++(isExtended ? extendedReads : encodedReads);
                }
            }
        });
    }
    // A barrier: the flips start once every reader renders, and go on until both forms have been
    // read often enough while they happen.
    while (rendering.load() < readerCount) {
        std::this_thread::yield();
    }
    QElapsedTimer timer;
    timer.start();
    flipping = true;
    for (int i = 0; extendedReads.load() < enoughReads || encodedReads.load() < enoughReads; ++i) {
        // Even rounds turn the switch on and odd rounds turn it off. The last round may leave it
        // on, which cleanup() undoes.
        setUseOutlookAttachmentEncoding(i % 2 == 0);
        // Gives up after 20 seconds so that a starved reader cannot hang the test; the check on
        // the two counts then fails and reports them.
        if (timer.elapsed() > 20000) {
            break;
        }
    }
    flipping = false;
    stop = true;
    // Join before the checks below: a failing check returns from the function, and destroying a
    // thread that is still joinable ends the process. The readers also hold references to the
    // locals above.
    for (std::thread &reader : readers) {
        reader.join();
    }
    QCOMPARE(bad.load(), 0);
    QVERIFY2(extendedReads.load() >= enoughReads && encodedReads.load() >= enoughReads,
        qPrintable(
            QStringLiteral("%1 and %2 reads while flipping").arg(extendedReads.load()).arg(encodedReads.load())));
}

void ParametrizedTest::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Input may begin with a separator, as here, or directly with the first key, as in the next
    // row.
    QTest::newRow("token") << QByteArray("; charset=us-ascii; format=flowed") << QStringLiteral("format")
                           << QStringLiteral("flowed");
    QTest::newRow("key lowered") << QByteArray("Name=\"A B\"") << QStringLiteral("name") << QStringLiteral("A B");
    // The language tag "en" is dropped, and C3 B6 is decoded as UTF-8 to ö.
    QTest::newRow("rfc 2231 value") << QByteArray("; title*=utf-8'en'J%C3%B6rg") << QStringLiteral("title")
                                    << QStringLiteral("J\u00f6rg");
}

void ParametrizedTest::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, key);
    QFETCH(QString, value);
    Generics::Parametrized p;
    // Parsing must replace the list, not merge into it, so this entry has to be gone afterwards.
    p.setParameter(QStringLiteral("stale"), QStringLiteral("x"));
    p.from7BitString(input);
    QCOMPARE(p.parameter(key), value);
    QVERIFY(!p.hasParameter(QStringLiteral("stale")));
}

// The list's own charset replaces the header's, also by nothing when it names none; then UTF-8
// is written.
void ParametrizedTest::parseCharset()
{
    Generics::Parametrized p;
    p.from7BitString(QByteArray("; title*=utf-8'en'%E6%97%A5"));
    QCOMPARE(p.as7BitString(false), QByteArray("title*=utf-8''%E6%97%A5"));

    p.setRFC2047Charset("UTF-8");
    // An empty input counts as a successful parse: it clears the list and the charset set just
    // before. The rendering below shows it by using the fallback spelling "utf-8" instead of
    // "UTF-8".
    p.from7BitString(QByteArray());
    QVERIFY(p.isEmpty());
    p.setParameter(QStringLiteral("x"), QStringLiteral("\u65e5"));
    QCOMPARE(p.as7BitString(false), QByteArray("x*=utf-8''%E6%97%A5"));
}

// The second parameter has no key, which fails the whole parse. The valid "a=1" before it is
// dropped along with the old entries, but unlike after a successful parse the charset stays.
void ParametrizedTest::failedParse()
{
    Generics::Parametrized p;
    p.setRFC2047Charset("UTF-8");
    p.setParameter(QStringLiteral("old"), QStringLiteral("x"));
    p.from7BitString(QByteArray("; a=1; =x"));
    QVERIFY(p.isEmpty());
    QCOMPARE(p.rfc2047Charset(), QByteArray("UTF-8"));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ParametrizedTest)
#include "parametrized_test.moc"
