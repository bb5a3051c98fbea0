#!/usr/bin/env bash
# Builds the INI reader's libFuzzer harness with clang (ASan + UBSan) and runs
# it for a bounded time: run_profile_fuzzer.sh [seconds] (default 30). The corpus lives
# in a temporary folder; a failing input is kept in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
out=build-fuzz
mkdir -p "$out"
qt_flags=$(pkg-config --cflags --libs Qt6Core)
# shellcheck disable=SC2086 # the Qt flags are words
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. tests/fuzz/ProfileDocumentFuzz.cpp platform/profile/ProfileDocument.cpp platform/kernel/CodePage.cpp \
  $qt_flags -o "$out/profile_document_fuzz"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
printf '[TCommandForm]\nFormVersion=0\nNormPos=1,2,3,4\nFilenameEdit1_Text=""ls""\n' > "$corpus/form.ini"
printf '; comment\r\nKey=before\r\n[a]\r\nx = "y" \r\n[A]\r\nz' > "$corpus/odd.ini"
printf '\xef\xbb\xbf[S]\nK=\xff\xfe\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff[' > "$corpus/binary.ini"
if ! "$out/profile_document_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$out/" \
  "$corpus" > "$out/profile_fuzz.log" 2>&1; then
  grep -E 'ERROR|rule broken' "$out/profile_fuzz.log" | head -n 5
  echo "the fuzzer found a failing input (kept in $out/, log in $out/profile_fuzz.log)"
  exit 1
fi
grep -E '^Done' "$out/profile_fuzz.log"
echo "fuzzing the INI reader for ${seconds} s found nothing"
