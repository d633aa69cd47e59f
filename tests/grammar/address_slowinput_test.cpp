// SPDX-License-Identifier: LGPL-2.1-or-later
// Huge and hostile address input: reading it takes time linear in its size, and what is written
// of it stays one line.
#include "testsupport.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;

namespace {

// Every way the address headers read a value, on the same bytes.
void readEverywhere(const QByteArray &input)
{
    // Whether a read succeeds is not asked, since much of the input is malformed; the checks are
    // that whatever was kept is written without a newline. A failed QVERIFY returns from this
    // helper alone, so the calling test goes on with its next input.
    Headers::To to;
    to.from7BitString(input);
    QVERIFY(!to.as7BitString(true).contains('\n'));
    Headers::From from;
    from.from7BitString(input);
    QVERIFY(!from.as7BitString(true).contains('\n'));
    Headers::ReturnPath returnPath;
    returnPath.from7BitString(input);
    QVERIFY(!returnPath.as7BitString(true).contains('\n'));
    Headers::References references;
    references.from7BitString(input);
    QVERIFY(!references.as7BitString(true).contains('\n'));
    // Content-ID takes part in the reading only; nothing is written from it here.
    Headers::ContentID contentId;
    contentId.from7BitString(input);
    Types::Mailbox mailbox;
    mailbox.from7BitString(input);
    QVERIFY(!mailbox.as7BitString("utf-8").contains('\n'));
}

} // namespace

// QtTest runs each private slot as a test and takes the rows for a slot from the one of the same
// name with _data added. A new timing case is therefore one more row, with no new test code.
class AddressSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readingIsLinear_data();
    void readingIsLinear();
    void typedInputIsLinear_data();
    void typedInputIsLinear();
    void hugeListIsRead();
    void hugeNamesRender();
    void unterminatedAtEveryPosition();
};

void AddressSlowInputTest::readingIsLinear_data()
{
    using TestSupport::Input;
    using TestSupport::repeating;
    // An Input is a function that builds the bytes for a given count, so one row can be read at
    // several sizes. The arguments of repeating are the repeated unit, then what stands before and
    // after the run: the "groups" row at 2 is "team: a@x, b@y;, team: a@x, b@y;, ".
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("n");
    const int entries = 10000;
    // The count in a row is of repetitions, not bytes, so long units divide this down to keep the
    // inputs about equally big. "=?utf-8?q?a?= " has 14 bytes, and 100000 / 14 = 7142 of them make
    // 99988 bytes.
    const int bytes = 100000;

    QTest::newRow("name-addrs") << repeating("John Doe <jd@example.org>, ") << entries;
    QTest::newRow("bare addresses with comment names") << repeating("jd@example.org (John), ") << entries;
    QTest::newRow("quoted names") << repeating("\"Doe, John\" <jd@example.org>, ") << entries;
    QTest::newRow("groups") << repeating("team: a@x, b@y;, ") << entries;
    QTest::newRow("one group of many members") << repeating("a@x, ", "team: ", ";") << entries;
    QTest::newRow("routes") << repeating("<@a,@b:u@x>, ") << entries;
    QTest::newRow("separators then junk") << repeating(", ;", QByteArray(), "<") << entries;
    QTest::newRow("phrases with escaped quotes") << repeating("a \"\\\" <u@x>, ") << entries;

    QTest::newRow("quoted name") << repeating("x", "\"", "\" <a@x>") << bytes;
    QTest::newRow("name of atoms") << repeating("ab ", QByteArray(), "<a@x>") << bytes / 3;
    QTest::newRow("name of dots") << repeating(".", "a", "<a@x>") << bytes;
    QTest::newRow("name of encoded words") << repeating("=?utf-8?q?a?= ", QByteArray(), "<a@x>") << bytes / 14;
    QTest::newRow("name of encoded-word starts") << repeating("=?a?q?b ", QByteArray(), "<a@x>") << bytes / 8;
    QTest::newRow("name of escaped quotes") << repeating("\\\"", "\"", "\" <a@x>") << bytes / 2;
    QTest::newRow("comment name") << repeating("x", "a@x (", ")") << bytes;
    QTest::newRow("local part") << repeating("a.", QByteArray(), "a@x") << bytes / 2;
    // Only the first bracket opens the literal; those behind it are text inside it, up to the
    // single closing one.
    QTest::newRow("domain literal") << repeating("[", "a@[", "]") << bytes;
    QTest::newRow("identifier list") << repeating("<a@x> ") << bytes / 6;

    // Here the count is nesting depth. The rows with balanced comments need a function of their
    // own, because opening and closing brackets must both grow with n: for n = 3 the first gives
    // "((()))a@x".
    const int levels = 1000;
    QTest::newRow("nested comments") << Input([](int n) { return QByteArray(n, '(') + QByteArray(n, ')') + "a@x"; })
                                     << levels;
    QTest::newRow("unclosed nested comments") << repeating("(", QByteArray(), "a@x") << levels;
    QTest::newRow("nested comment names")
        << Input([](int n) { return "a@x " + QByteArray(n, '(') + QByteArray(n, ')'); }) << levels;
    QTest::newRow("comments between words") << repeating("a (b) ", QByteArray(), "<a@x>") << levels;

    // The opener comes once, before the whole list, so the search for its end runs over all n
    // elements. In the two rows with an open angle or literal it comes last, after n good
    // elements.
    QTest::newRow("unterminated quote before a list") << repeating("a@x, ", "\"") << entries;
    QTest::newRow("unterminated comment before a list") << repeating("a@x, ", "(") << entries;
    QTest::newRow("unterminated angle after a list") << repeating("a@x, ", QByteArray(), "<a@x") << entries;
    QTest::newRow("unterminated literal after a list") << repeating("a@x, ", QByteArray(), "a@[x") << entries;
    // Comments nest, so each element opens one level more and none is closed. Quotes do not nest:
    // in the next row every second quote ends the string begun by the one before.
    QTest::newRow("unterminated comments") << repeating("(a@x, ") << entries;
    QTest::newRow("unterminated quotes") << repeating("\"a@x, ") << entries;
    QTest::newRow("open brackets") << repeating("<") << entries;
    // Every element's quoted string, comment or literal reads on into the elements behind it.
    QTest::newRow("escaped quotes") << repeating("\"a\\\", ") << entries;
    // The backslash takes the closing bracket as text, so the comment stays open and the next
    // element's bracket nests inside it.
    QTest::newRow("escaped comment closers") << repeating("(a\\), ") << entries;
    QTest::newRow("comment names with escaped closers") << repeating("u@x (a\\), ") << entries;
    QTest::newRow("phrases with escaped comment closers") << repeating("a (b\\), ") << entries;
    QTest::newRow("literals with escaped closers") << repeating("a@[x\\], ") << entries;

    // Each of these elements holds an encoded-word start whose "?=" is never found, so each
    // phrase, quoted-string or comment reader would look to the end of the input; an address
    // list calls them once per element, so they must share what those looks found.
    QTest::newRow("encoded-word starts in names") << repeating("=?a?q?b? <u@x>, ") << entries;
    QTest::newRow("encoded-word charsets without end") << repeating("=?a <u@x>, ") << entries;
    QTest::newRow("encoded-word starts in quotes") << repeating("\"=?a?q?\" <u@x>, ") << entries;
    QTest::newRow("encoded-word starts in comments") << repeating("u@x (=?a?q?), ") << entries;
    QTest::newRow("encoded-word starts in local parts") << repeating("\"=?a?q?\"@x, ") << entries;
    QTest::newRow("encoded-word starts in domain literals") << repeating("u@[=?a?q?], ") << entries;
    QTest::newRow("encoded-word starts in group names") << repeating("=?a?q?b? g: u@x;, ") << entries;
}

void AddressSlowInputTest::readingIsLinear()
{
    QFETCH(TestSupport::Input, input);
    QFETCH(int, n);
    // The readers are timed together, so a failing row tells which input is slow but not which
    // header reads it slowly.
    const auto growth = TestSupport::measureGrowth(n, input, readEverywhere);
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

// Address lists as a user types them: well-formed, and with every construct left open in every
// element.
void AddressSlowInputTest::typedInputIsLinear_data()
{
    using TestSupport::Input;
    using TestSupport::repeating;
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("n");
    const int entries = 10000;
    QTest::newRow("name-addrs") << repeating("John Doe <jd@example.org>, ") << entries;
    QTest::newRow("names without brackets") << repeating("John Doe jd@example.org, ") << entries;
    QTest::newRow("groups") << repeating("team: a@x, \"b, c\" <b@y>;, ") << entries;
    QTest::newRow("open angle brackets") << repeating("<a@x, ") << entries;
    QTest::newRow("open comments") << repeating("(a@x, ") << entries;
    // This goes ten times as deep as the "unclosed nested comments" row of readingIsLinear_data.
    QTest::newRow("nested open comments") << repeating("(", QByteArray(), "a@x") << entries;
    QTest::newRow("open domain literals") << repeating("a@[x, ") << entries;
    QTest::newRow("unterminated quote before a list") << repeating("a@x, ", "\"") << entries;
    QTest::newRow("escaped quotes") << repeating("\"a\\\", ") << entries;
    QTest::newRow("elements that are no addresses") << repeating("nobody, ") << entries;
}

void AddressSlowInputTest::typedInputIsLinear()
{
    QFETCH(TestSupport::Input, input);
    QFETCH(int, n);
    // The rows are plain ASCII, so fromLatin1 turns each byte into one character and n means the
    // same as for wire input. What the typed text is read as is not compared; the list must just
    // be written without a newline.
    const auto growth = TestSupport::measureGrowth(n, input, [](const QByteArray &typed) {
        Headers::Cc cc;
        cc.fromUnicodeString(QString::fromLatin1(typed), "utf-8");
        QVERIFY(!cc.as7BitString(true).contains('\n'));
    });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

void AddressSlowInputTest::hugeListIsRead()
{
    // Both comparisons use this one value, so they hold for whatever size scaled returns. The
    // second reads the written list back, which shows an entry lost or merged by the writer;
    // contents are not compared, only the number.
    const int entries = TestSupport::scaled(100000);
    Headers::To to;
    to.from7BitString(QByteArray("John Doe <jd@example.org>, ").repeated(entries));
    QCOMPARE(to.mailboxes().size(), entries);
    QCOMPARE(Types::Mailbox::listFrom7BitString(to.as7BitString(false)).size(), entries);
}

void AddressSlowInputTest::hugeNamesRender()
{
    // The four names take different paths through the writer: plain ASCII, a character outside
    // Latin-1, characters that need a backslash inside quotes, and line breaks. The last two
    // repeat three characters, hence the division by 3.
    const int megabyte = TestSupport::scaled(1 << 20);
    for (const QString &name : {QString(megabyte, QLatin1Char('x')), QString(megabyte, QChar(0x141)),
             QStringLiteral("a\"\\").repeated(megabyte / 3), QStringLiteral("a\r\n").repeated(megabyte / 3)}) {
        Types::Mailbox mbox;
        mbox.setName(name);
        mbox.setAddress("a@x");
        const QByteArray wire = mbox.as7BitString("utf-8");
        QVERIFY(!wire.contains('\n'));
        Types::Mailbox back;
        // The name must come back whole, blanks at its end included: "a\r\n" twice is expected as
        // "a a ", with the last line break turned into a trailing blank.
        back.from7BitString(wire);
        // A name holds no line break; the writer puts a blank in its place.
        QCOMPARE(back.name(), QString(name).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    }
}

// Cut-off input is the common hostile case: every prefix of a rich value, and the value with an
// opening delimiter put in at each position.
void AddressSlowInputTest::unterminatedAtEveryPosition()
{
    // The sample joins a quoted name with escaped quotes, a route, a nested comment, a group with
    // a domain literal and an encoded word, and an identifier, so a cut or an insertion can fall
    // inside any of these.
    const QByteArray sample("\"Doe, \\\"John\\\"\" <@r:jd@example.org> (c (n)), team: a@[1.2] (x), "
                            "=?utf-8?q?J=C3=B6rg?= <j@x>;, <m.id@x>");
    // The bound includes the size itself: the first round reads empty input, the last the whole
    // sample and the sample with an opener added at its end.
    for (int i = 0; i <= sample.size(); ++i) {
        readEverywhere(sample.left(i));
        // The backslash and the equals sign open nothing by themselves. A backslash can hide the
        // closing delimiter behind it, and an equals sign put before "?q?" makes a second "=?"
        // inside the encoded word.
        for (const char opener : {'"', '(', '[', '<', '\\', '='}) {
            QByteArray broken = sample;
            broken.insert(i, opener);
            readEverywhere(broken);
        }
    }
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here; without it the program would not link.
QTEST_GUILESS_MAIN(AddressSlowInputTest)
#include "address_slowinput_test.moc"
