// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/headerparsing.h>

#include <QTest>

#include <vector>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

namespace {

// The offset is in seconds east of UTC, so zones to the west are negative.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int offset)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, offset);
}

// The copy has exactly the size of the input and no terminating null, unlike QByteArray's own
// buffer, so a memory checker can notice a read past the end. For empty input both pointers are
// equal and may be null. The final cursor position is dropped: success does not tell whether the
// whole input was used.
bool parseExact(const QByteArray &input, QDateTime &result)
{
    const std::vector<char> buffer(input.cbegin(), input.cend());
    const char *cursor = buffer.data();
    return parseDateTime(cursor, buffer.data() + buffer.size(), result);
}

} // namespace

// Three parsers are covered: parseDateTime() for whole mail dates, parseTime() for the time and
// zone inside them, and parseQDateTime() for a numeric layout. The tables fix the results,
// truncatedAtEveryPosition() the handling of input that stops early, and corpusDates() the reading
// of real mail.
class DateTimeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dateTime_data();
    void dateTime();
    void rejected_data();
    void rejected();
    void time_data();
    void time();
    void qDateTime_data();
    void qDateTime();
    void truncatedAtEveryPosition();
    void corpusDates();
};

void DateTimeTest::dateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QDateTime>("expected");
    const int h = 3600;
    QTest::newRow("RFC 5322") << QByteArray("Sat, 1 Jul 2000 10:52:37 +0200") << at(2000, 7, 1, 10, 52, 37, 2 * h);
    // Year 00 is read as 2000, and the seconds left out count as zero.
    QTest::newRow("two-digit year, named zone")
        << QByteArray("1 Jul 00 10:52 PST") << at(2000, 7, 1, 10, 52, 0, -8 * h);
    // Two-digit years split between 49 and 50: 49 gives 2049, 50 in the next row gives 1950.
    QTest::newRow("year 49") << QByteArray("1 Jul 49 10:52 GMT") << at(2049, 7, 1, 10, 52, 0, 0);
    QTest::newRow("year 50") << QByteArray("1 Jul 50 10:52 GMT") << at(1950, 7, 1, 10, 52, 0, 0);
    // Three digits count from 1900, so 100 is 2000.
    QTest::newRow("three-digit year") << QByteArray("1 Jul 100 10:52 EDT") << at(2000, 7, 1, 10, 52, 0, -4 * h);
    // This is the earliest four-digit year accepted; rejected_data() has 1899 on the other side of
    // the limit.
    QTest::newRow("year 1900 kept") << QByteArray("1 Jul 1900 10:52 GMT") << at(1900, 7, 1, 10, 52, 0, 0);
    QTest::newRow("minus zero: unknown zone")
        << QByteArray("1 Jul 2000 10:52:37 -0000") << at(2000, 7, 1, 10, 52, 37, 0);
    // 5 * 3600 + 30 * 60 = 19800 seconds.
    QTest::newRow("zone with colon") << QByteArray("1 Jul 2000 10:52:37 +05:30") << at(2000, 7, 1, 10, 52, 37, 19800);
    // The sign covers hours and minutes together: -(3 * 3600 + 30 * 60) = -12600.
    QTest::newRow("western zone") << QByteArray("1 Jul 2000 10:52:37 -0330") << at(2000, 7, 1, 10, 52, 37, -12600);
    // A zone name that is not known does not spoil the date; the time is taken as UTC.
    QTest::newRow("unknown zone is UTC") << QByteArray("1 Jul 2000 10:52:37 XYZ") << at(2000, 7, 1, 10, 52, 37, 0);
    // Here the year stands behind the time, so the parser must not take it for a zone.
    QTest::newRow("ctime") << QByteArray("Sat Jul  1 10:52:37 2000") << at(2000, 7, 1, 10, 52, 37, 0);
    QTest::newRow("month first") << QByteArray("Jan 5, 2000 10:00") << at(2000, 1, 5, 10, 0, 0, 0);
    QTest::newRow("no time") << QByteArray("1 Jan 00") << at(2000, 1, 1, 0, 0, 0, 0);
    QTest::newRow("lower-case zone") << QByteArray("1 Jul 2000 10:00 pst") << at(2000, 7, 1, 10, 0, 0, -8 * h);
    QTest::newRow("quoted zone") << QByteArray("1 Jul 2000 10:00 \"PST\"") << at(2000, 7, 1, 10, 0, 0, -8 * h);
    QTest::newRow("MST") << QByteArray("1 Jul 2000 10:00 MST") << at(2000, 7, 1, 10, 0, 0, -7 * h);
    // The letters A to M count hours west of UTC in this table, and G is the seventh.
    QTest::newRow("military G") << QByteArray("1 Jul 2000 10:00 G") << at(2000, 7, 1, 10, 0, 0, -7 * h);
    // From N on the letters count east: N is 1, so U is 8.
    QTest::newRow("military U") << QByteArray("1 Jul 2000 10:00 U") << at(2000, 7, 1, 10, 0, 0, 8 * h);
    // J is not used as a zone, so M stands for 12 although it is the thirteenth letter.
    QTest::newRow("military M and Y") << QByteArray("1 Jul 2000 10:00 M") << at(2000, 7, 1, 10, 0, 0, -12 * h);
    QTest::newRow("CEST") << QByteArray("1 Jul 2000 10:00 CEST") << at(2000, 7, 1, 10, 0, 0, 2 * h);
    // Comments and line breaks may stand between tokens, even around the colons of the time.
    QTest::newRow("comments and folding") << QByteArray("(c) Sat (d), 1 (e)\n Jul 2000 10 : 52 (f) : 37 +0200 (CEST)")
                                          << at(2000, 7, 1, 10, 52, 37, 2 * h);
    QTest::newRow("case-insensitive names")
        << QByteArray("sAT, 1 jUL 2000 10:52 +0000") << at(2000, 7, 1, 10, 52, 0, 0);
}

void DateTimeTest::dateTime()
{
    QFETCH(QByteArray, input);
    QFETCH(QDateTime, expected);
    QDateTime result;
    QVERIFY(parseExact(input, result));
    QCOMPARE(result, expected);
    // QDateTime compares instants, so 10:52:37 +0200 equals 08:52:37 UTC. The offset needs a check
    // of its own.
    QCOMPARE(result.offsetFromUtc(), expected.offsetFromUtc());
    // Qt turns a fixed offset of zero into Qt::UTC.
    QCOMPARE(result.timeSpec(), expected.offsetFromUtc() ? Qt::OffsetFromUTC : Qt::UTC);
}

void DateTimeTest::rejected_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("year 1000") << QByteArray("1 Jul 1000 10:52 GMT");
    QTest::newRow("year 1899") << QByteArray("1 Jul 1899 10:52 GMT");
    // The syntax is fine here; the date fails because the calendar has no such day.
    QTest::newRow("invalid date") << QByteArray("31 Feb 2000 10:00");
    QTest::newRow("invalid time") << QByteArray("1 Jan 2000 25:00");
    QTest::newRow("long weekday") << QByteArray("Tuesday, 1 Jan 2000 10:00");
    QTest::newRow("no month") << QByteArray("1 2000 10:00");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("next tuesday");
    // A numeric zone has four digits, and a fifth makes the date fail instead of being left over.
    QTest::newRow("five-digit zone") << QByteArray("1 Jan 2000 10:00 +02000");
    QTest::newRow("sign only") << QByteArray("1 Jan 2000 10:00 +");
    // Forty digits fit no integer type. The reader has to stop at a limit, or the value could wrap
    // round to a plausible year; the day, hour and zone rows below ask the same.
    QTest::newRow("huge year") << QByteArray("1 Jan ") + QByteArray(40, '9') + " 10:00";
    QTest::newRow("year 10000") << QByteArray("1 Jan 10000 10:00");
    QTest::newRow("huge day") << QByteArray(40, '9') + " Jan 2000 10:00";
    QTest::newRow("huge hour") << QByteArray("1 Jan 2000 ") + QByteArray(40, '9') + ":00";
    QTest::newRow("huge zone") << QByteArray("1 Jan 2000 10:00 +") + QByteArray(40, '9');
}

void DateTimeTest::rejected()
{
    QFETCH(QByteArray, input);
    // Starting from a valid value proves that a failed parse resets the result and does not just
    // leave it untouched.
    QDateTime result = QDateTime::currentDateTime();
    QVERIFY(!parseExact(input, result));
    QVERIFY(!result.isValid());
}

// "known" tells a stated zone from a missing or unknown one, which both have offset 0. "rest" is
// the text left behind the cursor. In rows with ok false the columns after it are not compared.
void DateTimeTest::time_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("rest");
    // The cursor stops right behind the zone and leaves the blank.
    QTest::newRow("plus zero is known") << QByteArray("10:52:37 +0000 x") << true << QTime(10, 52, 37) << 0 << true
                                        << QByteArray(" x");
    // The sign alone makes the difference: minus zero gives the same offset as plus zero but
    // counts as unknown.
    QTest::newRow("minus zero is unknown")
        << QByteArray("10:52 -00:00") << true << QTime(10, 52) << 0 << false << QByteArray();
    // The blank is skipped, but the digits have no sign and are left for the caller, which is what
    // the ctime layout needs.
    QTest::newRow("year follows") << QByteArray("10:52 2000") << true << QTime(10, 52) << 0 << false
                                  << QByteArray("2000");
    QTest::newRow("no zone") << QByteArray("10:52") << true << QTime(10, 52) << 0 << false << QByteArray();
    // EST is -5 * 3600 = -18000, and the closing quote is consumed with the name.
    QTest::newRow("quote closes named zone")
        << QByteArray("1:02 \"EST\"x") << true << QTime(1, 2) << -18000 << true << QByteArray("x");
    // The time still succeeds with an unknown name, but the cursor stops in front of the closing
    // quote.
    QTest::newRow("unknown zone stops behind name")
        << QByteArray("1:02 \"ABC\"x") << true << QTime(1, 2) << 0 << false << QByteArray("\"x");
    // A malformed numeric zone fails the whole time, whereas an unknown name does not.
    QTest::newRow("three-digit zone") << QByteArray("1:02 +020") << false << QTime() << 0 << false << QByteArray();
    QTest::newRow("no minute") << QByteArray("10:") << false << QTime() << 0 << false << QByteArray();
    QTest::newRow("no colon") << QByteArray("10 52") << false << QTime() << 0 << false << QByteArray();
    QTest::newRow("no second") << QByteArray("10:52:") << false << QTime() << 0 << false << QByteArray();
    QTest::newRow("lone quote") << QByteArray("10:52 \"") << false << QTime() << 0 << false << QByteArray();
}

void DateTimeTest::time()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QTime, time);
    QFETCH(int, offset);
    QFETCH(bool, known);
    QFETCH(QByteArray, rest);
    const char *cursor = input.constData();
    const char *const end = cursor + input.size();
    // -1 is no valid hour, minute or second, so a field that the parser forgets to set shows up in
    // the comparison.
    int hour = -1;
    int minute = -1;
    int second = -1;
    long secsEast = -1;
    // This starts as the opposite of the expected value, so the check passes only if the parser
    // writes it.
    bool zoneKnown = !known;
    QCOMPARE(parseTime(cursor, end, hour, minute, second, secsEast, zoneKnown), ok);
    if (ok) {
        QCOMPARE(QTime(hour, minute, second), time);
        QCOMPARE(secsEast, long(offset));
        QCOMPARE(zoneKnown, known);
        QCOMPARE(QByteArray(cursor, int(end - cursor)), rest);
    }
}

void DateTimeTest::qDateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QDateTime>("expected"); // invalid: false
    // The day comes first: 05/01/00 is 5 January 2000. The leading blank is skipped.
    QTest::newRow("numeric layout") << QByteArray(" 05/01/00 10:00:00") << QDateTime(QDate(2000, 1, 5), QTime(10, 0));
    // Text behind the seconds is ignored, the zone included, so the expected value is in local
    // time. Year 19 becomes 2019.
    QTest::newRow("more text behind") << QByteArray("31/12/19 23:59:59 GMT")
                                      << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59));
    QTest::newRow("not a date") << QByteArray("Hello, world! This is text") << QDateTime();
    // The date alone is not enough; the layout needs its time.
    QTest::newRow("too short") << QByteArray("05/01/00") << QDateTime();
    QTest::newRow("empty") << QByteArray("  ") << QDateTime();
}

void DateTimeTest::qDateTime()
{
    QFETCH(QByteArray, input);
    QFETCH(QDateTime, expected);
    const char *cursor = input.constData();
    QDateTime result;
    QCOMPARE(parseQDateTime(cursor, input.constData() + input.size(), result), expected.isValid());
    QCOMPARE(result.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(result, expected);
        // On success the cursor has moved over the leading blanks but not over the date itself.
        QCOMPARE(*cursor, input.trimmed().at(0)); // left in front of the date
    }
}

// No result is compared, because some prefixes are valid dates and others are not. What counts is
// that neither parser reads beyond a buffer cut at that length, from the empty one up to the full
// sample.
void DateTimeTest::truncatedAtEveryPosition()
{
    const QByteArray samples[] = {QByteArray("Sat, 1 Jul 2000 10:52:37 +02:00 (c)"),
        QByteArray("Sat Jul  1 10:52:37 \"PST\" 2000"), QByteArray("05/01/00 10:00:00")};
    for (const QByteArray &sample : samples) {
        for (int n = 0; n <= sample.size(); ++n) {
            const std::vector<char> buffer(sample.cbegin(), sample.cbegin() + n);
            const char *cursor = buffer.data();
            QDateTime result;
            parseDateTime(cursor, buffer.data() + buffer.size(), result);
            // parseDateTime() may have moved the cursor, so the second parser has to start again
            // from the front.
            cursor = buffer.data();
            parseQDateTime(cursor, buffer.data() + buffer.size(), result);
        }
    }
}

// Every Date of real mail parses, and what the Date header writes reads back as the same instant.
void DateTimeTest::corpusDates()
{
    REQUIRE_CORPUS();
    const auto fields = TestSupport::corpusFields("Date");
    // The minimum counts keep the loop below from passing with little or nothing to check.
    QVERIFY2(fields.size() >= 61 && TestSupport::messagesWithFields(fields) >= 48,
        qPrintable(QString::number(fields.size())));
    for (const auto &field : fields) {
        QDateTime parsed;
        QVERIFY2(parseExact(field.value, parsed),
            qPrintable(field.file + QLatin1String(": ") + QString::fromLatin1(field.value)));
        // Qt's RFC 2822 format has no weekday, so it is put in front. The C locale keeps its name
        // English whatever the system language is.
        const QByteArray written = QLocale::c().toString(parsed, QStringLiteral("ddd, ")).toLatin1()
            + parsed.toString(Qt::RFC2822Date).toLatin1();
        QDateTime reread;
        QVERIFY2(parseExact(written, reread), written.constData());
        QCOMPARE(reread, parsed);
        // Equal instants could still hide a changed zone, so the offset is compared too.
        QCOMPARE(reread.offsetFromUtc(), parsed.offsetFromUtc());
    }
}

// The parsers need no GUI, so the test also runs without a display. The moc include below is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DateTimeTest)
#include "datetime_test.moc"
