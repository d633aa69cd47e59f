#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs every unit test of a build under valgrind's memcheck: no invalid access and no definite
# leak may be reported. Tests of huge hostile inputs (label "slow") are left out for time.
#   scripts/memcheck.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/memcheck.sh BUILD_DIR}
jobs=$(nproc)
tests=$(ctest --test-dir "$build" -N -LE slow | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p')
failed=0
run_one() {
    local name=$1 exe
    exe=$(find "$2/tests" -maxdepth 1 -type f -name "$(basename "$name")" | head -n 1)
    [ -n "$exe" ] || return 0
    if ! valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite --suppressions="$3" "$exe" >"$2/memcheck-$(basename "$name").log" 2>&1; then
        echo "memcheck: $name failed (see $2/memcheck-$(basename "$name").log)"
        tail -n 40 "$2/memcheck-$(basename "$name").log"
        return 1
    fi
    echo "memcheck: $name clean"
}
export -f run_one
supp="$(cd "$(dirname "$0")" && pwd)/valgrind.supp"
printf '%s\n' $tests | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$supp" || failed=1
exit $failed
