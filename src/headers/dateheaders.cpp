// SPDX-License-Identifier: LGPL-2.1-or-later
// "Date" (RFC 5322 section 3.6.1) and "Lines" (RFC 1036 section 2.2.12).

#include "headers/headers_p.h"

#include <velmo/headerparsing.h>

#include <QLocale>

namespace Velmo {
namespace Headers {

// ---- Date ----

VELMO_HEADER_TYPE_IMPL(Date, "Date")

Date::Date()
    : Generics::Structured(new DatePrivate)
{ }

Date::~Date() = default;

// date-time = [ day-of-week "," ] date time                            (RFC 5322 3.3)
// Written in the date-time's own zone; the day name comes from the C locale, as Qt's RFC 2822
// format has none.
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
