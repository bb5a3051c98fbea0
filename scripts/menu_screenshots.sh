#!/usr/bin/env bash
# Screenshots of popup menus, which have no frame and no title of their own:
# the program opens a window titled "Kontextmenü" and shows the menu over it;
# the screen around that window is saved.
#   scripts/menu_screenshots.sh PROGRAM OUTPUT_FOLDER NAME...
set -euo pipefail
binary=$(readlink -f "$1")
output=$(readlink -f "$2")
shift 2
mkdir -p "$output"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export VELMORA_DRIVES="C=$home" HOME="$home" XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share" ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  binary=$1 output=$2
  shift 2
  twm >/dev/null 2>&1 &
  wm=$!
  sleep 1
  for name in "$@"; do
    "$binary" "$name" & pid=$!
    window=$(timeout 60 xdotool search --sync --name "Kontextmenü" | head -n 1)
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "520x440+$((X - 10))+$((Y - 30))" "$output/$name.png"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "saved $output/$name.png"
  done
  kill "$wm"
' bash "$binary" "$output" "$@"
