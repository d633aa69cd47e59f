// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The envelope line of an mbox message: "From " sender date, the date in the form of C's
// ctime() ("Tue Dec 22 10:00:00 2026"), in UTC by convention.

#include <QByteArray>
#include <QDateTime>

namespace Velmo {
namespace Mbox {

// The first word of @p envelope (the line after "From ", without its line end).
QByteArray envelopeSender(const QByteArray &envelope);
// The date after the sender in @p envelope, in UTC; invalid when there is none.
QDateTime envelopeDate(const QByteArray &envelope);
// True when the line [line, end), which begins with "From ", is a sender and a ctime-style date.
bool hasEnvelopeForm(const char *line, const char *end);
// @p date in UTC in the ctime form.
QByteArray ctimeDate(const QDateTime &date);

} // namespace Mbox
} // namespace Velmo
