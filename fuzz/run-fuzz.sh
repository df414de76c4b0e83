#!/usr/bin/env bash
# Fuzzes every target (or the targets named) for the given number of minutes each and
# prints, per target, the minutes run, executions, executions per second, coverage
# (edges and features) and findings.
#   fuzz/run-fuzz.sh MINUTES [target...]
# Builds the fuzzing configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz. Targets run at niceness ZARN_FUZZ_NICE (19, the
# lowest priority), ZARN_FUZZ_PARALLEL (2) at once. Corpora grow in build/fuzz-runs/corpus/<target>; an
# input that fails (sanitizer report, crash, over 2 s, over 2 GB) goes to
# build/fuzz-runs/findings/<target>/ (a timeout that reads in time when run again alone goes
# to build/fuzz-runs/starved/<target>/): copy a finding into fuzz/regressions/<target>/ once mended,
# and the replay tests keep it.
set -euo pipefail
cd "$(dirname "$0")/.."
MINUTES=${1:?usage: fuzz/run-fuzz.sh MINUTES [target...]}
shift
scripts/install-deps.sh fuzz
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
BUILD=${ZARN_FUZZ_BUILD:-build/fuzz}
OUT=${ZARN_FUZZ_OUT:-build/fuzz-runs}
# Absolute: a target reads its files from an installation folder it changes into, and the
# fuzzer writes its corpus and findings relative to the folder it is in.
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
REGRESSIONS=$PWD/fuzz/regressions
DICTS=$PWD/fuzz/dicts
PARALLEL=${ZARN_FUZZ_PARALLEL:-2}
NICE=${ZARN_FUZZ_NICE:-19}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARN_FUZZ=ON -DZARN_TESTS=OFF -DZARN_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target fuzz_all -j "${ZARN_JOBS:-2}" | tail -1
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  mapfile -t TARGETS < <(sed -n 's/.*{"\([a-z0-9]*\)", ".*fn_vRun.*/\1/p' fuzz/fuzz_targets.cpp)
fi
mkdir -p "$OUT/logs"
# Every input is written to a file: a memory file system when there is one.
TMP_BASE=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then TMP_BASE=/dev/shm; fi
TMP_ROOT=$(mktemp -d "$TMP_BASE/zarn-fuzz.XXXXXX")
trap 'rm -rf "$TMP_ROOT"' EXIT
export ZARN_BACKEND=headless
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
TMPDIR=$TMP_ROOT "$BUILD/fuzz/fuzz_seeds" "$OUT/seeds" >/dev/null

# One target: runs until its minutes are used up, starting again after each finding.
fuzz_one() {
  local t=$1 end=$(($(date +%s) + MINUTES * 60)) runs=0
  mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t" "$REGRESSIONS/$t" "$TMP_ROOT/$t"
  : >"$OUT/logs/$t.log"
  # A target's libFuzzer dictionary, when it has one: fuzz/dicts/<target>.dict.
  local dict=()
  [ -f "$DICTS/$t.dict" ] && dict=("-dict=$DICTS/$t.dict")
  while [ "$(date +%s)" -lt "$end" ] && [ $runs -lt 50 ]; do
    runs=$((runs + 1))
    TMPDIR=$TMP_ROOT/$t nice -n "$NICE" "$BUILD/fuzz/fuzz_$t" "${dict[@]}" -max_total_time=$((end - $(date +%s))) -timeout=2 \
      -rss_limit_mb=2048 -malloc_limit_mb=2048 -detect_leaks=0 -print_final_stats=1 \
      -artifact_prefix="$OUT/findings/$t/" "$OUT/corpus/$t" "$OUT/seeds/$t" "$REGRESSIONS/$t" \
      >>"$OUT/logs/$t.log" 2>&1 || true
  done
}
export -f fuzz_one
export MINUTES BUILD OUT TMP_ROOT NICE REGRESSIONS DICTS
START=$(date +%s)
printf '%s\n' "${TARGETS[@]}" | xargs -P "$PARALLEL" -I{} bash -c 'fuzz_one {}'

# A timeout on a loaded machine may only be a starved process: each is run again alone, at
# normal priority; one that then reads within the limit is set apart as starved.
for a in "$OUT"/findings/*/timeout-*; do
  [ -f "$a" ] || continue
  t=$(basename "$(dirname "$a")")
  ms=$(TMPDIR=$TMP_ROOT "$BUILD/fuzz/fuzz_$t" -runs=1 -detect_leaks=0 "$a" 2>&1 | sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' | tail -1)
  if [ -n "$ms" ] && [ "$ms" -lt 2000 ]; then
    mkdir -p "$OUT/starved/$t"
    mv "$a" "$OUT/starved/$t/"
  fi
done

# reports: the crashes, sanitizer reports and memory findings the target's log records (a
# finding whose input was lost still shows there).
printf '%-14s %8s %12s %9s %7s %8s %9s %8s %8s\n' target minutes executions exec/s edges features findings starved reports
for t in "${TARGETS[@]}"; do
  log=$OUT/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{s+=$1} END {print s+0}')
  secs=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | sed -n 's/.* secs: \([0-9]*\).*/\1/p' | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}')
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | awk '{print $2}')
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  findings=$(find "$OUT/findings/$t" -type f | wc -l)
  starved=$( (find "$OUT/starved/$t" -type f 2>/dev/null || true) | wc -l)
  reports=$( (grep -oE 'Test unit written to .*/(crash|oom|leak)-[0-9a-f]+' "$log" || true) | sort -u | wc -l)
  printf '%-14s %8s %12s %9s %7s %8s %9s %8s %8s\n' "$t" "$MINUTES" "${execs:-0}" "${rate:-0}" "${cov:-0}" "${ft:-0}" "$findings" "$starved" "$reports"
done
echo "fuzzed for $(( ($(date +%s) - START) / 60 )) minutes in all; findings in $OUT/findings"
