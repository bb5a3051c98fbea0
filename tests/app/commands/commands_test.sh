#!/usr/bin/env bash
# The file commands in the real program on a virtual display, driven by keys
# as a user would: F4 edits, F5 copies two marked files, F6 moves, F7 makes a folder, F8 moves
# to the trash, F10 starts a command, and F2 renames. Each step is checked on the disk.
set -euo pipefail
binary=$1

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/a" "$tree/b" "$tree/bin"
cp "$binary" "$tree/prog/dateimanager"
for name in eins.txt zwei.txt drei.txt; do printf '%s' "$name" > "$tree/a/$name"; done
# The editor and the command record that they ran, and with what.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/edited.tmp" && mv "%s/edited.tmp" "%s/edited.txt"\n' \
  "$tree" "$tree" "$tree" > "$tree/bin/editor"
printf '#!/bin/sh\nprintf "%%s" "$#" > "%s/command.tmp" && mv "%s/command.tmp" "%s/command.txt"\n' \
  "$tree" "$tree" "$tree" > "$tree/bin/command"
chmod 755 "$tree/bin/editor" "$tree/bin/command"
# Left pane in C:\a\, right pane in C:\b\, both detailed; the editor is ours.
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
{ counted 'C:\bin\editor'; counted 'C:\a\'; counted 'C:\b\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree"
export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  tree=$2
  twm >/dev/null 2>&1 & # a window manager, so the window is activated and takes the keyboard
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
  key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }
  # Waits up to 15 s for a test to hold.
  await() {
    for _ in $(seq 1 75); do
      if eval "$1"; then return 0; fi
      sleep 0.2
    done
    echo "FAILED: $2"; exit 1
  }
  dialog() { timeout 15 xdotool search --sync --onlyvisible --name "$1" >/dev/null; sleep 0.5; }

  # The first item of the left pane is selected at start: drei.txt.
  key F4
  await "grep -qx \"$tree/a/drei.txt\" \"$tree/edited.txt\" 2>/dev/null" "F4 opens drei.txt in the editor"

  key shift+Down # drei.txt and eins.txt marked
  key F5
  await "[ -f \"$tree/b/drei.txt\" ] && [ -f \"$tree/b/eins.txt\" ] && [ -f \"$tree/a/eins.txt\" ]" \
    "F5 copies drei.txt and eins.txt to C:\\b"

  key Down # zwei.txt
  key F6
  await "[ -f \"$tree/b/zwei.txt\" ] && [ ! -e \"$tree/a/zwei.txt\" ]" "F6 moves zwei.txt to C:\\b"

  key F7
  dialog "^Verzeichnis erstellen$"
  xdotool type --delay 50 "neu\\innen"
  key Return
  await "[ -d \"$tree/a/neu/innen\" ]" "F7 makes neu\\innen in C:\\a"

  key End # eins.txt, after the new folder and drei.txt
  key F8
  dialog "^Löschen von Dateien bestätigen$"
  key Return # "Ja", to the trash
  trash=$tree/home/.local/share/Trash
  await "[ -f \"$trash/files/eins.txt\" ] && [ -f \"$trash/info/eins.txt.trashinfo\" ] && [ ! -e \"$tree/a/eins.txt\" ]" \
    "F8 moves eins.txt to the trash"

  key F10
  dialog "^Kommandozeile$"
  key ctrl+a
  xdotool type --delay 50 "C:\\bin\\command erstes"
  key Return
  await "[ -f \"$tree/command.txt\" ]" "F10 starts the command"
  # The dialog hands on the program only; its other words are dropped.
  if [ "$(cat "$tree/command.txt")" != 0 ]; then
    echo "FAILED: the command got $(cat "$tree/command.txt") arguments"; exit 1
  fi
' commands "$tree/prog/dateimanager" "$tree"

# F2 in a program just started: the first item of the left pane (the folder
# made by F7) is renamed in place.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  tree=$2
  twm >/dev/null 2>&1 &
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
  key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }
  key F2
  key ctrl+a
  xdotool type --delay 50 "umbenannt"
  key Return
  for _ in $(seq 1 75); do
    if [ -d "$tree/a/umbenannt/innen" ] && [ ! -e "$tree/a/neu" ]; then exit 0; fi
    sleep 0.2
  done
  echo "FAILED: F2 renames the folder neu to umbenannt"; exit 1
' rename "$tree/prog/dateimanager" "$tree"
echo "file commands test: F4, F5, F6, F7, F8, F10 and F2 did their work on the disk"
