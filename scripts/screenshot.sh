#!/usr/bin/env bash
# Runs the program on a virtual display over a small sample tree and saves a
# screenshot of its window: scripts/screenshot.sh BINARY OUTPUT.png [xdotool keys...]
# (WINDOW_SIZE="1280 600" resizes the window first; LEFT_FOLDER='C:\Bilder\' opens the left
# pane there instead of 'C:\Dokumente\'; a "click:X,Y" argument clicks the window at X,Y
# instead of typing a key)
set -euo pipefail
binary=$(readlink -f "$1")
output=$(readlink -f "$2")
shift 2

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/Dokumente/Briefe" "$tree/Bilder"
cp "$binary" "$tree/prog/dateimanager"
for name in Angebot.txt Rechnung-2024.pdf Notizen.md Datei2.txt Datei10.txt; do
  head -c $((RANDOM * 3)) /dev/urandom > "$tree/Dokumente/$name"
done
touch "$tree/Dokumente/.versteckt"
printf "Velmora" > "$tree/Liesmich.txt"
# Pictures for the thumbnail view, and a file that is none.
colours=(orange-purple skyblue-navy yellow-green white-firebrick gold-teal pink-indigo)
for i in "${!colours[@]}"; do
  convert -size $((480 + i * 80))x$((360 + (i % 3) * 120)) "plasma:${colours[$i]}" \
    "$tree/Bilder/Foto$((i + 1)).jpg"
done
printf "Liste der Fotos" > "$tree/Bilder/Fotos.txt"
# Left pane in the documents, right pane at the drive root, both detailed.
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
documents='C:\Dokumente\'
left=${LEFT_FOLDER:-$documents}
{ counted notepad.exe; counted "$left"; counted 'C:\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree" HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config"
export XDG_DATA_HOME="$tree/home/.local/share" ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  twm >/dev/null 2>&1 & # a window manager, so the window becomes active and takes the focus
  "$1" & pid=$!
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  if [ -n "${WINDOW_SIZE:-}" ]; then xdotool windowsize "$window" $WINDOW_SIZE; fi
  sleep 2
  shift 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  for key in "$@"; do
    case "$key" in
      click:*) xy=${key#click:}; xdotool mousemove --window "$window" "${xy%,*}" "${xy#*,}" click 1 ;;
      *) xdotool key "$key" ;;
    esac
    sleep 0.5
  done
  import -window "$window" "$0"
  kill "$pid"; wait "$pid" 2>/dev/null || true
' "$output" "$tree/prog/dateimanager" "$@"
echo "saved $output"
