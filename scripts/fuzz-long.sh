#!/usr/bin/env bash
# Long fuzzing run of one target, outside CI:
#   scripts/fuzz-long.sh BUILD NAME RUNS [JOBS [CPUS]]
# runs fuzz_NAME from BUILD (a -DBORRELS_FUZZ=ON build) for RUNS executions in
# total, split over JOBS processes (default 1), pinned to the CPU list CPUS
# ("2-4") when given. It starts from a scratch copy of fuzz/corpus/NAME, and on
# a clean run minimises the grown corpus into BUILD/fuzz-long/NAME/merged; with
# UPDATE_CORPUS=1 that minimised set replaces the files libFuzzer wrote in
# fuzz/corpus/NAME (the hand-made seeds and those named
# regress* are kept whatever their coverage); MAX_TIME=S ends each job after S
# seconds even if its share of RUNS is not done, MAX_LEN sets -max_len
# (default 65536). Prints the
# executions per job and in total; fails on any finding.
set -euo pipefail
build="$(cd "$1" && pwd)"
name="$2"
runs="$3"
jobs="${4:-1}"
cpus="${5:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$(find "$build/fuzz" -type f -name "fuzz_$name" -perm -u+x | head -n 1)"
[ -n "$exe" ] || { echo "no fuzz_$name in $build/fuzz" >&2; exit 2; }
work="$build/fuzz-long/$name"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/merged"
[ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
opts=(-max_len="${MAX_LEN:-65536}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
      -artifact_prefix="$work/artifacts/")
[ -n "${MAX_TIME:-}" ] && opts+=(-max_total_time="$MAX_TIME")

cd "$work"
echo "== fuzz $name: $runs runs over $jobs jobs${cpus:+ on CPUs $cpus}"
start=$(date +%s)
per_job=$(( (runs + jobs - 1) / jobs ))
status=0
if [ "$jobs" -gt 1 ]; then
  "${pin[@]}" "$exe" "${opts[@]}" -runs="$per_job" -jobs="$jobs" -workers="$jobs" \
    "$work/corpus" >"$work/main.log" 2>&1 || status=$?
else
  "${pin[@]}" "$exe" "${opts[@]}" -runs="$per_job" "$work/corpus" >"$work/fuzz-0.log" 2>&1 ||
    status=$?
fi
seconds=$(( $(date +%s) - start ))
total=0
for log in "$work"/fuzz-*.log; do
  n=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1)
  echo "  $(basename "$log"): ${n:-?} executions"
  total=$(( total + ${n:-0} ))
done
findings=$(find "$work/artifacts" -type f | wc -l)
echo "  total $total executions in ${seconds}s, $findings findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  echo "fuzz $name FAILED (exit $status); see $work"
  exit 1
fi
"${pin[@]}" "$exe" -merge=1 -max_len="${MAX_LEN:-65536}" -rss_limit_mb=2048 -timeout=10 \
  "$work/merged" "$work/corpus" >"$work/merge.log" 2>&1
echo "  minimised corpus: $(find "$work/merged" -type f | wc -l) files" \
     "($(du -sk "$work/merged" | cut -f1) KiB)"
if [ "${UPDATE_CORPUS:-0}" = 1 ]; then
  mkdir -p "$root/fuzz/corpus/$name"
  # Only what libFuzzer wrote (named by its SHA-1) goes: the hand-made seeds
  # and the regress* inputs stay.
  find "$root/fuzz/corpus/$name" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  cp "$work/merged/." -r "$root/fuzz/corpus/$name/"
  echo "  fuzz/corpus/$name replaced"
fi
