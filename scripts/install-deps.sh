#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs, with apt-get, whatever a fresh Debian 12 machine lacks to build and test Velmo.
# Extra package names given as arguments are installed too.
set -euo pipefail

# The Python module, its tests and velmo-archive (built by scripts/test.sh).
python_packages=(python3-dev pybind11-dev python3-pytest python3-distributed)
# python3 and libgmime-3.0-dev are the two independent readers of the interoperability test.
readers=(python3 libgmime-3.0-dev)
# doxygen: the API reference, which scripts/test.sh builds to check that every public name is documented.
packages=(cmake ninja-build g++ pkg-config qtbase5-dev libuchardet-dev doxygen "${python_packages[@]}" "${readers[@]}" "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
