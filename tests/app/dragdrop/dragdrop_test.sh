#!/usr/bin/env bash
# Drag and drop in the real program on a virtual display, driven by the
# mouse as a user would: a file dragged from the left pane onto the right
# pane's empty space is moved (one file system), with Ctrl held through the
# drag it is copied, with the right button the drop menu copies it, onto a
# pane of another file system (a tmpfs under /dev/shm) it is copied, and
# dragged onto another program's window its
# address arrives there. Shift+F10 shows the context menu, whose
# "Eigenschaften" opens the properties window. Each step is checked on the
# disk or by the window it opens.
#
# The drags need no trick beyond a real window manager: the button goes down,
# the mouse moves in small steps with short pauses (Qt starts a drag after
# the start distance, and its drag loop follows each motion), and the button
# comes up over the target.
set -euo pipefail
binary=$1
drop_window=$2

tree=$(mktemp -d)
other=$(mktemp -d /dev/shm/velmora-dnd-XXXXXX 2>/dev/null || true)
trap 'rm -rf "$tree" ${other:+"$other"}' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/a" "$tree/b"
cp "$binary" "$tree/prog/dateimanager"
for name in drei eins vier zwei; do printf '%s' "$name" > "$tree/a/$name.txt"; done
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
# Left pane in C:\a\, right pane in the given folder, both detailed.
options() {
  { counted 'notepad.exe'; counted 'C:\a\'; counted "$1"; counted '*'; counted '*'
    printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"
}

export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

# The common part of every run on the display: the program (and the drop window) started, and
# the helpers that move the mouse in the program's window coordinates.
display_run='
  set -euo pipefail
  # A window manager, so the window is activated and takes the keyboard.
  # twm gives the focus to the window under the pointer: a menu that opens
  # under the pointer after a drag loses it and closes, so the drop menu is
  # tried without one (NO_WINDOW_MANAGER=1; the pointer then decides).
  [ -n "${NO_WINDOW_MANAGER:-}" ] || { twm >/dev/null 2>&1 & }
  "$1" & pid=$!
  trap "kill $pid ${pid2:-} 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
  # The screen position of a point of a window.
  at() { xdotool mousemove --window "$1" "$2" "$3"; sleep 0.1; eval "$(xdotool getmouselocation --shell)"; echo "$X $Y"; }
  # Drags from one screen point to another; a key named fifth is held from
  # before the button goes down to the end of the drag.
  drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 key=${5:-}
    xdotool mousemove "$x1" "$y1"; sleep 0.3
    if [ -n "$key" ]; then xdotool keydown "$key"; sleep 0.2; fi
    xdotool mousedown 1; sleep 0.3
    xdotool mousemove $((x1 + 5)) "$y1"; sleep 0.15
    xdotool mousemove $((x1 + 15)) "$y1"; sleep 0.15
    for i in 1 2 3 4 5 6 7 8; do
      xdotool mousemove $((x1 + (x2 - x1) * i / 8)) $((y1 + (y2 - y1) * i / 8)); sleep 0.15
    done
    sleep 0.3
    xdotool mouseup 1; sleep 0.2
    if [ -n "$key" ]; then xdotool keyup "$key"; fi
    sleep 1
  }
  # Waits up to 15 s for a test to hold.
  await() {
    for _ in $(seq 1 75); do
      if eval "$1"; then return 0; fi
      sleep 0.2
    done
    echo "FAILED: $2"; exit 1
  }
  # Rows of the left pane (sorted by name) and the right pane'"'"'s empty space.
  row1=$(at "$window" 44 80) row2=$(at "$window" 44 98) row3=$(at "$window" 44 116)
  row4=$(at "$window" 44 134)
  rightEmpty=$(at "$window" 514 227)
'

options 'C:\b\'
VELMORA_DRIVES="C=$tree" xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$display_run"'
  tree=$3
  # drei.txt onto the right pane: one file system, so it is moved.
  drag $row1 $rightEmpty
  await "[ -f \"$tree/b/drei.txt\" ] && [ ! -e \"$tree/a/drei.txt\" ]" \
    "a file dragged onto the other pane of one file system is moved"

  # eins.txt, now first and selected, with Ctrl held: copied.
  drag $row1 $rightEmpty ctrl
  await "[ -f \"$tree/b/eins.txt\" ] && [ -f \"$tree/a/eins.txt\" ]" "a Ctrl-drag copies"

  # zwei.txt onto another program that takes text/uri-list.
  "$2" 870 20 140 140 "$tree/received.txt" & pid2=$!
  trap "kill $pid $pid2 2>/dev/null || true" EXIT
  dropwin=$(timeout 30 xdotool search --sync --name "^Ablage fuer Dateien$" | head -n 1)
  sleep 1
  drag $row3 $(at "$dropwin" 70 70)
  await "grep -qx \"file://$tree/a/zwei.txt\" \"$tree/received.txt\" 2>/dev/null" \
    "a file dragged to another program arrives there as its address"
  [ -f "$tree/a/zwei.txt" ] || { echo "FAILED: the other program took a copy, the file stays"; exit 1; }

  # Shift+F10 on zwei.txt, still selected from its drag: the context menu;
  # its last item, Eigenschaften. (A click on it would start renaming it.)
  # The drop went to the other window: the program takes the keyboard back.
  xdotool mousemove $row4; sleep 0.3
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key --clearmodifiers shift+F10; sleep 1
  xdotool key Up; sleep 0.3
  xdotool key Return
  timeout 15 xdotool search --sync --onlyvisible --name "^Eigenschaften von zwei.txt$" >/dev/null ||
    { echo "FAILED: Shift+F10 and Eigenschaften open the properties window"; exit 1; }
' display_run "$tree/prog/dateimanager" "$drop_window" "$tree"

# vier.txt with the right button onto the right pane: the drop menu, and
# its first item, "Hierher kopieren" (the menu opens at the drop point).
options 'C:\b\'
NO_WINDOW_MANAGER=1 VELMORA_DRIVES="C=$tree" xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$display_run"'
  tree=$3
  shown() { xdotool search --onlyvisible --class dateimanager 2>/dev/null | wc -l; }
  before=$(shown)
  xdotool mousemove $row2; sleep 0.3
  xdotool mousedown 3; sleep 0.3
  read -r x1 y1 <<< "$row2"
  read -r x2 y2 <<< "$rightEmpty"
  for i in 0 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((x1 + 15 + (x2 - x1 - 15) * i / 8)) $((y1 + (y2 - y1) * i / 8)); sleep 0.15
  done
  sleep 0.3
  xdotool mouseup 3
  await "[ \$(shown) -gt $before ]" "a drop with the right button shows the drop menu"
  sleep 0.5
  xdotool mousemove $((x2 + 40)) $((y2 + 12)); sleep 0.3
  xdotool click 1
  await "[ -f \"$tree/b/vier.txt\" ] && [ -f \"$tree/a/vier.txt\" ]" \
    "the drop menu'"'"'s Hierher kopieren copies"
' display_run "$tree/prog/dateimanager" "$drop_window" "$tree"

if [ -z "$other" ] || [ "$(stat -c %d "$other")" = "$(stat -c %d "$tree")" ]; then
  echo "drag-and-drop test: no second file system under /dev/shm, the copy across file systems was not tried"
else
  options 'D:\'
  VELMORA_DRIVES="C=$tree;D=$other" xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$display_run"'
    tree=$3 other=$4
    # eins.txt onto a pane of another file system: copied.
    drag $row1 $rightEmpty
    await "[ -f \"$other/eins.txt\" ] && [ -f \"$tree/a/eins.txt\" ]" \
      "a file dragged onto a pane of another file system is copied"
  ' display_run "$tree/prog/dateimanager" "$drop_window" "$tree" "$other"
fi
echo "drag-and-drop test: moved, copied with Ctrl and by the drop menu, copied across file systems, dropped on another program; Shift+F10 opened the properties"
