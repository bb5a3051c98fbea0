#!/usr/bin/env bash
# Lists the C++ files that differ from the repository's .clang-format and fails
# when there are any; with --fix it formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
differing=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    differing+=("$file")
  fi
done
if [ ${#differing[@]} -gt 0 ]; then
  echo "These files differ from .clang-format (scripts/check_format.sh --fix formats them):"
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
