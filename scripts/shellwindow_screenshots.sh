#!/usr/bin/env bash
# Screenshots of the file operations' windows, each with its window manager
# frame, on a virtual display: scripts/shellwindow_screenshots.sh SHOW_SHELLWINDOW_BINARY OUTPUT_FOLDER
set -euo pipefail
exec "$(dirname "$0")/window_screenshots.sh" "$1" "$2" \
  'progress:Kopieren' 'replace:Ersetzen von Dateien bestätigen' \
  'delete:Löschen mehrerer Dateien bestätigen' 'error:Fehler beim Kopieren der Datei oder des Ordners'
