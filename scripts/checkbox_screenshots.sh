#!/usr/bin/env bash
# Screenshots of the check boxes: the program on a virtual display with the
# left pane's check boxes on, over a folder arranged so that every state image
# a pane can show appears (checked, unchecked, partly checked, not checkable),
# and the picture of the five state images themselves:
# scripts/checkbox_screenshots.sh DATEIMANAGER_BINARY SHOW_STATE_IMAGES_BINARY OUTPUT_FOLDER
# (writes checkboxes-pane.png, checkboxes-inside.png and state-images.png)
set -euo pipefail
binary=$(readlink -f "$1")
images=$(readlink -f "$2")
mkdir -p "$3"
out=$(readlink -f "$3")

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/Auswahl/Alles/Unterordner" "$tree/Auswahl/Teils" \
  "$tree/Auswahl/Verknüpfung"
cp "$binary" "$tree/prog/dateimanager"
for name in Alles/Bericht.txt Alles/Liste.csv Alles/Unterordner/Notiz.txt Teils/Angebot.txt \
  Teils/Rechnung.pdf Gewählt.txt Offen.txt; do
  head -c $((RANDOM * 3)) /dev/urandom > "$tree/Auswahl/$name"
done
# A folder shortcut ("target.lnk" in a folder) whose target cannot be read:
# the folder cannot be checked.
printf 'kein Ziel' > "$tree/Auswahl/Verknüpfung/target.lnk"
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
{ counted notepad.exe; counted 'C:\Auswahl\'; counted 'C:\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree" HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config"
export XDG_DATA_HOME="$tree/home/.local/share" ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  twm >/dev/null 2>&1 &
  "$1" & pid=$!
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  [ -n "$window" ] || { echo "the program shows no window"; exit 1; }
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 100 300
  key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }
  box() { click 10 $((81 + 18 * $1)); }
  # Rows: Alles, Teils, Verknüpfung, Gewählt.txt, Offen.txt; Alles selected.
  click 268 8; key Down Down Down Return # "Optionen", "Kontrollkästchen"
  key Down Return space BackSpace # Angebot.txt in Teils checked
  box 0; box 3 # Alles and Gewählt.txt
  box 2 # Verknüpfung: nothing changes
  xdotool mousemove --window "$window" 100 300
  sleep 1
  import -window "$window" "$2/checkboxes-pane.png"
  # Inside the checked folder every item is checked through it.
  key Home Return
  xdotool mousemove --window "$window" 100 300
  sleep 1
  import -window "$window" "$2/checkboxes-inside.png"
  kill "$pid"; wait "$pid" 2>/dev/null || true
' screenshots "$tree/prog/dateimanager" "$out"
QT_QPA_PLATFORM=offscreen "$images" "$out/state-images.png"
echo "saved $out/checkboxes-pane.png, $out/checkboxes-inside.png and $out/state-images.png"
