// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/simdlevel.h"

#include <algorithm>
#include <atomic>

namespace Velmo {

namespace {

// Answers with the lower of the processor's level and a process-wide limit, which starts at the
// highest level and so restricts nothing.
std::atomic<SimdLevel> gSimdLimit {SimdLevel::Avx512};

SimdLevel processorSimdLevel()
{
#ifdef VELMO_SIMD_X86
    __builtin_cpu_init();
    // Both features are required; with avx512bw alone the AVX2 check decides.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2")) {
        return SimdLevel::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return SimdLevel::Avx2;
    }
#endif
    return SimdLevel::None;
}

} // namespace

SimdLevel simdLevel()
{
    static const SimdLevel processor = processorSimdLevel();
    return std::min(processor, gSimdLimit.load(std::memory_order_relaxed));
}

SimdLevelLimit::SimdLevelLimit(SimdLevel limit)
    : mOuter(gSimdLimit.exchange(limit))
{ }

// Puts back the limit found at construction, so nested limits must end in reverse order.
SimdLevelLimit::~SimdLevelLimit() { gSimdLimit.store(mOuter); }

} // namespace Velmo
