#!/usr/bin/env bash
# The real program on a virtual display follows changes made by another
# process: a file created in each pane's folder shows within a second (in the
# right pane as a new row, in the scrolled left one by its scroll bar), and
# once the files are deleted again both panes look exactly as before, the left
# one with the same item selected and the same scroll position.
set -euo pipefail
binary=$1
keep=${2:-} # a folder to keep the screenshots in

tree=$(mktemp -d)
shots=$(mktemp -d) # outside the tree: the right pane shows the tree's root
trap '[ -z "$keep" ] || cp "$shots"/*.png "$keep"/; rm -rf "$tree" "$shots"' EXIT
mkdir -p "$tree/prog" "$tree/home" "$tree/docs"
cp "$binary" "$tree/prog/dateimanager"
for i in $(seq -w 1 80); do : > "$tree/docs/datei$i.txt"; done
# The left pane shows C:\docs, the right one C:\, both as detailed lists.
printf '\000\000\000\000\007\000\000\000C:\\docs\003\000\000\000C:\\\001\000\000\000*\001\000\000\000*\003\000\000\000\003\000\000\000' \
  > "$tree/prog/options.dat"

export VELMORA_DRIVES="C=$tree"
export HOME="$tree/home" XDG_CONFIG_HOME="$tree/home/.config" XDG_DATA_HOME="$tree/home/.local/share"
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  docs=$2 shots=$3 root=$4
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 60 xdotool search --sync --name "^Velmora Dateimanager 1.0$" | head -n 1)
  sleep 1
  xdotool mousemove 1023 767
  # Somewhere in the middle of the list, scrolled away from the top.
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" Home Next Next Down Down
  sleep 1
  shot() { import -window "$window" "$shots/$1.png"; }
  # Whether a pane (left or right, below the menu) differs from before.
  differs() {
    case $2 in left) area=346x400+0+20 ;; *) area=344x400+352+20 ;; esac
    convert "$shots/before.png" -crop "$area" +repage "$shots/a.png"
    convert "$shots/$1.png" -crop "$area" +repage "$shots/b.png"
    [ "$(compare -metric AE "$shots/a.png" "$shots/b.png" null: 2>&1 || true)" != 0 ]
  }
  shot before
  # Shown within a second: a screenshot begun by then shows it.
  ms() { echo $(( ($(date +%s%N) - start) / 1000000 )); }
  start=$(date +%s%N)
  : > "$docs/neu.txt"
  : > "$root/neu.txt"
  # Screenshots as fast as they come for a second, compared afterwards, so
  # that comparing does not delay the next screenshot on a busy machine.
  count=0 times=()
  while true; do
    taken=$(ms)
    [ "$taken" -lt 1000 ] || break
    times+=("$taken")
    shot "created$count"
    count=$((count + 1))
  done
  left= right=
  for ((i = 0; i < count; i++)); do
    [ -n "$left" ] || ! differs "created$i" left || left=${times[$i]}
    [ -n "$right" ] || ! differs "created$i" right || right=${times[$i]}
  done
  [ -n "$left" ] && [ -n "$right" ] ||
    { echo "the new files did not show within a second (left: ${left:-no}, right: ${right:-no})"; exit 1; }
  echo "the new files showed in screenshots begun $left ms (left) and $right ms (right) after they were made"
  # Gone again: the panes as before, selection and scroll position kept.
  rm "$docs/neu.txt" "$root/neu.txt"
  for _ in $(seq 1 40); do
    shot deleted
    if ! differs deleted left && ! differs deleted right; then
      echo "after the deletes both panes look as before"; exit 0
    fi
    sleep 0.05
  done
  echo "after the deletes the panes do not look as before"
  exit 1
' refresh "$tree/prog/dateimanager" "$tree/docs" "$shots" "$tree"
