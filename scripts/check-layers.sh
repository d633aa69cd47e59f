#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The include rules of docs/ARCHITECTURE.md that a grep can check, run as a CTest test:
#   - src/util/ is the ground: its files include other files of src/util/, the public headers
#     of its own functions (textutils.h, charsetdetection.h, velmo_export.h), Qt, uchardet,
#     gettext and the C and C++ libraries, nothing else of the library;
#   - nothing below the message model includes src/analysis/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
status=0

ground_allowed='#include ("util/[^"]*"|<velmo/(textutils|charsetdetection|velmo_export)\.h>|<[^/]*>)'
while IFS= read -r line; do
    echo "src/util may not include: $line"
    status=1
done < <(grep -Hn '^#include' src/util/* | grep -Ev ":[0-9]+:$ground_allowed")

while IFS= read -r line; do
    echo "below the message model, src/analysis may not be included: $line"
    status=1
done < <(grep -Hn '^#include "analysis/' src/codec src/grammar src/headers src/content src/parsers src/util src/dates -r || true)

exit $status
