// SPDX-License-Identifier: LGPL-2.1-or-later
// Huge and hostile address input finishes. Each case is linear in its size; the bound is only
// there to turn a quadratic regression into a failure rather than a hang.
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QElapsedTimer>
#include <QTest>

using namespace Velmo;

namespace {

constexpr qint64 kGenerousBoundMs = 60000;

QByteArray repeated(const QByteArray &piece, int count)
{
    QByteArray rv;
    rv.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i) {
        rv += piece;
    }
    return rv;
}

// Every way the address headers read a value, on the same bytes.
void readEverywhere(const QByteArray &input)
{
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
    Headers::ContentID contentId;
    contentId.from7BitString(input);
    Types::Mailbox mailbox;
    mailbox.from7BitString(input);
    QVERIFY(!mailbox.as7BitString("utf-8").contains('\n'));
}

} // namespace

class AddressSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishes_data();
    void finishes();
    void encodedWordStartInEveryElementFinishes_data();
    void encodedWordStartInEveryElementFinishes();
    void hugeListIsRead();
    void hugeNamesRender();
    void unterminatedAtEveryPosition();
};

void AddressSlowInputTest::finishes_data()
{
    QTest::addColumn<QByteArray>("input");
    const int entries = 100000;
    const int megabyte = 1 << 20;

    QTest::newRow("100k name-addrs") << repeated("John Doe <jd@example.org>, ", entries);
    QTest::newRow("100k bare addresses with comment names") << repeated("jd@example.org (John), ", entries);
    QTest::newRow("100k quoted names") << repeated("\"Doe, John\" <jd@example.org>, ", entries);
    QTest::newRow("100k groups") << repeated("team: a@x, b@y;, ", entries);
    QTest::newRow("one group of 100k members") << "team: " + repeated("a@x, ", entries) + ';';
    QTest::newRow("100k routes") << repeated("<@a,@b:u@x>, ", entries);
    QTest::newRow("100k separators then junk") << repeated(", ;", entries) + '<';
    QTest::newRow("100k phrases with escaped quotes") << repeated("a \"\\\" <u@x>, ", entries);

    QTest::newRow("1 MB quoted name") << '"' + QByteArray(megabyte, 'x') + "\" <a@x>";
    QTest::newRow("1 MB name of atoms") << repeated("ab ", megabyte / 3) + "<a@x>";
    QTest::newRow("1 MB name of dots") << "a" + QByteArray(megabyte, '.') + "<a@x>";
    QTest::newRow("1 MB name of encoded words") << repeated("=?utf-8?q?a?= ", megabyte / 14) + "<a@x>";
    QTest::newRow("1 MB name of encoded-word starts") << repeated("=?a?q?b ", megabyte / 8) + "<a@x>";
    QTest::newRow("1 MB name of escaped quotes") << '"' + repeated("\\\"", megabyte / 2) + "\" <a@x>";
    QTest::newRow("1 MB comment name") << "a@x (" + QByteArray(megabyte, 'x') + ')';
    QTest::newRow("1 MB local part") << repeated("a.", megabyte / 2) + "a@x";
    QTest::newRow("1 MB domain literal") << "a@[" + QByteArray(megabyte, '[') + ']';
    QTest::newRow("1 MB identifier list") << repeated("<a@x> ", megabyte / 6);

    QTest::newRow("10k nested comments") << repeated("(", 10000) + repeated(")", 10000) + "a@x";
    QTest::newRow("10k unclosed nested comments") << repeated("(", 10000) + "a@x";
    QTest::newRow("10k nested comment names") << "a@x " + repeated("(", 10000) + repeated(")", 10000);
    QTest::newRow("10k comments between words") << repeated("a (b) ", 10000) + "<a@x>";

    QTest::newRow("unterminated quote before 100k") << '"' + repeated("a@x, ", entries);
    QTest::newRow("unterminated comment before 100k") << '(' + repeated("a@x, ", entries);
    QTest::newRow("unterminated angle after 100k") << repeated("a@x, ", entries) + "<a@x";
    QTest::newRow("unterminated literal after 100k") << repeated("a@x, ", entries) + "a@[x";
    QTest::newRow("100k unterminated comments") << repeated("(a@x, ", entries);
    QTest::newRow("100k unterminated quotes") << repeated("\"a@x, ", entries);
    QTest::newRow("100k open brackets") << repeated("<", entries);
    // Every element's quoted string, comment or literal reads on into the elements behind it.
    QTest::newRow("100k escaped quotes") << repeated("\"a\\\", ", entries);
    QTest::newRow("100k escaped comment closers") << repeated("(a\\), ", entries);
    QTest::newRow("100k comment names with escaped closers") << repeated("u@x (a\\), ", entries);
    QTest::newRow("100k phrases with escaped comment closers") << repeated("a (b\\), ", entries);
    QTest::newRow("100k literals with escaped closers") << repeated("a@[x\\], ", entries);
}

void AddressSlowInputTest::finishes()
{
    QFETCH(QByteArray, input);
    QElapsedTimer timer;
    timer.start();
    readEverywhere(input);
    QVERIFY2(timer.elapsed() < kGenerousBoundMs, QByteArray::number(timer.elapsed()).constData());
}

// Each of these elements holds an encoded-word start whose "?=" is never found, so each phrase,
// quoted-string or comment reader would look to the end of the input; an address list calls them
// once per element, so they must share what those looks found.
void AddressSlowInputTest::encodedWordStartInEveryElementFinishes_data()
{
    QTest::addColumn<QByteArray>("input");
    const int entries = 100000;
    QTest::newRow("in names") << repeated("=?a?q?b? <u@x>, ", entries);
    QTest::newRow("charsets without end") << repeated("=?a <u@x>, ", entries);
    QTest::newRow("in quotes") << repeated("\"=?a?q?\" <u@x>, ", entries);
    QTest::newRow("in comments") << repeated("u@x (=?a?q?), ", entries);
    QTest::newRow("in local parts") << repeated("\"=?a?q?\"@x, ", entries);
    QTest::newRow("in domain literals") << repeated("u@[=?a?q?], ", entries);
    QTest::newRow("in group names") << repeated("=?a?q?b? g: u@x;, ", entries);
}

void AddressSlowInputTest::encodedWordStartInEveryElementFinishes() { finishes(); }

void AddressSlowInputTest::hugeListIsRead()
{
    const int entries = 100000;
    Headers::To to;
    to.from7BitString(repeated("John Doe <jd@example.org>, ", entries));
    QCOMPARE(to.mailboxes().size(), entries);
    QCOMPARE(Types::Mailbox::listFrom7BitString(to.as7BitString(false)).size(), entries);
}

void AddressSlowInputTest::hugeNamesRender()
{
    const int megabyte = 1 << 20;
    for (const QString &name : {QString(megabyte, QLatin1Char('x')), QString(megabyte, QChar(0x141)),
             QStringLiteral("a\"\\").repeated(megabyte / 3), QStringLiteral("a\r\n").repeated(megabyte / 3)}) {
        Types::Mailbox mbox;
        mbox.setName(name);
        mbox.setAddress("a@x");
        const QByteArray wire = mbox.as7BitString("utf-8");
        QVERIFY(!wire.contains('\n'));
        Types::Mailbox back;
        back.from7BitString(wire);
        QCOMPARE(back.name(), name);
    }
}

// Cut-off input is the common hostile case: every prefix of a rich value, and the value with an
// opening delimiter put in at each position.
void AddressSlowInputTest::unterminatedAtEveryPosition()
{
    const QByteArray sample("\"Doe, \\\"John\\\"\" <@r:jd@example.org> (c (n)), team: a@[1.2] (x), "
                            "=?utf-8?q?J=C3=B6rg?= <j@x>;, <m.id@x>");
    for (int i = 0; i <= sample.size(); ++i) {
        readEverywhere(sample.left(i));
        for (const char opener : {'"', '(', '[', '<', '\\', '='}) {
            QByteArray broken = sample;
            broken.insert(i, opener);
            readEverywhere(broken);
        }
    }
}

QTEST_GUILESS_MAIN(AddressSlowInputTest)
#include "address_slowinput_test.moc"
