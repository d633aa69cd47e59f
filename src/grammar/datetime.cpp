// SPDX-License-Identifier: LGPL-2.1-or-later
// The date-time of RFC 5322 section 3.3 with the obsolete forms of RFC 822 section 5 (named and
// military zones, two- and three-digit years, CFWS anywhere), plus the layouts met in practice:
// ctime's, with the time before the year, and "dd/MM/yy HH:mm:ss".

#include "grammar/charclasses.h"
#include "grammar/warnings.h"
#include "headers/asciicase_p.h"

#include <velmo/headerparsing.h>

#include <QDateTime>

namespace Velmo {
namespace HeaderParsing {

using CharClasses::isDigit;

namespace {

constexpr int kHour = 3600;

struct TimeZone
{
    const char *name;
    int secsEastOfGMT;
};

// RFC 822 section 5 zones and the abbreviations seen in practice, searched in this order. The
// military letters keep the signs that RFC 822 gave them (RFC 5322 4.3 calls them unreliable).
constexpr TimeZone kTimeZones[] = {
    {"GMT", 0},
    {"UT", 0},
    {"EDT", -4 * kHour},
    {"EST", -5 * kHour},
    {"CST", -6 * kHour},
    {"MDT", -6 * kHour},
    {"MST", -7 * kHour},
    {"PDT", -7 * kHour},
    {"PST", -8 * kHour},
    {"CET", 1 * kHour},
    {"MET", 1 * kHour},
    {"UTC", 0},
    {"CEST", 2 * kHour},
    {"BST", 1 * kHour},
    {"Z", 0},
    {"A", -1 * kHour},
    {"B", -2 * kHour},
    {"C", -3 * kHour},
    {"D", -4 * kHour},
    {"E", -5 * kHour},
    {"F", -6 * kHour},
    {"G", -7 * kHour},
    {"H", -8 * kHour},
    {"I", -9 * kHour},
    {"K", -10 * kHour},
    {"L", -11 * kHour},
    {"M", -12 * kHour},
    {"N", 1 * kHour},
    {"O", 2 * kHour},
    {"P", 3 * kHour},
    {"Q", 4 * kHour},
    {"R", 5 * kHour},
    {"S", 6 * kHour},
    {"T", 7 * kHour},
    {"U", 8 * kHour},
    {"V", 9 * kHour},
    {"W", 10 * kHour},
    {"X", 11 * kHour},
    {"Y", 12 * kHour},
};

constexpr const char *kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char *kMonthNames[]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// No mail is dated later, and QDateTime's arithmetic is not safe for years near the top of int,
// where the saturated digits of a hostile year land.
constexpr int kLatestYear = 9999;

// The position in @p names of the three-letter name at the cursor, ignoring case, or -1.
template<size_t N>
int findName(const char *scursor, const char *const send, const char *const (&names)[N])
{
    if (send - scursor < 3) {
        return -1;
    }
    for (size_t i = 0; i < N; ++i) {
        if (Headers::asciiEqualsIgnoreCase(scursor, 3, names[i], 3)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// month = "Jan" / "Feb" / ... / "Dec"                                   (RFC 5322 3.3)
bool parseMonthName(const char *&scursor, const char *const send, int &month)
{
    const int index = findName(scursor, send, kMonthNames);
    if (index < 0) {
        return false;
    }
    month = index + 1;
    scursor += 3;
    return true;
}

// The digits of a numeric zone: exactly "HHMM" or "HH:MM".
bool parseZoneDigits(const char *&scursor, const char *const send, int &hours, int &minutes)
{
    int value = 0;
    const int digits = parseDigits(scursor, send, value);
    if (digits == 4) {
        hours = value / 100;
        minutes = value % 100;
        return true;
    }
    if (digits != 2 || scursor == send || *scursor != ':') {
        return false;
    }
    ++scursor;
    hours = value;
    return parseDigits(scursor, send, minutes) == 2;
}

// zone = (FWS ( "+" / "-" ) 4DIGIT) / obs-zone                          (RFC 5322 3.3, 4.3)
bool parseZone(const char *&scursor, const char *const send, long &secsEastOfGMT, bool &timeZoneKnown)
{
    if (*scursor == '+' || *scursor == '-') {
        const bool west = *scursor++ == '-';
        int hours = 0;
        int minutes = 0;
        if (!parseZoneDigits(scursor, send, hours, minutes)) {
            return false;
        }
        secsEastOfGMT = (hours * 60L + minutes) * 60L * (west ? -1 : 1);
        // "-0000" says that the local zone is unknown (RFC 5322 3.3).
        timeZoneKnown = !(west && secsEastOfGMT == 0);
        return true;
    }

    if (*scursor == '"') {
        ++scursor;
        if (scursor == send) {
            return false;
        }
    }
    QPair<const char *, int> name;
    if (!parseToken(scursor, send, name, TokenStrict)) {
        return false;
    }
    for (const TimeZone &zone : kTimeZones) {
        if (qstrlen(zone.name) == static_cast<uint>(name.second)
            && qstrnicmp(zone.name, name.first, name.second) == 0) {
            secsEastOfGMT = zone.secsEastOfGMT;
            timeZoneKnown = true;
            if (scursor != send && *scursor == '"') {
                ++scursor;
            }
            return true;
        }
    }
    VELMO_TOKENIZER_WARNING(
        QLatin1String("unknown time zone: \"") + QString::fromLatin1(name.first, name.second) + QLatin1Char('"'));
    secsEastOfGMT = 0;
    timeZoneKnown = false;
    return true;
}

// Two-digit years are 2000-2049 or 1950-1999, three-digit ones count from 1900 (RFC 5322 4.3).
bool expandYear(int &year)
{
    if (year < 50) {
        year += 2000;
    } else if (year < 1000) {
        year += 1900;
    } else if (year < 1900 || year > kLatestYear) {
        return false;
    }
    return true;
}

// The year at the cursor: at least one digit.
bool parseYear(const char *&scursor, const char *const send, int &year) { return parseDigits(scursor, send, year) > 0; }

} // namespace

// time-of-day = hour ":" minute [ ":" second ]                          (RFC 5322 3.3)
// A digit where the zone should be is the year of the ctime layout: the zone is unknown.
bool parseTime(const char *&scursor, const char *const send, int &hour, int &min, int &sec, long &secsEastOfGMT,
    bool &timeZoneKnown, bool isCRLF)
{
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || !parseDigits(scursor, send, hour)) {
        return false;
    }
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || *scursor != ':') {
        return false;
    }
    ++scursor;
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || !parseDigits(scursor, send, min)) {
        return false;
    }

    eatCFWS(scursor, send, isCRLF);
    sec = 0;
    if (scursor != send && *scursor == ':') {
        ++scursor;
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send || !parseDigits(scursor, send, sec)) {
            return false;
        }
    }

    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || isDigit(*scursor)) {
        secsEastOfGMT = 0;
        timeZoneKnown = false;
        return true;
    }
    return parseZone(scursor, send, secsEastOfGMT, timeZoneKnown);
}

// date-time = [ day-of-week "," ] date time [CFWS]                      (RFC 5322 3.3)
// date = day month year; time = time-of-day zone
// Also read: "month day[,] year time" and ctime's "month day time year".
bool parseDateTime(const char *&scursor, const char *const send, QDateTime &result, bool isCRLF)
{
    result = QDateTime();

    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }

    // The day of the week is redundant and not checked against the date.
    if (findName(scursor, send, kDayNames) >= 0) {
        scursor += 3;
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return false;
        }
        if (*scursor == ',') {
            ++scursor;
        }
        eatCFWS(scursor, send, isCRLF);
    }

    int month = 0;
    const bool monthFirst = scursor != send && !isDigit(*scursor) && parseMonthName(scursor, send, month);
    if (monthFirst) {
        eatCFWS(scursor, send, isCRLF);
    }

    int day = 0;
    if (scursor == send || !parseDigits(scursor, send, day)) {
        return false;
    }
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    if (*scursor == ',') {
        ++scursor;
    }
    if (!monthFirst && !parseMonthName(scursor, send, month)) {
        return false;
    }
    if (scursor == send) {
        return false;
    }
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }

    int year = 0;
    const bool timeFirst = send - scursor >= 4 && (scursor[1] == ':' || scursor[2] == ':');
    if (!timeFirst && !parseYear(scursor, send, year)) {
        return false;
    }
    eatCFWS(scursor, send, isCRLF);

    int hour = 0;
    int minute = 0;
    int second = 0;
    long secsEastOfGMT = 0;
    if (scursor != send) {
        bool timeZoneKnown = false;
        if (!parseTime(scursor, send, hour, minute, second, secsEastOfGMT, timeZoneKnown, isCRLF)) {
            return false;
        }
        if (timeFirst) {
            eatCFWS(scursor, send, isCRLF);
            if (scursor == send || !parseYear(scursor, send, year)) {
                return false;
            }
        }
    }
    if (!expandYear(year)) {
        return false;
    }

    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        return false;
    }
    result = QDateTime(date, time, Qt::OffsetFromUTC, static_cast<int>(secsEastOfGMT));
    return result.isValid();
}

// The numeric layout "dd/MM/yy HH:mm:ss" that some clients write, years meaning 20yy. The cursor
// stays in front of the date.
bool parseQDateTime(const char *&scursor, const char *const send, QDateTime &result, bool isCRLF)
{
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    const int length = static_cast<int>(qMin<qptrdiff>(17, send - scursor));
    const QDateTime parsed
        = QDateTime::fromString(QString::fromLatin1(scursor, length), QStringLiteral("dd/MM/yy HH:mm:ss"));
    // Qt reads "yy" as 19yy.
    result = parsed.isValid() ? parsed.addYears(100) : QDateTime();
    return result.isValid();
}

} // namespace HeaderParsing
} // namespace Velmo
