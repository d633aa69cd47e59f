// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/dateformatter.h>

#include "dates/clock.h"
#include "util/i18n.h"

#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace Velmo {

class DateFormatterPrivate
{
public:
    explicit DateFormatterPrivate(DateFormatter::FormatType type)
        : format(type)
    { }

    QString cTime(long seconds) const;
    QString localized(long seconds, const QString &language, bool shortFormat) const;
    QString relative(long seconds);
    QString iso(long seconds) const;
    QString rfc(long seconds) const;
    QString custom(long seconds) const;

    int format;
    // The last second of the current local day, renewed once it has passed.
    long todayEnd = 0;
    QString customFormat;
};

namespace {

constexpr long secondsPerDay = 86400;
constexpr long secondsPerWeek = 7 * secondsPerDay;

// The local broken-down time in storage of the caller's: localtime's static result would be
// shared with every other thread. tzset first, as localtime does, so a changed TZ is seen and
// the global timezone is set.
bool localTime(long seconds, std::tm &result)
{
    tzset();
    const std::time_t t = seconds;
    return localtime_r(&t, &result) != nullptr;
}

// Seconds whose milliseconds overflow qint64 have no QDateTime.
QDateTime localDateTime(long seconds)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (seconds > limit || seconds < -limit) {
        return QDateTime();
    }
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// The numeric zone of RFC 5322 3.3 ("+0100"), from the standard offset and the daylight-saving
// flag of the time.
QString zoneText(long seconds)
{
    std::tm local {};
    const bool known = localTime(seconds, local);
    const bool west = timezone > 0;
    const long offset = std::labs(timezone);
    long hours = offset / 3600;
    if (known && local.tm_isdst >= 1) {
        hours += west ? -1 : 1;
    }
    const long minutes = offset % 3600 / 60;
    return QLatin1Char(west ? '-' : '+')
        + QStringLiteral("%1%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

// English day and month names, as ctime and RFC 5322 3.3 write them whatever the locale.
constexpr const char dayNames[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char monthNames[12][4]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

// The layout of ctime (C11 7.27.3.1), with the English names it always uses whatever the locale.
QString DateFormatterPrivate::cTime(long seconds) const
{
    std::tm local {};
    if (!localTime(seconds, local)) {
        return QString();
    }
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.3s %.3s%3d %.2d:%.2d:%.2d %lld", dayNames[local.tm_wday],
        monthNames[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900LL + local.tm_year);
    return QString::fromLatin1(buffer);
}

QString DateFormatterPrivate::localized(long seconds, const QString &language, bool shortFormat) const
{
    const QLocale locale = language.isEmpty() ? QLocale::system() : QLocale(language);
    return locale.toString(localDateTime(seconds), shortFormat ? QLocale::ShortFormat : QLocale::LongFormat);
}

// Today and yesterday follow calendar days of local time, not 24-hour windows.
QString DateFormatterPrivate::relative(long seconds)
{
    if (seconds <= 0) {
        return translate("invalid time specified", "unknown");
    }
    const long now = Clock::now();
    if (todayEnd < now) {
        todayEnd = QDateTime(localDateTime(now).date(), QTime(23, 59, 59)).toSecsSinceEpoch();
    }
    const QLocale locale = QLocale::system();
    const QDateTime dateTime = localDateTime(seconds);
    const long distance = todayEnd - seconds;
    if (distance < 0 || distance >= secondsPerWeek) {
        return locale.toString(dateTime, QLocale::ShortFormat);
    }
    const QString time = locale.toString(dateTime.time(), QLocale::ShortFormat);
    if (distance < secondsPerDay) {
        return translate("Today %1").arg(time);
    }
    if (distance < 2 * secondsPerDay) {
        return translate("Yesterday %1").arg(time);
    }
    return translate("1. weekday, 2. time", "%1 %2")
        .arg(locale.dayName(dateTime.date().dayOfWeek(), QLocale::LongFormat), time);
}

QString DateFormatterPrivate::iso(long seconds) const
{
    std::tm local {};
    if (!localTime(seconds, local)) {
        return QString();
    }
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof(buffer) - 1, "%Y-%m-%d %H:%M:%S", &local);
    return QString::fromLatin1(buffer, static_cast<int>(length));
}

// Built from the C library's local time, like cTime and iso: QDateTime's own local-time
// conversion was seen to give an invalid time now and then while other threads convert too.
QString DateFormatterPrivate::rfc(long seconds) const
{
    std::tm local {};
    if (!localTime(seconds, local)) {
        return QString();
    }
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.3s, %.2d %.3s %.4lld %.2d:%.2d:%.2d ", dayNames[local.tm_wday],
        local.tm_mday, monthNames[local.tm_mon], 1900LL + local.tm_year, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(buffer) + zoneText(seconds);
}

QString DateFormatterPrivate::custom(long seconds) const
{
    if (customFormat.isEmpty()) {
        return QString();
    }
    QString format = customFormat;
    const int zone = format.indexOf(QLatin1Char('Z'));
    if (zone >= 0) {
        format.replace(zone, 1, zoneText(seconds));
    }
    return localDateTime(seconds).toString(format);
}

DateFormatter::DateFormatter(FormatType ftype)
    : d(new DateFormatterPrivate(ftype))
{ }

DateFormatter::~DateFormatter() = default;

DateFormatter::FormatType DateFormatter::format() const { return static_cast<FormatType>(d->format); }

void DateFormatter::setFormat(FormatType ftype) { d->format = ftype; }

void DateFormatter::setCustomFormat(const QString &format)
{
    d->customFormat = format;
    d->format = FormatCustom;
}

QString DateFormatter::customFormat() const { return d->customFormat; }

// The relative style renews its end-of-today cache here, so one formatter must not be shared
// between threads.
QString DateFormatter::dateString(long seconds, const QString &lang, bool shortFormat) const
{
    switch (d->format) {
    case FormatCTime:
        return d->cTime(seconds);
    case FormatLocale:
        return d->localized(seconds, lang, shortFormat);
    case FormatRelative:
        return d->relative(seconds);
    case FormatIso:
        return d->iso(seconds);
    case FormatRfc:
        return d->rfc(seconds);
    case FormatCustom:
        return d->custom(seconds);
    default:
        return QString();
    }
}

QString DateFormatter::dateString(const QDateTime &dtime, const QString &lang, bool shortFormat) const
{
    return dateString(static_cast<long>(dtime.toLocalTime().toSecsSinceEpoch()), lang, shortFormat);
}

// For FormatCustom @p data is the format; it is passed on as the language too, which only
// FormatLocale reads.
QString DateFormatter::formatDate(FormatType ftype, long seconds, const QString &data, bool shortFormat)
{
    DateFormatter formatter(ftype);
    if (ftype == FormatCustom) {
        formatter.setCustomFormat(data);
    }
    return formatter.dateString(seconds, data, shortFormat);
}

QString DateFormatter::formatCurrentDate(FormatType ftype, const QString &data, bool shortFormat)
{
    return formatDate(ftype, Clock::now(), data, shortFormat);
}

} // namespace Velmo
