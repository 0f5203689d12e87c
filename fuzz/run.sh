#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR TARGET|all SECONDS
# Runs fuzz targets built in BUILD_DIR/fuzz, each for SECONDS, starting from its
# seed corpus (fuzz/corpus/TARGET, never written) and the corpus earlier runs
# grew (out/fuzz/corpus/TARGET), with its dictionary when it has one. A crash,
# leak, timeout or sanitizer report fails the run; the input that caused it is
# kept as out/fuzz/TARGET-crash-… (or -leak-, -timeout-) for the regression case.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=$1 TARGET=$2 SECONDS_EACH=$3

if [ "$TARGET" = all ]; then
  targets=$(find "$BUILD/fuzz" -maxdepth 1 -type f -executable -printf '%f\n' | sort)
else
  targets=$TARGET
fi
[ -n "$targets" ] || { echo "fuzz: no fuzz targets in $BUILD/fuzz" >&2; exit 1; }

# Leaks are reported; an input running longer than 10 s counts as a hang.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in $targets; do
  exe="$BUILD/fuzz/$t"
  [ -x "$exe" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  work="$ROOT/out/fuzz/corpus/$t"
  mkdir -p "$work"
  args=(-max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$ROOT/out/fuzz/$t-")
  [ -f "$ROOT/fuzz/dict/$t.dict" ] && args+=(-dict="$ROOT/fuzz/dict/$t.dict")
  log="$ROOT/out/fuzz/$t.log"
  "$exe" "${args[@]}" "$work" "$ROOT/fuzz/corpus/$t" > "$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ $rc -ne 0 ]; then
    failed+=("$t")
    echo "fuzz: $t FAILED after ${runs:-?} runs (log: out/fuzz/$t.log)"
    grep -E -m1 -A12 'ERROR:|runtime error|SUMMARY' "$log" | head -30
  else
    echo "fuzz: $t ok, ${runs:-?} runs in ${SECONDS_EACH} s, corpus $(find "$work" -type f | wc -l) inputs"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
