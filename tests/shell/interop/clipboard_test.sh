#!/usr/bin/env bash
# The clipboard shared with other programs, on a virtual display with a real
# X clipboard and xclip as the other program: what a cut puts there is read
# as text/uri-list and x-special/gnome-copied-files; lists that xclip offers
# in those formats are pasted; a name that is not UTF-8 survives both ways.
set -euo pipefail
peer=$1

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cut" "$tree/from" "$tree/to" "$tree/home"
printf 'a' > "$tree/cut/a b.txt"
printf 'e' > "$tree/cut/caf"$'\xe9'".txt"
printf 'x' > "$tree/from/x.txt"
printf 'y' > "$tree/from/y"$'\xff'
export VELMORA_DRIVES="C=$tree"
export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -euo pipefail
  peer=$1 tree=$2
  fail() { echo "FAIL: $*"; exit 1; }
  hex() { od -An -tx1 | tr -d " \n"; }

  # 1. A cut of this program, read by another one.
  coproc CUT { "$peer" cut "C:\\cut"; }
  read -r -t 30 line <&"${CUT[0]}" || fail "the cut did not finish"
  [ "$line" = ready ] || fail "cut: $line"
  uris=$(xclip -o -selection clipboard -t text/uri-list | hex)
  expected=$(printf "file://%s/cut/a%%20b.txt\r\nfile://%s/cut/caf%%E9.txt\r\n" "$tree" "$tree" | hex)
  [ "$uris" = "$expected" ] || fail "text/uri-list: $uris, expected $expected"
  gnome=$(xclip -o -selection clipboard -t x-special/gnome-copied-files | hex)
  expected=$(printf "cut\nfile://%s/cut/a%%20b.txt\nfile://%s/cut/caf%%E9.txt" "$tree" "$tree" | hex)
  [ "$gnome" = "$expected" ] || fail "x-special/gnome-copied-files: $gnome, expected $expected"
  kill "$CUT_PID"; wait "$CUT_PID" 2>/dev/null || true

  # 2. A copy offered by another program in the GNOME format is pasted.
  printf "copy\nfile://%s/from/x.txt" "$tree" | xclip -i -selection clipboard -t x-special/gnome-copied-files
  "$peer" paste "C:\\to" || fail "paste of the GNOME list"
  [ -f "$tree/to/x.txt" ] && [ -f "$tree/from/x.txt" ] || fail "x.txt was not copied"

  # 3. A list in text/uri-list with a name that is not UTF-8.
  printf "file://%s/from/y%%FF\r\n" "$tree" | xclip -i -selection clipboard -t text/uri-list
  "$peer" paste "C:\\to" || fail "paste of the URI list"
  [ -f "$tree/to/y"$'"'"'\xff'"'"' ] || fail "the name with the byte FF did not arrive"
  echo "clipboard interop: the cut was read by xclip, the lists of xclip were pasted"
' clipboard "$peer" "$tree"
