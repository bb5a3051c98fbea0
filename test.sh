#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages

# The sources keep the repository's formatting.
scripts/check_format.sh

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON \
  -DVELMORA_WERROR=ON
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600

# The tests of code that runs threads of its own, again under ThreadSanitizer
# (the folders listed in tests/CMakeLists.txt); any report fails the run.
tsan_build=build-tsan
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE_THREAD=ON \
  -DVELMORA_TESTS=ON -DVELMORA_WERROR=ON
cmake --build "$tsan_build" -j"$(nproc)" --target tsan_tests
TSAN_OPTIONS="halt_on_error=1 abort_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir "$tsan_build" --output-on-failure -j"$(nproc)" --timeout 600 --no-tests=error
# The fuzzers, briefly (each script takes a time in seconds to run longer):
# the wildcard masks, then the INI reader.
tests/fuzz/run_mask_fuzzer.sh 8
tests/fuzz/run_profile_fuzzer.sh 10
