#!/usr/bin/env bash
# Starts the real program on a virtual display with a private drive table,
# closes its window as a user would, and checks the options file it wrote.
set -euo pipefail
binary=$1
closer=$2

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/docs"
cp "$binary" "$tree/prog/dateimanager"

export VELMORA_DRIVES="C=$tree"
export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" &
  pid=$!
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 1
  "$2" "$window"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not close"; kill "$pid"; exit 1
  fi
  wait "$pid"
' smoke "$tree/prog/dateimanager" "$closer"

expected="$tree/expected.dat"
printf '\013\000\000\000notepad.exe\003\000\000\000C:\\\003\000\000\000C:\\\001\000\000\000*\001\000\000\000*\003\000\000\000\003\000\000\000' > "$expected"
if ! cmp "$expected" "$tree/prog/options.dat"; then
  echo "options.dat differs:"; od -c "$tree/prog/options.dat" | head -20
  exit 1
fi
echo "smoke test: the program started, closed on request and wrote options.dat"
