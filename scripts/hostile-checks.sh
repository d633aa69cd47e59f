#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The checks behind the hostile-input guarantees, run by CI after the test suite:
#   - eight threads on separate trees, and the unit tests of shared state, under ThreadSanitizer;
#   - the unit tests under valgrind's memcheck;
#   - every libFuzzer target for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VELMO_BUILD_ROOT:-$top/build}
jobs=$(nproc)

bash "$top/scripts/install-deps.sh" clang libclang-rt-14-dev valgrind

echo "== thread test under ThreadSanitizer"
cmake -S "$top" -B "$out/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=thread \
    -DVELMO_BUILD_TOOLS=OFF -DVELMO_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$out/tsan" -j "$jobs" --target threads_test parametrized_test charsetcache_test dateformatter_test \
    charsetdetection_test
export TSAN_OPTIONS="halt_on_error=1 suppressions=$top/scripts/tsan.supp"
"$out/tsan/tests/threads_test"
# The unit tests that share process-wide state between threads: the attachment-name switch, the
# charset-name table, the C library's time functions, the per-thread charset detectors.
"$out/tsan/tests/parametrized_test" attachmentNameSwitchAcrossThreads
"$out/tsan/tests/charsetcache_test" concurrentInterning
"$out/tsan/tests/dateformatter_test" concurrentFormatters
"$out/tsan/tests/charsetdetection_test" perThread
unset TSAN_OPTIONS

echo "== unit tests under memcheck"
bash "$top/scripts/memcheck.sh" "$out/release"

echo "== fuzz smoke"
bash "$top/scripts/fuzz-smoke.sh" "${VELMO_FUZZ_SECONDS:-60}"
