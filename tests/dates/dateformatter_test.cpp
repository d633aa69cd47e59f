// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dates/clock.h"

#include <velmo/dateformatter.h>

#include <QTest>

#include <atomic>
#include <climits>
#include <ctime>
#include <thread>
#include <vector>

using namespace Velmo;

// Day and month names of Qt formats come from the system locale: make it C before Qt reads it.
static const bool cLocale = qputenv("LC_ALL", "C.UTF-8");

// The setting holds for the whole process, so it must not change while other threads format dates.
// The sign in a POSIX zone string is the reverse of the usual one: "CET-1" is one hour ahead of
// UTC and gives +0100, "EST5" is five hours behind and gives -0500.
static void setTimeZone(const char *tz)
{
    qputenv("TZ", tz);
    // Makes the C library take over the new value of TZ now, rather than whenever it next happens
    // to look.
    tzset();
}

// 2000-01-05 09:00:00 UTC, 10:00 in a zone at UTC+1.
constexpr long jan5th2000 = 947062800;
// 2021-07-01 12:00:00 UTC, in the summer of the northern hemisphere.
constexpr long july1st2021 = 1625140800;

// The tests share two process-wide settings, the time zone and the fixed clock. Qt Test runs
// init() and cleanup() around every test function and every data row, so a test may change either
// one without putting it back.
class DateFormatterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fixedStyles_data();
    void fixedStyles();
    void zoneText_data();
    void zoneText();
    void customFormatSettings();
    void relative_data();
    void relative();
    void localeLanguage();
    void dateTimeForm();
    void currentDate();
    void unknownTypeIsEmpty();
    void extremeTimes();
    void concurrentFormatters();
};

void DateFormatterTest::init()
{
    // A failure in init() keeps the test from running, so no text is compared under an unknown
    // locale.
    QVERIFY(cLocale);
    // Set anew each time because zoneText() leaves the zone of its last row behind.
    setTimeZone("CET-1");
}

// Zero returns to the real clock. This also runs after a failed check, so a fixed time cannot leak
// into the next test.
void DateFormatterTest::cleanup() { Clock::setFixedNow(0); }

// The style travels through the table as an int, which Qt's meta types already know, and
// fixedStyles() casts it back. The rows share one moment, jan5th2000, shown as 10:00 in the zone
// of init().
void DateFormatterTest::fixedStyles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    // The day is padded with a space to two places, as in C's ctime(), but the line feed which
    // that function appends is not part of the text.
    QTest::newRow("ctime") << int(DateFormatter::FormatCTime) << QString()
                           << QStringLiteral("Wed Jan  5 10:00:00 2000");
    QTest::newRow("iso") << int(DateFormatter::FormatIso) << QString() << QStringLiteral("2000-01-05 10:00:00");
    QTest::newRow("rfc") << int(DateFormatter::FormatRfc) << QString()
                         << QStringLiteral("Wed, 05 Jan 2000 10:00:00 +0100");
    QTest::newRow("custom with zone") << int(DateFormatter::FormatCustom) << QStringLiteral("dd.MM.yyyy Z")
                                      << QStringLiteral("05.01.2000 +0100");
    // The first Z turns into the offset, hh into the hour 10, and the second Z stays a plain
    // letter.
    QTest::newRow("custom, only the first Z")
        << int(DateFormatter::FormatCustom) << QStringLiteral("Z hh Z") << QStringLiteral("+0100 10 Z");
    QTest::newRow("custom, empty") << int(DateFormatter::FormatCustom) << QString() << QString();
}

void DateFormatterTest::fixedStyles()
{
    QFETCH(int, type);
    QFETCH(QString, data);
    QFETCH(QString, expected);
    QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatType(type), jan5th2000, data), expected);
}

void DateFormatterTest::zoneText_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<long>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTC+1") << QByteArray("CET-1") << jan5th2000 << QStringLiteral("+0100");
    QTest::newRow("UTC") << QByteArray("UTC0") << jan5th2000 << QStringLiteral("+0000");
    // This zone has summer time from the second Sunday of March to the first Sunday of November. 5
    // January lies outside it and gives the standard offset; 1 July in the next row lies inside
    // and gives one hour less, -0400.
    QTest::newRow("UTC-5 in winter") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << jan5th2000 << QStringLiteral("-0500");
    QTest::newRow("UTC-5 with daylight saving")
        << QByteArray("EST5EDT,M3.2.0,M11.1.0") << july1st2021 << QStringLiteral("-0400");
    // The standard offset is zero here, so the hour in the result comes from summer time alone.
    QTest::newRow("UTC+0 with daylight saving")
        << QByteArray("GMT0BST,M3.5.0/1,M10.5.0") << july1st2021 << QStringLiteral("+0100");
    // The last two digits are minutes, not a fraction of an hour: 19800 seconds are 5 hours and 30
    // minutes, hence 0530.
    QTest::newRow("half hour") << QByteArray("IST-5:30") << july1st2021 << QStringLiteral("+0530");
    // Hours and minutes have to be split from the amount without its sign: -12600 seconds are 3
    // hours 30 minutes behind, whereas rounding the hours down would give -4.
    QTest::newRow("UTC-3:30") << QByteArray("NST3:30") << july1st2021 << QStringLiteral("-0330");
}

void DateFormatterTest::zoneText()
{
    QFETCH(QByteArray, tz);
    QFETCH(long, seconds);
    QFETCH(QString, expected);
    // Replaces the zone that init() has just set for this row.
    setTimeZone(tz.constData());
    QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatCustom, seconds, QStringLiteral("Z")), expected);
    // The RFC style must end in the same offset as the custom Z, so one expected text covers both.
    QVERIFY(DateFormatter::formatDate(DateFormatter::FormatRfc, seconds).endsWith(QLatin1Char(' ') + expected));
}

// The order of the calls matters: setCustomFormat() also switches the style to custom, and a later
// setFormat() to ISO leaves the pattern stored. Going back to custom therefore works without
// giving the pattern again.
void DateFormatterTest::customFormatSettings()
{
    DateFormatter formatter(DateFormatter::FormatIso);
    QCOMPARE(formatter.format(), DateFormatter::FormatIso);
    QCOMPARE(formatter.customFormat(), QString());
    formatter.setCustomFormat(QStringLiteral("yyyy"));
    QCOMPARE(formatter.format(), DateFormatter::FormatCustom);
    QCOMPARE(formatter.dateString(jan5th2000), QStringLiteral("2000"));
    formatter.setFormat(DateFormatter::FormatIso);
    QCOMPARE(formatter.customFormat(), QStringLiteral("yyyy"));
    formatter.setFormat(DateFormatter::FormatCustom);
    QCOMPARE(formatter.dateString(jan5th2000), QStringLiteral("2000"));
}

void DateFormatterTest::relative_data()
{
    QTest::addColumn<long>("now");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    // The clock is fixed, and the zone is that of init(), UTC+1 without daylight saving: each
    // row gives the same text at whatever time it runs. 00:30 on the 6th is 23:30 UTC on the
    // 5th, where today's date in UTC and in the local zone differ.
    const long noon = jan5th2000 + 2 * 3600; // Wed 2000-01-05 12:00 local
    // 13 and a half hours after 10:00. So close to midnight, counting in steps of 24 hours and
    // counting in calendar days give different answers.
    const long lateEvening = jan5th2000 + 13 * 3600 + 1800; // Wed 2000-01-05 23:30 local
    const long afterMidnight = lateEvening + 3600; // Thu 2000-01-06 00:30 local
    // Month 12 stands for December 1999, any other for 2000. The offset is written out because Qt
    // Test calls a _data function before init(), when the process may still be in another zone.
    const auto at = [](int month, int day, int h, int m, int s) {
        return QDateTime(QDate(month == 12 ? 1999 : 2000, month, day), QTime(h, m, s), Qt::OffsetFromUTC, 3600);
    };
    QTest::newRow("noon: an hour ago") << noon << at(1, 5, 11, 0, 0) << QStringLiteral("Today 11:00:00");
    QTest::newRow("noon: yesterday 23:00") << noon << at(1, 4, 23, 0, 0) << QStringLiteral("Yesterday 23:00:00");
    QTest::newRow("evening: start of today") << lateEvening << at(1, 5, 0, 0, 0) << QStringLiteral("Today 00:00:00");
    // Half an hour after the fixed now, yet still "Today": the date decides, not whether the time
    // has passed.
    QTest::newRow("evening: end of today") << lateEvening << at(1, 5, 23, 59, 59) << QStringLiteral("Today 23:59:59");
    // Just 23 hours 30 minutes and 1 second before now, but already on the previous date.
    QTest::newRow("evening: end of yesterday")
        << lateEvening << at(1, 4, 23, 59, 59) << QStringLiteral("Yesterday 23:59:59");
    QTest::newRow("evening: start of yesterday")
        << lateEvening << at(1, 4, 0, 0, 0) << QStringLiteral("Yesterday 00:00:00");
    QTest::newRow("evening: three days ago") << lateEvening << at(1, 2, 12, 0, 0) << QStringLiteral("Sunday 12:00:00");
    // The oldest moment still shown by weekday. The next row is one second earlier and gets the
    // full date: 29 December was a Wednesday like today, so its weekday name would be ambiguous.
    QTest::newRow("evening: start of six days ago")
        << lateEvening << at(12, 30, 0, 0, 0) << QStringLiteral("Thursday 00:00:00");
    QTest::newRow("evening: end of seven days ago")
        << lateEvening << at(12, 29, 23, 59, 59) << QStringLiteral("29 Dec 1999 23:59:59");
    QTest::newRow("evening: eight days ago")
        << lateEvening << at(12, 28, 12, 0, 0) << QStringLiteral("28 Dec 1999 12:00:00");
    // Only 30 minutes ahead, but on a later date, and a later date is written out in full.
    QTest::newRow("evening: tomorrow") << lateEvening << at(1, 6, 0, 0, 0) << QStringLiteral("6 Jan 2000 00:00:00");
    QTest::newRow("after midnight: start of today")
        << afterMidnight << at(1, 6, 0, 0, 0) << QStringLiteral("Today 00:00:00");
    // In UTC this is 11:00 on the 6th while now is still the 5th, so comparing UTC dates would
    // make it tomorrow.
    QTest::newRow("after midnight: later today")
        << afterMidnight << at(1, 6, 12, 0, 0) << QStringLiteral("Today 12:00:00");
    // The reverse case: 22:30 UTC falls on the same UTC date as now, but the local date is the day
    // before.
    QTest::newRow("after midnight: an hour ago")
        << afterMidnight << at(1, 5, 23, 30, 0) << QStringLiteral("Yesterday 23:30:00");
    QTest::newRow("after midnight: start of yesterday")
        << afterMidnight << at(1, 5, 0, 0, 0) << QStringLiteral("Yesterday 00:00:00");
    QTest::newRow("after midnight: two days ago")
        << afterMidnight << at(1, 4, 12, 0, 0) << QStringLiteral("Tuesday 12:00:00");
    QTest::newRow("after midnight: tomorrow")
        << afterMidnight << at(1, 7, 0, 0, 0) << QStringLiteral("7 Jan 2000 00:00:00");
}

void DateFormatterTest::relative()
{
    QFETCH(long, now);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    Clock::setFixedNow(now);
    DateFormatter formatter(DateFormatter::FormatRelative);
    QCOMPARE(formatter.dateString(static_cast<long>(when.toSecsSinceEpoch())), expected);
    // Zero and negative times count as no date in this style, whatever the clock says, so the
    // epoch itself is never shown as a day in 1970.
    QCOMPARE(formatter.dateString(0), QStringLiteral("unknown"));
    QCOMPARE(formatter.dateString(-5), QStringLiteral("unknown"));
}

void DateFormatterTest::localeLanguage()
{
    // The data string of formatDate is the language for the locale style.
    QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatLocale, jan5th2000, QStringLiteral("de_DE"), true),
        QStringLiteral("05.01.00 10:00"));
    // The last argument picks the length: true above gives the short form without seconds, false
    // the long one with weekday and zone. The CET at the end is the zone name from the TZ string
    // in init().
    QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatLocale, jan5th2000, QStringLiteral("de_DE"), false),
        QStringLiteral("Mittwoch, 5. Januar 2000 10:00:00 CET"));
    QCOMPARE(DateFormatter(DateFormatter::FormatLocale).dateString(jan5th2000), QStringLiteral("5 Jan 2000 10:00:00"));
}

// The moment is given in UTC, 09:00, and must come out as 10:00 local time, so the QDateTime form
// converts and does not just print the fields it is handed.
void DateFormatterTest::dateTimeForm()
{
    const QDateTime utc(QDate(2000, 1, 5), QTime(9, 0), Qt::UTC);
    QCOMPARE(DateFormatter(DateFormatter::FormatIso).dateString(utc), QStringLiteral("2000-01-05 10:00:00"));
}

void DateFormatterTest::currentDate()
{
    Clock::setFixedNow(jan5th2000);
    QCOMPARE(DateFormatter::formatCurrentDate(DateFormatter::FormatIso), QStringLiteral("2000-01-05 10:00:00"));

    // From here on the real clock is read, which checks that the fixed time can be lifted.
    Clock::setFixedNow(0);
    // The second may change between the calls, so the formatted time is held between two readings,
    // both ends included.
    const long before = static_cast<long>(std::time(nullptr));
    const QString now
        = DateFormatter::formatCurrentDate(DateFormatter::FormatCustom, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const long after = static_cast<long>(std::time(nullptr));
    // A text without an offset is read as local time, which undoes the formatter's conversion. The
    // zone of init() has no summer time, so a local time stands for exactly one moment.
    const qint64 seconds = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toSecsSinceEpoch();
    QVERIFY2(seconds >= before && seconds <= after, qPrintable(now));
}

// Covers both ways in, the static call and a formatter whose style is set later; neither falls
// back to another style.
void DateFormatterTest::unknownTypeIsEmpty()
{
    const auto unknown = static_cast<DateFormatter::FormatType>(7);
    QCOMPARE(DateFormatter::formatDate(unknown, jan5th2000), QString());
    DateFormatter formatter;
    formatter.setFormat(unknown);
    QCOMPARE(formatter.dateString(jan5th2000), QString());
}

void DateFormatterTest::extremeTimes()
{
    // Times outside what the C library or QDateTime can represent give some text, never a crash.
    for (const long seconds : {LONG_MAX, LONG_MIN, LONG_MAX / 1000, -LONG_MAX / 1000, 253402300800L}) {
        // Relies on FormatCTime and FormatCustom being the first and last values with no gaps
        // between them; a style added behind FormatCustom would not be covered.
        for (int type = DateFormatter::FormatCTime; type <= DateFormatter::FormatCustom; ++type) {
            DateFormatter formatter(static_cast<DateFormatter::FormatType>(type));
            // A custom style needs a pattern to do any work; this one asks for the year and the
            // offset.
            if (type == DateFormatter::FormatCustom) {
                formatter.setCustomFormat(QStringLiteral("yyyy Z"));
            }
            // The text is dropped on purpose: what counts is that the call returns.
            formatter.dateString(seconds);
        }
    }
    QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatRelative, LONG_MIN), QStringLiteral("unknown"));
    // The first second of the year 10000 in UTC, one hour later in local time. The five-digit year
    // makes the text longer than the 26 bytes that C's ctime() is laid out for.
    QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatCTime, 253402300800L),
        QStringLiteral("Sat Jan  1 01:00:00 10000"));
}

// Each thread formats a different day, thread 0 the 5th and thread 3 the 8th of January, so text
// that slipped over from another thread would differ from its own.
void DateFormatterTest::concurrentFormatters()
{
    // Formatters in separate threads must not share the C library's static results.
    std::vector<std::thread> threads;
    std::atomic<int> failures {0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the counter
        // is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &failures] {
            const long seconds = jan5th2000 + t * 86400L;
            DateFormatter ctime(DateFormatter::FormatCTime);
            DateFormatter iso(DateFormatter::FormatIso);
            const QString expectedCTime = ctime.dateString(seconds);
            const QString expectedIso = iso.dateString(seconds);
            for (int i = 0; i < 2000; ++i) {
                if (ctime.dateString(seconds) != expectedCTime || iso.dateString(seconds) != expectedIso) {
                    // Counted instead of checked on the spot: a failing Qt Test macro returns from
                    // the function around it, which here would be just the lambda.
                    ++failures;
                }
            }
        });
    }
    // Joining comes before the counter is read, so that all results are in, and before the vector
    // goes away, since destroying a thread that is still joinable ends the process.
    for (std::thread &thread : threads) {
        thread.join();
    }
    QCOMPARE(failures.load(), 0);
}

QTEST_GUILESS_MAIN(DateFormatterTest)
#include "dateformatter_test.moc"
