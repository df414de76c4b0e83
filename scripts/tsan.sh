#!/usr/bin/env bash
# Builds a ThreadSanitizer configuration (build/tsan) and runs under it the threaded tests
# (3D board, audio output, video, sound engine and both sound drivers, race flow,
# end-to-end, network with the two-copy lobby meetings, menus, replays) and a headless race
# with 7 drawing threads. Prints, per program, its result
# and the sanitizer's reports; ends with status 1 when a report names the project's code.
# Tests the sanitizer cannot run are left out by name, each with its reason (C_a_SKIPS).
#   scripts/tsan.sh            build and run everything
#   ZARN_JOBS=n                programs built and run side by side (default 2)
#   ZARN_TSAN_RACE_SECONDS=s   race time before the player's car goes to the computer (60)
#   ZARN_TSAN_RACE_WALL=s      the race is cut after this many seconds of wall time (900;
#                              exit 124), its reports so far stand
#   ZARN_TSAN_PROGRAMS="a b"   only these test programs; ZARN_TSAN_RACE=0 leaves the race out
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
JOBS=${ZARN_JOBS:-2}
BUILD=build/tsan
# -Wno-tsan: GCC warns that the sanitizer does not model atomic_thread_fence. The board's
# queue fences only order a sleep against a wake; its data passes through atomic
# accesses, which the sanitizer does see.
FLAGS="-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan"

# Test names (gtest patterns) the sanitizer cannot run, and why.
C_a_SKIPS=(
  # The sanitizer starts a thread of its own in every program: a count of the process's
  # threads is off by one.
  "*ThreadCount*:the sanitizer's own background thread changes the count"
  "*LeavesNoThread*:the sanitizer's own background thread changes the count"
  # Under the sanitizer a program runs 5 to 15 times slower: checks of how fast something
  # keeps up with a real-time clock cannot hold.
  "*KeepsUp*:real-time pace checks cannot hold at the sanitizer's speed"
  # The sanitizer's frames are larger: a thread started with the game thread's small stack
  # overflows it in the test's own probe of the stack.
  "Thread.RunsWithTheGameThreadStackSize:the probe overflows the game thread's stack with the sanitizer's larger frames"
)

echo "== ThreadSanitizer build ($BUILD)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=OFF -DZARN_WERROR=ON -DZARN_TESTS=ON \
  -DZARN_BENCH=OFF "-DCMAKE_C_FLAGS=$FLAGS" "-DCMAKE_CXX_FLAGS=$FLAGS" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null || exit 1
PROGRAMS=(test_platform_board test_platform_audio test_platform_video test_platform_core test_platform_window
          test_snd test_snd_win95_winmm test_snd_win95_Cardx64 test_snd_win95_loader test_overlay test_race_flow
          test_e2e
          test_net_cars test_net_links test_net_lobby test_net_multilink test_net_multimenu test_net_netlib
          test_net_probe test_net_serial test_net_twocopies
          test_menus test_menus_actions test_menus_devices test_menus_engine test_menus_game test_menus_input
          test_menus_objects test_menus_ops test_menus_samples test_menus_scripts
          test_replay_game test_replay_ghost test_replay_ghostrace test_replay_heap test_replay_recorder
          test_replay_records test_replay_saved test_replay_window)
# shellcheck disable=SC2206
if [ -n "${ZARN_TSAN_PROGRAMS:-}" ]; then PROGRAMS=(${ZARN_TSAN_PROGRAMS}); fi
cmake --build "$BUILD" -j "$JOBS" --target "${PROGRAMS[@]}" race drive sampledata velmo mmsnd cardsnd boardview \
  | tail -1 || exit 1

FILTER="-"
echo "== Left out"
for s in "${C_a_SKIPS[@]}"; do
  echo "  ${s%%:*}: ${s#*:}"
  FILTER+="${s%%:*}:"
done

LOGS=$(mktemp -d "${TMPDIR:-/tmp}/zarn-tsan.XXXXXX")
echo "== Runs (logs in $LOGS)"
fn_vRun() { # name, then the command
  local szName=$1
  shift
  local szTmp
  szTmp=$(mktemp -d "$LOGS/tmp_$szName.XXXXXX")
  (
    export TMPDIR=$szTmp TEST_TMPDIR=$szTmp/ ZARN_BACKEND=headless
    export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=4 log_path=$LOGS/report_$szName"
    cd "$BUILD" && "$@"
  ) >"$LOGS/$szName.out" 2>&1
  echo "$?" >"$LOGS/$szName.status"
}
a_iPids=()
# Of the overlay program, its threaded part: the video player. Of the two-copy program, the
# lobby meetings and the copies side by side: its races run two games at the pace of a real
# race for minutes each, which the sanitizer's speed cannot keep (the lobby meets the same
# threads and network paths).
fn_szOnly() {
  case "$1" in
  test_overlay) echo "Video*" ;;
  test_net_twocopies) echo "LobbyMeet.*:TwoCopies.*:RaceTrace.*" ;;
  *) echo "*" ;;
  esac
}
for p in "${PROGRAMS[@]}"; do
  fn_vRun "$p" "tests/$p" "--gtest_filter=$(fn_szOnly "$p")$FILTER" &
  a_iPids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
done
# A headless race of the sample installation, drawn by 7 threads, with its sound: the
# player's car (handed to the computer after the given race time) and 5 others, one lap.
RACE_DIR=$(mktemp -d "$LOGS/race.XXXXXX")
fn_vRace() {
  "$PWD/$BUILD/bin/sampledata" "$RACE_DIR/install" >/dev/null &&
    ZARN_BOARD_THREADS=7 ZARN_AUDIO=null fn_vRun race timeout "${ZARN_TSAN_RACE_WALL:-900}" \
      "$PWD/$BUILD/bin/race" "$RACE_DIR/install" --human --laps 1 --computers 5 \
      --max-seconds "${ZARN_TSAN_RACE_SECONDS:-60}" --frames
}
if [ "${ZARN_TSAN_RACE:-1}" != 0 ]; then fn_vRace & fi
wait

echo "== Results"
iProject=0
a_szRan=("${PROGRAMS[@]}")
if [ "${ZARN_TSAN_RACE:-1}" != 0 ]; then a_szRan+=(race); fi
for n in "${a_szRan[@]}"; do
  iStatus=$(cat "$LOGS/$n.status" 2>/dev/null || echo "?")
  iReports=$(cat "$LOGS"/report_"$n".* 2>/dev/null | grep -c "WARNING: ThreadSanitizer" || true)
  # A report names the project's code when one of its stack frames lies in the tree (the
  # build names sources relative to its folder, ../../<folder>/).
  iOwn=0
  for f in "$LOGS"/report_"$n".*; do
    [ -e "$f" ] || continue
    iOwn=$((iOwn + $(awk '/WARNING: ThreadSanitizer/ {own=0}
      /^ +#[0-9]+ .*[.][.]\/[.][.]\/(core|sim|race|render|overlay|snd|menus|net|replay|platform|tools|tests)\// {own=1}
      /^SUMMARY: ThreadSanitizer/ {n += own} END {print n + 0}' "$f")))
  done
  iProject=$((iProject + iOwn))
  printf '  %-26s exit %-3s reports %-4s in the project'"'"'s code %s\n' "$n" "$iStatus" "$iReports" "$iOwn"
  if [ "$iStatus" != 0 ]; then grep -E "^\[  FAILED  \]|Failure$" "$LOGS/$n.out" | sort -u | head -20 | sed 's/^/    /'; fi
done
echo "== Reports (one line each)"
cat "$LOGS"/report_* 2>/dev/null | grep "^SUMMARY: ThreadSanitizer" | sort | uniq -c | sort -rn | head -40
if [ "$iProject" -ne 0 ]; then
  echo "ThreadSanitizer: $iProject report(s) in the project's code; see $LOGS"
  exit 1
fi
echo "ThreadSanitizer: no report in the project's code"
