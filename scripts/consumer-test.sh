#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The README's recipe: installs a build with "cmake --install BUILD --prefix DIR" into a prefix
# other than the one it was configured for, then builds a small program outside the tree
# against it, once with CMake's find_package and once with pkg-config, and runs both.
#   scripts/consumer-test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src"
prefix=$work/prefix
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$configured" != "$prefix" ] || { echo "consumer-test: $build is configured for $prefix itself" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null

cat >"$work/src/main.cpp" <<'CPP'
#include <velmo/velmo.h>

#include <cstdio>

int main()
{
    Velmo::Message message;
    message.setContent("Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n\nhello\n");
    message.parse();
    const QByteArray subject = message.subject()->asUnicodeString().toUtf8();
    std::printf("%s %s\n", VELMO_VERSION_STRING, subject.constData());
    return subject == "Grüße" ? 0 : 1;
}
CPP

cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(consumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(Velmo 5 REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Velmo::Velmo)
CMAKE

cmake -S "$work/src" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH="$prefix/lib:${LD_LIBRARY_PATH:-}" "$work/cmake/consumer"

libdir=$(find "$prefix" -name velmo.pc -printf '%h\n' | head -n 1)
flags=$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs velmo)
# The flags name the copy installed here, not the configured prefix or the build.
case "$flags" in
*"$configured"* | *"$build"*) echo "consumer-test: pkg-config names $configured or $build: $flags" >&2; exit 1 ;;
esac
# shellcheck disable=SC2086
g++ -std=c++17 -fPIC "$work/src/main.cpp" -o "$work/pkgconfig-consumer" $flags
LD_LIBRARY_PATH="$prefix/lib:${LD_LIBRARY_PATH:-}" "$work/pkgconfig-consumer"
echo "consumer builds: find_package and pkg-config OK"
