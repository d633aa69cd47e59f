#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs what a fresh Debian 12 machine lacks, builds Velmo and velmo-inspect (the release
# build that scripts/test.sh uses too), and shows what the bundled sample message is made of.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VELMO_BUILD_ROOT:-$top/build}

bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$out/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$out/prefix" >/dev/null
cmake --build "$out/release" -j "$(nproc)" --target velmo-inspect
echo
"$out/release/tools/velmo-inspect" "$top/examples/sample.eml"
