// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dates/clock.h"

#include <atomic>
#include <ctime>

namespace Velmo::Clock {

namespace {

// 0 means not fixed, so the epoch itself cannot be fixed.
std::atomic<long> fixedNow {0};

} // namespace

long now()
{
    // Loaded once, so the value tested is the value returned even if another thread stores in
    // between.
    const long fixed = fixedNow.load(std::memory_order_relaxed);
    return fixed != 0 ? fixed : static_cast<long>(std::time(nullptr));
}

void setFixedNow(long seconds) { fixedNow.store(seconds, std::memory_order_relaxed); }

} // namespace Velmo::Clock
