// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The widest SIMD steps that the library's loops over bytes take (the transfer codecs, UTF-8
// text). Every x86-64 build compiles the AVX2 and AVX-512 steps and chooses one at run time.

#include <QtGlobal>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VELMO_SIMD_X86 1
#endif

namespace Velmo {

enum class SimdLevel {
    None, // the byte-wise and SSE2 paths only
    Avx2,
    Avx512, // AVX-512 with byte compression (VBMI2)
};

// What the processor runs (asked once), at most the limit that a SimdLevelLimit in force sets.
SimdLevel simdLevel();

// For tests, which must reach every path whatever the processor: while one lives, simdLevel()
// answers at most @p limit, in every thread. Not for concurrent use.
class SimdLevelLimit
{
public:
    explicit SimdLevelLimit(SimdLevel limit);
    ~SimdLevelLimit();
    Q_DISABLE_COPY(SimdLevelLimit)

private:
    const SimdLevel mOuter;
};

} // namespace Velmo
