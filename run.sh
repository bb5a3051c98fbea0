#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a display
# it starts on a virtual display (Xvfb) and says so.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target dateimanager

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/dateimanager"
fi
exec "$build/dateimanager"
