#!/usr/bin/env bash
# Screenshots of the file operations' windows and the properties windows, each
# with its window manager frame, on a virtual display; then the shell's
# context menu of a file with the application's items above it and below it:
# scripts/shellwindow_screenshots.sh SHOW_SHELLWINDOW_BINARY OUTPUT_FOLDER
set -euo pipefail
dir=$(dirname "$0")
"$dir/window_screenshots.sh" "$1" "$2" \
  'progress:Kopieren' 'replace:Ersetzen von Dateien bestätigen' \
  'delete:Löschen mehrerer Dateien bestätigen' 'error:Fehler beim Kopieren der Datei oder des Ordners' \
  'properties-file:Eigenschaften von Bericht' 'properties-folder:Eigenschaften von Projekte' \
  'properties-drive:Eigenschaften von Lokaler' \
  'contextmenu:Kontextmenü:around' 'contextmenu-top:Kontextmenü:around'
