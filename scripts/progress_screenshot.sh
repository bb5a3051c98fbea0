#!/usr/bin/env bash
# Screenshot of the main window while F5 copies a large file, with the copy's
# progress window over it, on a virtual display:
#   scripts/progress_screenshot.sh BINARY OUTPUT.png [SIZE_MB]
set -euo pipefail
binary=$(readlink -f "$1")
output=$(readlink -f "$2")
size=${3:-2048}

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/Filme" "$tree/Sicherung"
cp "$binary" "$tree/prog/dateimanager"
head -c "${size}M" /dev/urandom > "$tree/Filme/Urlaub 2024.mkv"
printf 'Notizen' > "$tree/Filme/Liste.txt"
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
{ counted notepad.exe; counted 'C:\Filme\'; counted 'C:\Sicherung\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree" HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config"
export XDG_DATA_HOME="$tree/home/.local/share" ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM
sync
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  twm >/dev/null 2>&1 &
  "$1" & pid=$!
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key End F5 # the large file sorts last
  timeout 30 xdotool search --sync --onlyvisible --name "^Kopieren" >/dev/null || true
  sleep 1.5
  import -window root "$0"
  kill "$pid"; wait "$pid" 2>/dev/null || true
' "$output" "$tree/prog/dateimanager"
echo "saved $output"
