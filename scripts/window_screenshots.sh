#!/usr/bin/env bash
# Screenshots of single windows, each with its window manager frame, on a
# virtual display. The program shows the window named by its one argument:
#   scripts/window_screenshots.sh PROGRAM OUTPUT_FOLDER NAME:TITLE_PATTERN[:around]...
# saves OUTPUT_FOLDER/NAME.png for each window, found by its title (an
# xdotool pattern). With ":around" the screen around the window is saved
# instead (popup menus have no frame or title of their own: the program shows
# them over a window of that title). The program runs over an empty private tree.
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
  for entry in "$@"; do
    name=${entry%%:*} pattern=${entry#*:} around=
    if [ "${pattern%:around}" != "$pattern" ]; then pattern=${pattern%:around} around=1; fi
    "$binary" "$name" & pid=$!
    window=$(timeout 60 xdotool search --sync --name "$pattern" | head -n 1)
    sleep 1
    xwininfo -id "$window" | grep "Window id" >&2 # the full title as the window manager sees it
    if [ -n "$around" ]; then
      sleep 1
      eval "$(xdotool getwindowgeometry --shell "$window")"
      import -window root -crop "520x440+$((X - 10))+$((Y - 30))" "$output/$name.png"
    else
      import -frame -window "$window" "$output/$name.png"
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "saved $output/$name.png"
  done
  kill "$wm"
' bash "$binary" "$output" "$@"
