#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds Velmo and passes its tests: a normal build (with the Python module and its pytest tests),
# the API reference (which fails on anything public left undocumented), a sanitizer build (ASan +
# UBSan), and a small program built against the installed package with find_package and with
# pkg-config.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VELMO_BUILD_ROOT:-$top/build}
jobs=$(nproc)

bash "$top/scripts/install-deps.sh"

build() { # dir, cmake options...
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

echo "== normal build"
build "$out/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$out/prefix" -DVELMO_BUILD_PYTHON=ON
ctest --test-dir "$out/release" --output-on-failure -j "$jobs"

echo "== API reference"
cmake --build "$out/release" --target docs

echo "== installed package"
bash "$top/scripts/consumer-test.sh" "$out/release" "$out/consumer"

echo "== sanitizer build (address, undefined)"
build "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DVELMO_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$out/asan" --output-on-failure -j "$jobs"
