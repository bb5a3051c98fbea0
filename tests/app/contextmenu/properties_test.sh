#!/usr/bin/env bash
# The context menu of the real program from the keyboard alone, on a virtual
# display: Shift+F10 on the selected item shows the shell's context menu, and
# "Eigenschaften" chosen by keys opens the item's properties window.
set -euo pipefail
binary=$1

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/a" "$tree/b"
cp "$binary" "$tree/prog/dateimanager"
printf 'Bericht' > "$tree/a/bericht.txt"
printf 'Notiz' > "$tree/a/notiz.txt"
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
{ counted notepad.exe; counted 'C:\a\'; counted 'C:\b\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree"
export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  twm >/dev/null 2>&1 & # a window manager, so the window is activated and takes the keyboard
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # The pointer rests inside the window: with it on the bare screen, twm
  # (the focus follows the pointer) at times closes the menu as it opens.
  xdotool mousemove --window "$window" 100 300
  sleep 0.5
  key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }

  key Down # bericht.txt is selected at start, notiz.txt now
  key shift+F10
  # Up from no item goes to the last one, "Eigenschaften".
  key Up Return
  if ! timeout 15 xdotool search --sync --onlyvisible --name "^Eigenschaften von notiz.txt$" >/dev/null; then
    echo "FAILED: Shift+F10 and Eigenschaften open no properties window of notiz.txt"; exit 1
  fi
' contextmenu "$tree/prog/dateimanager"
echo "context menu test: Shift+F10, Up, Enter opened the properties of the selected file"
