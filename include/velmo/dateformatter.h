// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file dateformatter.h Dates for display, in six styles. */

#include <velmo/velmo_export.h>

#include <QDateTime>
#include <QString>

#include <memory>

namespace Velmo {

class DateFormatterPrivate;

/**
 * Renders a point in time in the local time zone of the process (the TZ environment variable
 * is read afresh on every call). A formatter is used from one thread at a time; formatters of
 * different threads do not interfere.
 */
class VELMO_EXPORT DateFormatter
{
public:
    /** The display styles. */
    enum FormatType {
        FormatCTime = 0, ///< "Wed Jan  5 10:00:00 2000"
        FormatLocale = 1, ///< the locale's date and time
        FormatRelative = 2, ///< "Today 10:00", "Yesterday 10:00", a weekday, else the short date
        FormatIso = 3, ///< "2000-01-05 10:00:00"
        FormatRfc = 4, ///< "Wed, 05 Jan 2000 10:00:00 +0100"
        FormatCustom = 5, ///< a QDateTime format, its first 'Z' the numeric zone
    };

    /** A formatter of style @p ftype; for FormatCustom, setCustomFormat() gives the format. */
    explicit DateFormatter(FormatType ftype = DateFormatter::FormatCTime);
    ~DateFormatter();

    /** The current style. */
    FormatType format() const;
    /** Switches to style @p ftype; a custom format set before is kept for FormatCustom. */
    void setFormat(FormatType ftype);
    /** Stores @p format and switches to FormatCustom. */
    void setCustomFormat(const QString &format);
    /** The format of FormatCustom; empty unless set. */
    QString customFormat() const;

    /**
     * @p seconds since the epoch in the current style; @p lang is a locale name for FormatLocale
     * (empty: the system locale), where @p shortFormat chooses the locale's short form. A time
     * the C library cannot break down gives an empty string in the ctime and ISO styles; in the
     * relative style a time at or before the epoch gives "unknown" (translated); FormatCustom
     * without a format gives an empty string.
     */
    QString dateString(long seconds, const QString &lang = QString(), bool shortFormat = true) const;
    /** dateString() of @p dtime's seconds since the epoch; an invalid @p dtime counts as the epoch. */
    QString dateString(const QDateTime &dtime, const QString &lang = QString(), bool shortFormat = true) const;

    /** dateString() of a formatter of style @p ftype; for FormatCustom, @p data is the format. */
    static QString formatDate(
        DateFormatter::FormatType ftype, long seconds, const QString &data = QString(), bool shortFormat = true);
    /** formatDate() of the current time. */
    static QString formatCurrentDate(
        DateFormatter::FormatType ftype, const QString &data = QString(), bool shortFormat = true);

private:
    Q_DISABLE_COPY(DateFormatter)
    std::unique_ptr<DateFormatterPrivate> const d;
};

} // namespace Velmo
