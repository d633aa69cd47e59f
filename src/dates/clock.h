// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

namespace Velmo::Clock {

// Seconds since the epoch now, as DateFormatter reads them ("today", formatCurrentDate): the
// C library's time(), unless a test has fixed the clock.
long now();

// Makes now() return @p seconds from here on, in every thread; 0 goes back to the system clock.
// For tests, whose expectations must not depend on the time of day they run at.
void setFixedNow(long seconds);

} // namespace Velmo::Clock
