#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# fuzz/run.sh TARGET SECONDS: builds the fuzz targets (clang, ASan + UBSan) when needed and runs
# one of them (message, headers, grammar, codec, nonmime) for SECONDS, seeded from the corpus.
set -euo pipefail
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_FUZZ_BUILD:-$top/build/fuzz}
work=${VELMO_FUZZ_WORK:-$build/work}

if [ ! -x "$build/fuzz/fuzz_$target" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMO_BUILD_FUZZ=ON -DVELMO_SANITIZE=address,undefined \
        -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_TOOLS=OFF -DVELMO_BUILD_EXAMPLES=OFF >/dev/null
    cmake --build "$build" --target "fuzz_$target"
fi

# Seeds: whole messages from the corpus for every target; the fuzzer keeps what adds coverage.
corpus="$work/$target"
mkdir -p "$corpus"
if [ -d "$top/../shared/corpus" ] && [ -z "$(ls -A "$corpus")" ]; then
    find "$top/../shared/corpus" -type f \( -name '*.msg' -o -name '*.eml' -o -name '*.txt' \) -size -200k \
        -exec cp -t "$corpus" {} + 2>/dev/null || true
fi

ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=262144 -dict="$top/fuzz/mail.dict" -artifact_prefix="$work/$target-" "$corpus"
