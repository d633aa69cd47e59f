#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs every measurement of bench/README.md in order and prints its tables:
#   bench/run-targets.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR is a Release build configured with -DVELMO_BUILD_BENCH=ON and GMime 3 present;
# WORK_DIR (default: a temporary folder, removed at the end) receives the generated mail.
set -euo pipefail

build=$(cd "$1" && pwd)
bench="$build/bench"
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
work=${2:-}
[ -z "$work" ] || mkdir -p "$work"
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

cmake --build "$build" -j 4 --target make-mailbox velmo-vs-gmime velmo-bench mbox-vs-gmime velmo-memory

echo "== machine"
echo "$(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== generating"
"$bench/make-mailbox" --messages 200 "$work/mailbox.mbox"
"$bench/make-mailbox" --small --messages 1000 "$work/small.mbox"
"$bench/make-mailbox" --messages 300 --max-attachment 200000 "$work/growth-1.mbox"
"$bench/make-mailbox" --messages 300 --max-attachment 200000 --scale 10 "$work/growth-10.mbox"
"$bench/make-mailbox" --big-attachment 50 "$work/attachment-50.eml"
"$bench/make-mailbox" --messages 580 "$work/mailbox-200.mbox"

echo "== 1. workloads, generated mailbox"
"$bench/velmo-vs-gmime" --rounds 9 "$work/mailbox.mbox"
echo "== 1. workloads, small mailbox"
"$bench/velmo-vs-gmime" --rounds 9 "$work/small.mbox"
if [ -d "$corpus" ]; then
    echo "== 1. workloads, corpus"
    "$bench/velmo-vs-gmime" --rounds 31 "$corpus"
fi

echo "== 2. codecs"
"$bench/velmo-vs-gmime" --codecs --rounds 15
"$bench/velmo-bench" --benchmark_filter='Base64|QuotedPrintable' --benchmark_min_time=0.3 \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark'

echo "== 3. memory"
"$bench/velmo-vs-gmime" --memory both "$work/attachment-50.eml"
"$bench/velmo-memory" "$corpus" "$work/mailbox.mbox" "$work/attachment-50.eml"

echo "== 4. growth, slow inputs, threads"
"$bench/velmo-vs-gmime" --growth --rounds 15 "$work/growth-1.mbox" "$work/growth-10.mbox"
"$bench/velmo-vs-gmime" --slow-inputs --rounds 7
"$bench/velmo-vs-gmime" --threads 2 --rounds 9 "$work/growth-10.mbox"
"$bench/velmo-vs-gmime" --threads 8 --rounds 9 "$work/growth-10.mbox"

echo "== 5. mailbox"
"$bench/mbox-vs-gmime" --rounds 9 "$work/mailbox-200.mbox"
