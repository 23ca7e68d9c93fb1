#!/usr/bin/env bash
# Runs every fuzz_* executable in a build folder for the given seconds, each on
# a scratch copy of its committed seed corpus. Fails on any finding.
set -euo pipefail
build="$1"
seconds="${2:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
for exe in $(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort); do
  name="$(basename "$exe")"; name="${name#fuzz_}"
  work="$build/fuzz-work/$name"
  rm -rf "$work"; mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
  echo "== fuzz $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log.txt" 2>&1; then
    echo "fuzz $name FAILED; see $work/log.txt"; tail -n 40 "$work/log.txt"; status=1
  fi
  grep -E '^#[0-9]+.*(DONE|pulse)' "$work/log.txt" | tail -n 1 || true
done
exit $status
