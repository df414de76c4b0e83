#!/usr/bin/env bash
# The speed table of the game, measured with the same commands every time: the median of
# RUNS runs (default 5) of each measure, for one or two builds side by side (the runs of
# the two alternate, so that a change of the machine's load falls on both alike), with the
# machine's load before and after.
#
#   bench/speed_table.sh BIN_DIR [OTHER_BIN_DIR]
#
# BIN_DIR: a release build's bin folder (race, sampledata, velmo and the bench_ programs,
# built with -DZARN_BENCH=ON). RUNS and CPU (the core the race tool and bench_race_frame are
# pinned to, default 2) can be set in the environment; ROWS=race measures only the race tool
# and bench_race_frame (which then are all BIN_DIR needs besides sampledata). Measures:
#   race tool: Korvanta, 22 computers, 3 laps, pinned: race seconds per wall second (and per
#     processor second), wall and processor microseconds per race frame, race hash;
#   bench_race_frame 22 computers, Korvanta and Ovalia, pinned: race seconds per wall second
#     and microseconds per frame; the race tool's wall and processor time per frame against
#     the bench's Korvanta frame of the same run, in per cent; where the race tool takes
#     --time, also its race frames alone (loading, the first frame's ring files and the
#     program's start left out) in microseconds and against the bench's frame;
#   headless velmo race (bench_velmo_race), 1 and 7 board threads: frames per second and
#     processor milliseconds per frame;
#   board small triangles (bench_board_raster), 1 thread and the cores less one: triangles
#     per second, their ratio, processor nanoseconds per triangle.
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 BIN_DIR [OTHER_BIN_DIR]" >&2
  exit 2
}
RUNS=${RUNS:-5}
CPU=${CPU:-2}
ROWS=${ROWS:-all}
BINS=()
for d in "$@"; do BINS+=("$(cd "$d" && pwd)"); done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zarn-speed-table.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "-"; else printf "%.4g\n", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
# One counter (or time) of the first benchmark whose name begins so, in a JSON report.
json_field() { awk -v n="\"name\": \"$2" -v f="\"$3\": " 'index($0, n) {on = 1} on && index($0, f) {sub(/.*: /, ""); sub(/,$/, ""); print; exit}' "$1"; }

# One installation per build, with the race tool's circuit set to Korvanta.
for i in "${!BINS[@]}"; do
  "${BINS[$i]}/sampledata" "$WORK/install$i" >/dev/null
  printf 'Z9TMP_CIRCUIT=Korvanta.lev\n' >>"$WORK/install$i/config/Orvane/Orvan.ini"
done

echo "load before: $(uptime)"
for r in $(seq 1 "$RUNS"); do
  for i in "${!BINS[@]}"; do
    B=${BINS[$i]}
    O="$WORK/b$i"
    mkdir -p "$O"
    # The race tool, pinned to one core; its frames timed alone where it can.
    TIME_ARG=()
    if "$B/race" --help 2>/dev/null | grep -q -- '--time'; then TIME_ARG=(--time); fi
    /usr/bin/time -f "%e %U %S" -o "$O/time" taskset -c "$CPU" "$B/race" "$WORK/install$i" --computers 22 --laps 3 \
      "${TIME_ARG[@]}" >"$O/race" 2>"$O/race_err"
    touch "$O/race_frames_us" "$O/race_frames_vs_bench"
    FRAMES_US=$(sed -n 's/.*, \([0-9.]*\) us wall a frame.*/\1/p' "$O/race_err")
    [ -z "$FRAMES_US" ] || echo "$FRAMES_US" >>"$O/race_frames_us"
    read -r WALL USR SYS <"$O/time"
    RACE=$(sed -n 's/.*frames, race time \([0-9.]*\) s.*/\1/p' "$O/race")
    FRAMES=$(sed -n 's/.*laps, \([0-9]*\) frames.*/\1/p' "$O/race")
    awk -v r="$RACE" -v w="$WALL" 'BEGIN {print r / w}' >>"$O/race_x"
    awk -v r="$RACE" -v u="$USR" -v s="$SYS" 'BEGIN {print r / (u + s)}' >>"$O/race_cpu_x"
    awk -v f="$FRAMES" -v w="$WALL" 'BEGIN {print 1e6 * w / f}' >>"$O/race_us"
    awk -v f="$FRAMES" -v u="$USR" -v s="$SYS" 'BEGIN {print 1e6 * (u + s) / f}' >>"$O/race_cpu_us"
    sed -n 's/^hash //p' "$O/race" >>"$O/race_hash"
    # The race frame benchmark, pinned.
    taskset -c "$CPU" "$B/bench_race_frame" --benchmark_filter='BM_RaceFrame22Computers' \
      --benchmark_format=json >"$O/frame.json" 2>/dev/null
    for c in Korvanta Ovalia; do
      json_field "$O/frame.json" "BM_RaceFrame22Computers/$c" sim_s_per_wall_s >>"$O/frame_x_$c"
      json_field "$O/frame.json" "BM_RaceFrame22Computers/$c" real_time >>"$O/frame_us_$c"
    done
    # The race tool's frame against the bench's frame of the same circuit, this run.
    BENCH_US=$(tail -n 1 "$O/frame_us_Korvanta")
    awk -v t="$(tail -n 1 "$O/race_us")" -v b="$BENCH_US" 'BEGIN {print 100 * (t / b - 1)}' >>"$O/race_vs_bench"
    awk -v t="$(tail -n 1 "$O/race_cpu_us")" -v b="$BENCH_US" 'BEGIN {print 100 * (t / b - 1)}' >>"$O/race_cpu_vs_bench"
    [ -z "$FRAMES_US" ] || awk -v t="$FRAMES_US" -v b="$BENCH_US" 'BEGIN {print 100 * (t / b - 1)}' >>"$O/race_frames_vs_bench"
    [ "$ROWS" = race ] && continue
    # The headless game's race.
    "$B/bench_velmo_race" --benchmark_format=json >"$O/velmo.json" 2>/dev/null
    for t in 1 7; do
      json_field "$O/velmo.json" "BM_VelmoRaceFrames/$t/iterations:1/manual_time" fps >>"$O/velmo_fps_$t"
      json_field "$O/velmo.json" "BM_VelmoRaceFrames/$t/iterations:1/manual_time" cpu_ms_per_frame >>"$O/velmo_cpu_$t"
    done
    # The board's small triangles, 1 thread and all it may use.
    "$B/bench_board_raster" --benchmark_filter='BM_SmallTriangles/' --benchmark_format=json >"$O/small.json" 2>/dev/null
    json_field "$O/small.json" "BM_SmallTriangles/1/real_time" items_per_second >"$O/s1"
    json_field "$O/small.json" "BM_SmallTriangles/0/real_time" items_per_second >"$O/s0"
    awk -v a="$(cat "$O/s1")" -v b="$(cat "$O/s0")" 'BEGIN {print b / a}' >>"$O/small_ratio"
    json_field "$O/small.json" "BM_SmallTriangles/1/real_time" cpu_ns >>"$O/small_cpu_1"
    json_field "$O/small.json" "BM_SmallTriangles/0/real_time" cpu_ns >>"$O/small_cpu_n"
  done
done
echo "load after: $(uptime)"

row() {
  local sLabel=$1 sFile=$2
  local sLine="| $sLabel"
  for i in "${!BINS[@]}"; do sLine+=" | $(median <"$WORK/b$i/$sFile")"; done
  echo "$sLine |"
}
sHead="| measure (median of $RUNS)"
sRule="|---"
for i in "${!BINS[@]}"; do
  sHead+=" | ${BINS[$i]}"
  sRule+="|---"
done
echo
echo "$sHead |"
echo "$sRule|"
row "race tool Korvanta 22 computers 3 laps, pinned: race s per wall s" race_x
row "race tool: race s per processor s" race_cpu_x
row "race tool: wall us per frame" race_us
row "race tool: processor us per frame" race_cpu_us
for c in Korvanta Ovalia; do
  row "bench_race_frame 22 computers $c: race s per wall s" "frame_x_$c"
  row "bench_race_frame 22 computers $c: us per frame" "frame_us_$c"
done
row "race tool wall us per frame against bench_race_frame Korvanta's, per cent" race_vs_bench
row "race tool processor us per frame against bench_race_frame Korvanta's, per cent" race_cpu_vs_bench
row "race tool's race frames alone (--time): wall us per frame" race_frames_us
row "race tool's race frames alone against bench_race_frame Korvanta's, per cent" race_frames_vs_bench
if [ "$ROWS" != race ]; then
  row "headless velmo race, 1 board thread: fps" velmo_fps_1
  row "headless velmo race, 7 board threads: fps" velmo_fps_7
  row "headless velmo race, 1 board thread: processor ms per frame" velmo_cpu_1
  row "headless velmo race, 7 board threads: processor ms per frame" velmo_cpu_7
  row "board small triangles, cores less one against 1 thread" small_ratio
  row "board small triangles, 1 thread: processor ns per triangle" small_cpu_1
  row "board small triangles, cores less one: processor ns per triangle" small_cpu_n
fi
for i in "${!BINS[@]}"; do echo "race hashes of ${BINS[$i]}: $(sort -u "$WORK/b$i/race_hash" | tr '\n' ' ')"; done
