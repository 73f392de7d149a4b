#!/usr/bin/env bash
# Fuzzes every target of a fuzz build (cmake -DKORV_FUZZ=ON) for a while, several at once, starting
# from its seed corpus and with its time limit per input (<build>/fuzz/<target>.fuzz). New inputs go
# to <build>/fuzz-corpus/<target>, a failing input (a crash, a broken check, a timeout) to
# <build>/fuzz-findings/; the log of a failing target is printed. Each target runs with a temporary
# folder of its own, removed at the end even when the target was killed.
# Usage: scripts/fuzz.sh <build dir> [seconds, default 30] [targets at once, default: the cores]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: scripts/fuzz.sh <build dir> [seconds] [targets at once]}" && pwd) || exit 1
seconds=${2:-30}
parallel=${3:-$(nproc)}
targets=("$build"/bin/fuzz_*)
[ -x "${targets[0]}" ] || { echo "no fuzz targets in $build/bin"; exit 1; }
mkdir -p "$build/fuzz-findings" "$build/fuzz-logs"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korv-fuzz-XXXXXX") || exit 1
# Interrupted, the script stops its targets first.
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$scratch"' EXIT

running=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus= timeout=
  source "$build/fuzz/$name.fuzz"
  mkdir -p "$build/fuzz-corpus/$name" "$scratch/$name"
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
  TMPDIR="$scratch/$name" "$t" -max_total_time="$seconds" -max_len=4096 -timeout="$timeout" -malloc_limit_mb=512 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$name-" \
    "$build/fuzz-corpus/$name" "$corpus" >"$build/fuzz-logs/$name.log" 2>&1 &
  running=$((running + 1))
done
wait

failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  log="$build/fuzz-logs/$name.log"
  if grep -q "^Done [0-9]* runs" "$log"; then
    echo "$name: $(grep -o '^Done [0-9]* runs in [0-9]* second(s)' "$log")"
  else
    echo "$name: FAILED (log: $log)"
    tail -n 60 "$log"
    failed=1
  fi
done
exit $failed
