#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs every libFuzzer target for a bounded time (default 60 s each), two at a time, when clang
# and its fuzzer runtime are installed. A finding fails the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "fuzz smoke: clang's fuzzer runtime is not installed; skipped"
    exit 0
fi
export VELMO_FUZZ_BUILD=${VELMO_FUZZ_BUILD:-$top/build/fuzz}
CC=clang CXX=clang++ cmake -S "$top" -B "$VELMO_FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMO_BUILD_FUZZ=ON -DVELMO_SANITIZE=address,undefined \
    -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_TOOLS=OFF -DVELMO_BUILD_EXAMPLES=OFF >/dev/null
targets=(message headers grammar codec nonmime mbox htmltext reading)
# Only the fuzz targets: they link the static archive, while the shared library cannot link with
# clang's sanitizers and -Wl,--no-undefined (clang leaves the sanitizer runtime to executables).
cmake --build "$VELMO_FUZZ_BUILD" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    pids=()
    for t in "${targets[@]:i:2}"; do
        bash "$top/fuzz/run.sh" "$t" "$seconds" >"$VELMO_FUZZ_BUILD/smoke-$t.log" 2>&1 &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || status=1; done
done
for t in "${targets[@]}"; do
    echo "fuzz $t: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$VELMO_FUZZ_BUILD/smoke-$t.log" | tail -n 1)"
done
if [ $status -ne 0 ]; then
    grep -l -E 'ERROR|SUMMARY|crash-|timeout-|leak-' "$VELMO_FUZZ_BUILD"/smoke-*.log | while read -r log; do
        echo "== $log"
        tail -n 60 "$log"
    done
fi
exit $status
