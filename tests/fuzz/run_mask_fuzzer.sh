#!/usr/bin/env bash
# Builds the libFuzzer harness of the wildcard masks with clang (ASan + UBSan)
# and runs it for a bounded time: the first argument in seconds, 20 by default.
# A crash, a sanitizer report or a disagreement with the backtracking search
# fails the script; libFuzzer leaves the input that caused it in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-20}"
out=build-fuzz
mkdir -p "$out/corpus"

sources=(tests/fuzz/MaskFuzzer.cpp shelllist/Masks.cpp platform/kernel/CodePage.cpp
         platform/rtl/Exceptions.cpp platform/kernel/SystemErrors.cpp)
binary="$out/mask_fuzzer"
flags=(-std=c++20 -g -O1 -fPIC -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I. -Itests)
if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" shelllist/Masks.h tests/shelllist/BacktrackingMatch.h \
        -newer "$binary" 2>/dev/null)" ]; then
  # One object per source, compiled side by side.
  objects=()
  pids=()
  for source in "${sources[@]}"; do
    object="$out/$(basename "${source%.cpp}").o"
    objects+=("$object")
    # shellcheck disable=SC2046
    clang++ "${flags[@]}" $(pkg-config --cflags Qt6Core) -c "$source" -o "$object" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid"
  done
  # shellcheck disable=SC2046
  clang++ "${flags[@]}" "${objects[@]}" $(pkg-config --libs Qt6Core) -o "$binary"
fi

# A few seeds, so the run starts from masks that mean something.
printf '*.txt\001Datei.txt' >"$out/corpus/seed-star"
printf '[!a-c]*?\001Baum' >"$out/corpus/seed-set"
printf '*a*b*c*\001xaybzc' >"$out/corpus/seed-stars"
printf '?\xc3\xa4[\xc3\xa4a-]\001\xc3\xa4\xc3\xa4-' >"$out/corpus/seed-utf8"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
"$binary" -max_total_time="$seconds" -max_len=256 -timeout=5 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" 2>"$out/fuzz.log" || {
  tail -n 40 "$out/fuzz.log"
  exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$out/fuzz.log" || tail -n 3 "$out/fuzz.log"
