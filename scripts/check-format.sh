#!/usr/bin/env bash
# Checks that every committed C++ file is formatted with the committed
# .clang-format (clang-format 14).
#   scripts/check-format.sh          list the files that differ; exit 1 if any
#   scripts/check-format.sh --fix    format them in place
#   scripts/check-format.sh FILES    check only those files
# Untracked and generated files are not checked; neither is anything under build/.
set -euo pipefail
cd "$(dirname "$0")/.."

fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$fmt" ]; then
  echo "check-format: clang-format 14 not found (apt-get install clang-format-14)" >&2
  exit 2
fi

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' ':!:build/**')
fi

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 20 "$fmt" -i --style=file
  exit 0
fi

# One clang-format per file, spread over the cores; prints the names that differ.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 16 sh -c '
  for f; do
    [ -f "$f" ] || continue
    "$0" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
  done' "$fmt" | sort)

if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format (scripts/check-format.sh --fix):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
