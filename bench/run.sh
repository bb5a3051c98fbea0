#!/usr/bin/env bash
# Builds an optimised build and runs every benchmark; each prints its
# "RATIO <name> <value>" lines (ours divided by the baseline, medians of the same run)
# or "LATENCY_MS <name> <value>" lines.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
cmake --build "$build" -j"$(nproc)"
for program in "$build"/bench/*_bench; do
  "$program" --benchmark_min_time=0.5 --benchmark_color=false
done
