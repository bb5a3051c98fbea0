#!/usr/bin/env bash
# The check boxes of the real program on a virtual display, driven by the
# mouse and keys as a user would: "Kontrollkästchen" switched on through the
# menu, items checked and unchecked by Space and by a click on their box (also
# two folders below a checked folder; F5 copying and Alt+F1 showing the drive
# menu while the boxes show, which must check nothing). After each step the totals in the left pane's
# status line are compared with what find says of the checked items: the
# number of files and links (! -type d), the number of folders (-type d: a
# checked folder with every folder below it) and the sum of the files' sizes
# (! -type d -printf '%s'). The sum is compared as the text the program shows,
# made by the same rule (German units, below); steps whose sums stay under
# 1024 bytes show the bytes exactly, so there the comparison is byte for
# byte. The status line is read from the file that VELMORA_STATUS_LOG names.
set -euo pipefail
binary=$1

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/daten/unter/tief" "$tree/b"
cp "$binary" "$tree/prog/dateimanager"
data=$tree/daten
head -c 100 /dev/zero > "$data/klein.txt"
head -c 2345 /dev/zero > "$data/mittel.txt"
truncate -s 5000000 "$data/gross.bin" # sparse: its size counts, not its blocks
head -c 111 /dev/zero > "$data/unter/eins.txt"
head -c 222 /dev/zero > "$data/unter/zwei.txt"
head -c 333 /dev/zero > "$data/unter/tief/drei.txt"
head -c 44 /dev/zero > "$data/unter/.versteckt" # not shown, but summed
ln -s ../gross.bin "$data/unter/verweis"        # links count with their own size
ln -s tief "$data/unter/ordnerlink"
# Left pane in C:\daten\, right pane in C:\b\, both detailed.
counted() { printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"; }
{ counted notepad.exe; counted 'C:\daten\'; counted 'C:\b\'; counted '*'; counted '*'
  printf '\003\000\000\000\003\000\000\000'; } > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree" VELMORA_STATUS_LOG="$tree/status.log"
export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  data=$2 log=$3
  twm >/dev/null 2>&1 & # a window manager, so the window is activated and takes the keyboard
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 100 300 # the pointer rests on the left pane
  sleep 0.5
  key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }
  # Window coordinates of the menu title "Optionen" and of the check box of
  # the row (0 is the first) of the left pane, in its detailed view.
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }
  box() { click 10 $((81 + 18 * $1)); }

  # The size as the status line writes it: bytes below 1 KB, else KB, MB,
  # ... (1024 each) with one decimal below 100 and none from 100 on, a comma
  # for the decimal point. (None of the sums here lies halfway between two
  # figures, where rounding rules could differ.)
  shown_size() {
    awk -v b="$1" "BEGIN { split(\"Bytes KB MB GB TB PB\", u, \" \"); v = b; i = 1
      while (v >= 1024 && i < 6) { v /= 1024; i++ }
      s = (i == 1 || v >= 100) ? sprintf(\"%d\", int(v + 0.5)) : sprintf(\"%.1f\", v)
      sub(/\\./, \",\", s); print s \" \" u[i] }"
  }
  # The totals of the checked items (paths below C:\daten\) as find gives them.
  expected() {
    local files=0 folders=0 bytes=0
    if [ $# -gt 0 ]; then
      files=$(cd "$data" && find "$@" ! -type d | wc -l)
      folders=$(cd "$data" && find "$@" -type d | wc -l)
      bytes=$(cd "$data" && find "$@" ! -type d -printf "%s\n" | awk "{ s += \$1 } END { printf \"%d\", s }")
    fi
    echo "$files Dateien, $folders Ordner, $(shown_size "$bytes")"
  }
  # The totals stand alone, or after the text of the selected item and "; ".
  shows() { [[ "$1" == "$2" || "$1" == *"; $2" ]]; }
  # The last text of the left status line ends in the totals, and still does
  # a second later (sums of folders arrive one by one from the worker threads).
  await_totals() {
    local want last=""
    want=$(expected "$@")
    for _ in $(seq 1 75); do
      last=$(grep "^StatusBar2	" "$log" | tail -n 1 | cut -f 2-)
      if shows "$last" "$want"; then
        sleep 1
        last=$(grep "^StatusBar2	" "$log" | tail -n 1 | cut -f 2-)
        if shows "$last" "$want"; then return 0; fi
      fi
      sleep 0.2
    done
    echo "FAILED: $step: the status line shows \"$last\", find gives \"$want\" for: $*"; exit 1
  }

  # Rows of C:\daten\: unter, gross.bin, klein.txt, mittel.txt; unter selected.
  step="Kontrollkästchen on"
  click 268 8; key Down Down Down Return
  await_totals
  step="Space checks the folder unter"
  key space
  await_totals unter
  step="a click checks klein.txt"
  box 2
  await_totals unter klein.txt
  step="Space checks gross.bin"
  key Down space
  await_totals unter klein.txt gross.bin
  step="a click unchecks gross.bin"
  box 1
  await_totals unter klein.txt
  step="a click checks mittel.txt"
  box 3
  await_totals unter klein.txt mittel.txt
  step="the last item checked makes the whole folder one entry"
  key space # gross.bin is still selected
  await_totals .
  step="F5 copies gross.bin and checks nothing"
  key F5
  for _ in $(seq 1 75); do [ -f "$data/../b/gross.bin" ] && break; sleep 0.2; done
  [ -f "$data/../b/gross.bin" ] || { echo "FAILED: $step: nothing copied"; exit 1; }
  await_totals .
  step="Alt+F1 shows the drive menu and checks nothing"
  key alt+F1 Escape
  await_totals .
  # In unter: ordnerlink, tief, eins.txt, verweis, zwei.txt; in tief: drei.txt.
  step="a click unchecks drei.txt two folders below the checked one"
  key Up Return Down Return
  box 0
  await_totals klein.txt mittel.txt gross.bin unter/ordnerlink unter/eins.txt unter/verweis \
    unter/zwei.txt unter/.versteckt
  step="a click checks drei.txt again: the whole folder is one entry again"
  box 0
  await_totals .
  # Back in C:\daten\.
  step="a click unchecks klein.txt in the checked folder"
  key BackSpace BackSpace
  box 2
  await_totals unter gross.bin mittel.txt
  step="a click unchecks eins.txt inside the checked folder unter"
  key Home Return
  box 2
  await_totals gross.bin mittel.txt unter/ordnerlink unter/tief unter/verweis unter/zwei.txt \
    unter/.versteckt
  step="a click on the partly checked unter checks it whole"
  key BackSpace
  box 0
  await_totals unter gross.bin mittel.txt
  step="clicks uncheck everything"
  box 0; box 1; box 3
  await_totals
' checkboxes "$tree/prog/dateimanager" "$data" "$tree/status.log"
echo "check boxes test: the status line totals matched find after every check and uncheck"
