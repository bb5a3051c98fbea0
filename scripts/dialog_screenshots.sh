#!/usr/bin/env bash
# Screenshots of the six dialog windows, each with its window manager frame,
# on a virtual display: scripts/dialog_screenshots.sh SHOW_DIALOG_BINARY OUTPUT_FOLDER
set -euo pipefail
exec "$(dirname "$0")/window_screenshots.sh" "$1" "$2" \
  'rename:^Umbenennen$' 'filter:^Filter$' 'select:^Dateien markieren$' 'command:^Kommandozeile$' \
  'options:^Optionen$' 'about:^Info$'
