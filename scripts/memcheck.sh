#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs the test suite of a build under valgrind's memcheck: no invalid access and no definite
# leak may be reported. Tests of huge hostile inputs (label "slow") are left out for time, and so
# are the Python tests (label "python"), whose interpreter is no program of the build.
#   scripts/memcheck.sh BUILD_DIR [CTEST_OPTIONS...]   (for example -R parsers/ to run some)
# valgrind becomes the build's test launcher (CMAKE_CROSSCOMPILING_EMULATOR prefixes every test
# command that runs a program of the build, and the examples' tests hand it to the programs they
# run), so each test keeps its arguments, environment and checks; the setting is taken back at
# the end. Only the test lists are regenerated, nothing is recompiled.
set -euo pipefail
build=$(cd "${1:?usage: scripts/memcheck.sh BUILD_DIR [CTEST_OPTIONS...]}" && pwd)
shift
jobs=${VELMO_MEMCHECK_JOBS:-$(nproc)}
supp="$(cd "$(dirname "$0")" && pwd)/valgrind.supp"
logs="$build/memcheck"
rm -rf "$logs"
mkdir -p "$logs"

# One log per process; with -q a log holds nothing but errors, so any non-empty log is a finding,
# also for tests that pass on their output rather than their exit code.
launcher="valgrind;-q;--error-exitcode=99;--leak-check=full;--errors-for-leak-kinds=definite"
launcher+=";--show-leak-kinds=definite;--num-callers=30;--suppressions=$supp;--log-file=$logs/%p.log"

restore() { cmake -B "$build" -UCMAKE_CROSSCOMPILING_EMULATOR >/dev/null; }
trap restore EXIT
cmake -B "$build" "-DCMAKE_CROSSCOMPILING_EMULATOR=$launcher" >/dev/null

# Everything runs some twenty times slower under valgrind: QtTest's per-function watchdog gets
# the same room as the tests' own time limits, and the tests divide the sizes of their big
# inputs by ten (tests/testsupport.h). valgrind cannot follow the machine code that PCRE2's JIT
# writes for QRegularExpression and reports it as reading uninitialised memory, so Qt uses the
# interpreter instead.
status=0
QT_ENABLE_REGEXP_JIT=0 QTEST_FUNCTION_TIMEOUT=900000 VELMO_TEST_SIZE_DIVISOR=10 \
    ctest --test-dir "$build" -LE 'slow|python' -j "$jobs" --output-on-failure "$@" || status=1

for log in "$logs"/*.log; do
    if [ -s "$log" ]; then
        echo "== memcheck finding: $log"
        head -n 80 "$log"
        status=1
    fi
done
[ $status -eq 0 ] && echo "memcheck: clean"
exit $status
