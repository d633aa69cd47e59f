// SPDX-License-Identifier: LGPL-2.1-or-later
// "Date" (RFC 5322 section 3.6.1) and "Lines" (RFC 1036 section 2.2.12).

#include "headers/headers_p.h"

#include <velmo/headerparsing.h>

#include <QLocale>

#include <algorithm>

namespace Velmo {
namespace Headers {

// ---- Date ----

VELMO_HEADER_TYPE_IMPL(Date, "Date")

Date::Date()
    : Generics::Structured(new DatePrivate)
{ }

Date::~Date() = default;

namespace {

// Two decimal digits of @p n (0-99) at @p out.
char *twoDigits(char *out, int n)
{
    *out++ = char('0' + n / 10);
    *out++ = char('0' + n % 10);
    return out;
}

// date-time = [ day-of-week "," ] date time                            (RFC 5322 3.3)
// "ddd, dd MMM yyyy hh:mm:ss +hhmm" in the date-time's own zone, with English names, as Qt's C
// locale and RFC 2822 format write it; empty for a year outside 1-9999 or an offset of 100 hours
// or more, which are left to Qt.
QByteArray dateTimeAs7Bit(const QDateTime &dateTime)
{
    static constexpr char dayNames[7][4] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr char monthNames[12][4]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const int offset = dateTime.offsetFromUtc();
    const int offsetMinutes = qAbs(offset) / 60;
    if (date.year() < 1 || date.year() > 9999 || offsetMinutes / 60 > 99) {
        return QByteArray();
    }
    char text[32];
    char *out = text;
    out = std::copy_n(dayNames[date.dayOfWeek() - 1], 3, out);
    *out++ = ',';
    *out++ = ' ';
    out = twoDigits(out, date.day());
    *out++ = ' ';
    out = std::copy_n(monthNames[date.month() - 1], 3, out);
    *out++ = ' ';
    out = twoDigits(twoDigits(out, date.year() / 100), date.year() % 100);
    *out++ = ' ';
    out = twoDigits(out, time.hour());
    *out++ = ':';
    out = twoDigits(out, time.minute());
    *out++ = ':';
    out = twoDigits(out, time.second());
    *out++ = ' ';
    *out++ = offset >= 0 ? '+' : '-';
    out = twoDigits(twoDigits(out, offsetMinutes / 60), offsetMinutes % 60);
    return QByteArray(text, int(out - text));
}

} // namespace

QByteArray Date::as7BitString(bool withHeaderType) const
{
    Q_D(const Date);
    if (isEmpty()) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    const QByteArray written = dateTimeAs7Bit(d->dateTime);
    if (!written.isEmpty()) {
        result += written;
        return result;
    }
    // The day name comes from the C locale, as Qt's RFC 2822 format has none.
    result += QLocale(QLocale::C, QLocale::AnyCountry).toString(d->dateTime, QStringLiteral("ddd, ")).toLatin1();
    result += d->dateTime.toString(Qt::RFC2822Date).toLatin1();
    return result;
}

void Date::clear()
{
    Q_D(Date);
    d->dateTime = QDateTime();
}

bool Date::isEmpty() const
{
    Q_D(const Date);
    return d->dateTime.isNull() || !d->dateTime.isValid();
}

QDateTime Date::dateTime() const
{
    Q_D(const Date);
    return d->dateTime;
}

void Date::setDateTime(const QDateTime &dt)
{
    Q_D(Date);
    d->dateTime = dt;
}

int Date::ageInDays() const
{
    Q_D(const Date);
    return static_cast<int>(d->dateTime.date().daysTo(QDate::currentDate()));
}

// Both grammars write straight into the stored value, so a value neither accepts leaves the
// header empty.
bool Date::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(Date);
    const char *const start = scursor;
    if (HeaderParsing::parseDateTime(scursor, send, d->dateTime, isCRLF)) {
        return true;
    }
    scursor = start;
    return HeaderParsing::parseQDateTime(scursor, send, d->dateTime, isCRLF);
}

// ---- Lines ----

VELMO_HEADER_TYPE_IMPL(Lines, "Lines")

Lines::Lines()
    : Generics::Structured(new LinesPrivate)
{ }

Lines::~Lines() = default;

QByteArray Lines::as7BitString(bool withHeaderType) const
{
    Q_D(const Lines);
    if (isEmpty()) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    result += QByteArray::number(d->lines);
    return result;
}

QString Lines::asUnicodeString() const
{
    Q_D(const Lines);
    return isEmpty() ? QString() : QString::number(d->lines);
}

void Lines::clear()
{
    Q_D(Lines);
    d->lines = -1;
}

bool Lines::isEmpty() const
{
    Q_D(const Lines);
    return d->lines == -1;
}

int Lines::numberOfLines() const
{
    Q_D(const Lines);
    return d->lines;
}

void Lines::setNumberOfLines(int lines)
{
    Q_D(Lines);
    d->lines = lines;
}

// Lines = 1*DIGIT                                                       (RFC 1036 2.2.12)
// Whatever follows the number is ignored.
bool Lines::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(Lines);
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (HeaderParsing::parseDigits(scursor, send, d->lines) > 0) {
        return true;
    }
    clear();
    return false;
}

} // namespace Headers
} // namespace Velmo
