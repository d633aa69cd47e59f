// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;

namespace {

// Reaches the protected grammar entry point, whose result from7BitString drops.
class LinesUnderTest : public Headers::Lines
{
public:
    using Headers::Lines::parse;
};

} // namespace

// Covers the Date and Lines headers: what they write, what they read and how they become empty.
// Date keeps the offset it was given and writes the local date of that offset. Lines uses -1 as
// its count for an empty header, so that 0 stays a real value.
class DateHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names();
    void dateRendering_data();
    void dateRendering();
    void dateParsing_data();
    void dateParsing();
    void dateGarbageEmpties();
    void ageInDays();
    void lines_data();
    void lines();
    void linesSetter();
};

void DateHeadersTest::names()
{
    // QCOMPARE compares C strings by content, not by pointer, so type() need not return the same
    // literal.
    QCOMPARE(Headers::Date().type(), "Date");
    QCOMPARE(Headers::Date::staticType(), "Date");
    QCOMPARE(Headers::Lines().type(), "Lines");
    QCOMPARE(Headers::Lines::staticType(), "Lines");
    QVERIFY(Headers::Date().isEmpty());
    QVERIFY(Headers::Lines().isEmpty());
    // An empty header renders as nothing at all, not as a bare field name.
    QCOMPARE(Headers::Date().as7BitString(), QByteArray());
}

void DateHeadersTest::dateRendering_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("UTC") << QDateTime(QDate(2000, 7, 1), QTime(10, 52, 37), Qt::UTC)
                         << QByteArray("Date: Sat, 01 Jul 2000 10:52:37 +0000");
    QTest::newRow("two hours east") << QDateTime(QDate(2021, 11, 23), QTime(8, 5, 0), Qt::OffsetFromUTC, 7200)
                                    << QByteArray("Date: Tue, 23 Nov 2021 08:05:00 +0200");
    // Offsets are in seconds: -12600 is three and a half hours west, written -0330.
    QTest::newRow("west, half hour") << QDateTime(QDate(2021, 1, 9), QTime(23, 0, 1), Qt::OffsetFromUTC, -12600)
                                     << QByteArray("Date: Sat, 09 Jan 2021 23:00:01 -0330");
    // 1 Jul 2000 03:00 at +14:00 is still 30 Jun in UTC: the name follows the written date.
    QTest::newRow("day differs from UTC") << QDateTime(QDate(2000, 7, 1), QTime(3, 0), Qt::OffsetFromUTC, 14 * 3600)
                                          << QByteArray("Date: Sat, 01 Jul 2000 03:00:00 +1400");
    // The hour part of -1800 seconds is zero, so the minus sign has to come from the whole offset,
    // not from the hours.
    QTest::newRow("west, under an hour") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -1800)
                                         << QByteArray("Date: Fri, 31 Dec 1999 23:59:59 -0030");
    // The written zone holds hours and minutes only, so 3601 seconds come out as +0100 and the odd
    // second is dropped.
    QTest::newRow("an offset with seconds") << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::OffsetFromUTC, 3601)
                                            << QByteArray("Date: Thu, 29 Feb 2024 00:00:00 +0100");
    QTest::newRow("year 1000") << QDateTime(QDate(1000, 3, 5), QTime(1, 2, 3), Qt::UTC)
                               << QByteArray("Date: Wed, 05 Mar 1000 01:02:03 +0000");
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(12, 0), Qt::UTC)
                               << QByteArray("Date: Fri, 31 Dec 9999 12:00:00 +0000");
    // The year is padded to four digits, 999 becoming 0999; a longer year, as in the next row, is
    // written in full.
    QTest::newRow("year 999") << QDateTime(QDate(999, 6, 15), QTime(12, 0), Qt::UTC)
                              << QByteArray("Date: Sat, 15 Jun 0999 12:00:00 +0000");
    QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), QTime(12, 0), Qt::UTC)
                                << QByteArray("Date: Sat, 01 Jan 10000 12:00:00 +0000");
}

void DateHeadersTest::dateRendering()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QByteArray, expected);
    Headers::Date date;
    date.setDateTime(dateTime);
    QVERIFY(!date.isEmpty());
    QCOMPARE(date.as7BitString(), expected);
    // "Date: " is 6 characters long, so mid(6) leaves the value alone.
    QCOMPARE(date.as7BitString(false), expected.mid(6));
    QCOMPARE(date.asUnicodeString(), QString::fromLatin1(expected.mid(6)));
    // Comparing two QDateTime values would only show the same instant, so the offset is checked on
    // its own.
    QCOMPARE(date.dateTime().offsetFromUtc(), dateTime.offsetFromUtc());
}

void DateHeadersTest::dateParsing_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QDateTime>("expected");
    // PST is eight hours behind UTC, so 10:52:37 becomes 18:52:37 UTC.
    QTest::newRow("named zone") << QByteArray("Sat, 1 Jul 2000 10:52:37 PST")
                                << QDateTime(QDate(2000, 7, 1), QTime(18, 52, 37), Qt::UTC);
    QTest::newRow("numeric zone") << QByteArray("Tue, 23 Nov 2021 08:05:00 +0200 (CEST)")
                                  << QDateTime(QDate(2021, 11, 23), QTime(6, 5), Qt::UTC);
    // This layout is read day first, with 00 as 2000, giving 5 January 2000. It carries no zone,
    // so local time is expected.
    QTest::newRow("numeric layout fallback")
        << QByteArray("05/01/00 10:00:00") << QDateTime(QDate(2000, 1, 5), QTime(10, 0), Qt::LocalTime);
}

void DateHeadersTest::dateParsing()
{
    QFETCH(QByteArray, value);
    QFETCH(QDateTime, expected);
    Headers::Date date;
    date.from7BitString(value);
    QCOMPARE(date.dateTime(), expected); // the same instant
    QCOMPARE(date.rfc2047Charset(), QByteArray("ISO-8859-1"));
}

void DateHeadersTest::dateGarbageEmpties()
{
    Headers::Date date;
    // A valid date is set first, so that a failed parse that left the old value would be noticed.
    date.setDateTime(QDateTime::currentDateTime());
    date.from7BitString("not a date at all");
    QVERIFY(date.isEmpty());
    QCOMPARE(date.as7BitString(), QByteArray());
    // An empty header has age 0, the same as a date of today; only isEmpty() tells them apart.
    QCOMPARE(date.ageInDays(), 0);

    date.setDateTime(QDateTime::currentDateTime());
    date.clear();
    QVERIFY(date.isEmpty());
    QVERIFY(date.dateTime().isNull());
}

void DateHeadersTest::ageInDays()
{
    Headers::Date date;
    // Age is counted in calendar days, not in spans of 24 hours: at 9:00, noon three days ago is
    // less than 72 hours back, but the result is 3.
    date.setDateTime(QDateTime(QDate::currentDate().addDays(-3), QTime(12, 0)));
    QCOMPARE(date.ageInDays(), 3);
    date.setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    QCOMPARE(date.ageInDays(), 0);
    // A date in the future gives a negative age.
    date.setDateTime(QDateTime(QDate::currentDate().addDays(2), QTime(12, 0)));
    QCOMPARE(date.ageInDays(), -2);
}

void DateHeadersTest::lines_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("wire");
    // Comments on either side are skipped in parsing and are not written back.
    QTest::newRow("number and comment") << QByteArray(" (c) 42 (lines)") << true << 42 << QByteArray("Lines: 42");
    QTest::newRow("zero is a value") << QByteArray("0") << true << 0 << QByteArray("Lines: 0");
    QTest::newRow("text behind ignored") << QByteArray("17abc") << true << 17 << QByteArray("Lines: 17");
    // Thirty nines do not fit an int; the count stops at INT_MAX instead of wrapping or failing.
    QTest::newRow("huge count saturates")
        << QByteArray(30, '9') << true << INT_MAX << "Lines: " + QByteArray::number(INT_MAX);
    // A value that does not start with a digit fails and leaves the header empty, with -1 as its
    // count.
    QTest::newRow("letter first") << QByteArray("x12") << false << -1 << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << -1 << QByteArray();
}

void DateHeadersTest::lines()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(int, count);
    QFETCH(QByteArray, wire);
    LinesUnderTest lines;
    // An earlier count is set so that the failing rows show it being dropped, not kept.
    lines.setNumberOfLines(5);
    // The parser works on a pointer range into value, which has to outlive the call; in the empty
    // row both ends are equal.
    const char *cursor = value.constData();
    QCOMPARE(lines.parse(cursor, value.constData() + value.size()), ok);
    QCOMPARE(lines.numberOfLines(), count);
    QCOMPARE(lines.isEmpty(), !ok);
    QCOMPARE(lines.as7BitString(), wire);
    // mid(7) cuts off "Lines: "; for the failing rows wire is empty, and so is the result.
    QCOMPARE(lines.asUnicodeString(), QString::fromLatin1(wire.mid(7)));
}

void DateHeadersTest::linesSetter()
{
    Headers::Lines lines;
    lines.from7BitString("12");
    QCOMPARE(lines.as7BitString(false), QByteArray("12"));
    // Setting -1 has the same effect as clear(): the header counts as empty.
    lines.setNumberOfLines(-1);
    QVERIFY(lines.isEmpty());
    lines.setNumberOfLines(3);
    lines.clear();
    QCOMPARE(lines.numberOfLines(), -1);
}

QTEST_GUILESS_MAIN(DateHeadersTest)
#include "dateheaders_test.moc"
