#!/usr/bin/env bash
# Screenshots of drag and drop in the program on a virtual display:
#   scripts/dragdrop_screenshots.sh BINARY OUTPUT_FOLDER
# saves drag-over-folder.png (a file held over a folder item of the other
# pane, which is drawn as the drop target) and drop-menu.png (the menu a drop
# with the right button shows).
set -euo pipefail
binary=$(readlink -f "$1")
output=$(readlink -f "$2")
mkdir -p "$output"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/Dokumente" "$tree/Ablage/Archiv" "$tree/Ablage/Entwürfe"
cp "$binary" "$tree/prog/dateimanager"
for name in Angebot.txt Brief.odt Rechnung.pdf; do printf '%s' "$name" > "$tree/Dokumente/$name"; done
printf 'x' > "$tree/Ablage/Notizen.txt"
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
{ counted 'notepad.exe'; counted 'C:\Dokumente\'; counted 'C:\Ablage\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree" HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config"
export XDG_DATA_HOME="$tree/home/.local/share" ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  output=$2
  # No window manager: twm gives the focus to the window under the pointer,
  # and a menu that opens under the pointer after a drag would lose it and close.
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
  at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.1; eval "$(xdotool getmouselocation --shell)"; echo "$X $Y"; }
  # Moves with the button held, in steps, from one screen point to another.
  hold() {
    local x1=$1 y1=$2 x2=$3 y2=$4
    xdotool mousemove "$x1" "$y1"; sleep 0.3
    xdotool mousedown "$5"; sleep 0.3
    xdotool mousemove $((x1 + 5)) "$y1"; sleep 0.15
    xdotool mousemove $((x1 + 15)) "$y1"; sleep 0.15
    for i in 1 2 3 4 5 6 7 8; do
      xdotool mousemove $((x1 + (x2 - x1) * i / 8)) $((y1 + (y2 - y1) * i / 8)); sleep 0.15
    done
    sleep 0.8
  }
  # The right pane shows Notizen.txt selected, so the folder below the mouse
  # is drawn as the drop target alone.
  xdotool mousemove $(at 400 116) click 1; sleep 0.5
  read -r x0 y0 <<< "$(at 0 0)"
  hold $(at 44 98) $(at 400 98) 1 # Brief.odt over "Entwürfe"
  import -window root -crop "720x480+$((x0 - 10))+$((y0 - 10))" "$output/drag-over-folder.png"
  xdotool key Escape; sleep 0.3
  xdotool mouseup 1; sleep 1
  hold $(at 44 80) $(at 514 227) 3 # Angebot.txt with the right button onto empty space
  xdotool mouseup 3; sleep 1.5
  import -window root -crop "800x480+$((x0 - 10))+$((y0 - 10))" "$output/drop-menu.png"
  xdotool key Escape; sleep 0.5
' bash "$(readlink -f "$tree/prog/dateimanager")" "$output"
echo "saved $output/drag-over-folder.png and $output/drop-menu.png"
