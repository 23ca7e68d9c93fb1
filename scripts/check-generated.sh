#!/usr/bin/env bash
# Regenerates the committed generated files into a scratch copy of Resources/
# and compares: every generator must give the committed files byte for byte
# (and make no file that is not committed).
#   scripts/check-generated.sh            every generator (scripts/generate.sh --list)
#   scripts/check-generated.sh NAME...    only these
# The working tree is never written to. Exit 1 lists the files that differ.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <(scripts/generate.sh --list)
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/borrels-generated.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The committed files as they are in the work tree: the reference, and the
# copy the generators write into.
git ls-files -z Resources | xargs -0 cp --parents -t "$scratch" 2>/dev/null || true
mv "$scratch/Resources" "$scratch/committed"
cp -a "$scratch/committed" "$scratch/Resources"

status=0
for name in "${names[@]}"; do
  start=$(date +%s)
  if ! scripts/generate.sh "$name" "$scratch/Resources" >"$scratch/$name.log" 2>&1; then
    echo "check-generated: $name failed:"
    tail -20 "$scratch/$name.log"
    status=1
    continue
  fi
  echo "check-generated: $name ran in $(($(date +%s) - start)) s"
done

if ! diff -rq "$scratch/committed" "$scratch/Resources" >"$scratch/diff.txt"; then
  echo "check-generated: the generators' output differs from the committed files:"
  sed -e "s|$scratch/committed|Resources|g" -e "s|$scratch/Resources|regenerated|g" "$scratch/diff.txt"
  status=1
fi
[ $status -eq 0 ] && echo "check-generated: ${names[*]}: output matches the committed files"
exit $status
