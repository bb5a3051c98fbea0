#!/usr/bin/env bash
# Screenshots of the file operations' windows, each with its window manager
# frame, on a virtual display: scripts/shellwindow_screenshots.sh SHOW_SHELLWINDOW_BINARY OUTPUT_FOLDER
set -euo pipefail
binary=$(readlink -f "$1")
output=$(readlink -f "$2")
mkdir -p "$output"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export VELMORA_DRIVES="C=$home" HOME="$home" XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share" ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  binary=$1 output=$2
  twm >/dev/null 2>&1 &
  wm=$!
  sleep 1
  for entry in progress:Kopieren replace:"Ersetzen von Dateien bestätigen" \
               delete:"Löschen mehrerer Dateien bestätigen" error:"Fehler beim Kopieren der Datei oder des Ordners"; do
    name=${entry%%:*} caption=${entry#*:}
    "$binary" "$name" & pid=$!
    window=$(timeout 60 xdotool search --sync --name "$caption" | head -n 1)
    sleep 1
    import -frame -window "$window" "$output/$name.png"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "saved $output/$name.png"
  done
  kill "$wm"
' bash "$binary" "$output"
