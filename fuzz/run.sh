#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# fuzz/run.sh TARGET SECONDS: builds the fuzz targets (clang, ASan + UBSan) when needed and runs
# one of them (message, headers, grammar, codec, nonmime, mbox, htmltext, reading) for SECONDS, seeded from the corpus.
set -euo pipefail
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_FUZZ_BUILD:-$top/build/fuzz}
work=${VELMO_FUZZ_WORK:-$build/work}
shared_corpus=$top/../shared/corpus

if [ ! -x "$build/fuzz/fuzz_$target" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMO_BUILD_FUZZ=ON -DVELMO_SANITIZE=address,undefined \
        -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_TOOLS=OFF -DVELMO_BUILD_EXAMPLES=OFF >/dev/null
    cmake --build "$build" --target "fuzz_$target"
fi

# Writes the unfolded value of every header field of the corpus into a file of its own, for the
# targets that read single values. With a selector, each value gets a leading byte that cycles
# through the grammar target's 24 functions and both line-end types.
seed_header_values() {
    local dir=$1 selector=$2
    find "$shared_corpus" -type f \( -name '*.msg' -o -name '*.eml' -o -name '*.txt' -o -name '*.ntx' \) \
        -size -200k -print0 | xargs -0 awk -v dir="$dir" -v selector="$selector" '
        function flush() {
            if (value != "") {
                out = dir "/field-" ++count
                if (selector) printf "%c", 64 + count % 48 > out
                printf "%s", value > out
                close(out)
            }
            value = ""
        }
        FNR == 1 { flush(); head = 1 }
        { sub(/\r$/, "") }
        head && $0 == "" { flush(); head = 0 }
        head && /^[ \t]/ { if (value != "") value = value $0; next }
        head && /^[!-9;-~]+:/ { flush(); value = $0; sub(/^[^:]*:[ \t]*/, "", value); if (value == "") value = " " }
        END { flush() }'
}

# Mailboxes of a few corpus messages each, behind a selector byte for format and rule; every
# other message quoted the mboxrd way, with a Content-Length for the length formats.
seed_mailboxes() {
    local dir=$1 count=0 file
    while IFS= read -r -d '' file; do
        count=$((count + 1))
        {
            printf "\\$(printf '%03o' $((count % 8)))"
            printf 'From sender@example.org Tue Dec 22 10:00:00 2026\n'
            if [ $((count % 2)) -eq 0 ]; then
                printf 'Content-Length: %d\n' "$(wc -c <"$file")"
                sed 's/^\(>*From \)/>\1/' "$file"
            else
                cat "$file"
            fi
            printf '\nFrom - \nSubject: next\n\nFrom here\n'
        } >"$dir/mailbox-$count"
    done < <(find "$shared_corpus" -type f \( -name '*.msg' -o -name '*.eml' -o -name '*.txt' \) -size -64k -print0 | head -z -n 40)
}

# Seeds: whole messages from the corpus, or their header values; the fuzzer keeps what adds
# coverage.
corpus="$work/$target"
mkdir -p "$corpus"
if [ -d "$shared_corpus" ] && [ -z "$(ls -A "$corpus")" ]; then
    case $target in
    headers) seed_header_values "$corpus" 0 ;;
    grammar) seed_header_values "$corpus" 1 ;;
    mbox) seed_mailboxes "$corpus" ;;
    *) find "$shared_corpus" -type f \( -name '*.msg' -o -name '*.eml' -o -name '*.txt' -o -name '*.ntx' \) \
        -size -200k -exec cp -t "$corpus" {} + 2>/dev/null || true ;;
    esac
fi

# Longer inputs only slow the search down: single header values and codec input reach every
# path within 16 KiB; whole messages get more. Huge inputs are the business of the *slowinput*
# tests.
case $target in
headers | grammar | codec) max_len=16384 ;;
mbox) max_len=65536 ;;
*) max_len=262144 ;;
esac

# The library's notes and Qt's charset warnings are silenced: printing them would dominate the run.
QT_LOGGING_RULES='*=false' ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len="$max_len" -dict="$top/fuzz/mail.dict" -artifact_prefix="$work/$target-" "$corpus"
