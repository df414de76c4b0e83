#!/usr/bin/env bash
# Builds the release configuration into BUILD (default build/release), optimised with the
# counts of a training run:
#   1. while BUILD/profile holds no finished training, the race tool and the sample-data
#      builder are built to count where the code goes, a sample installation is written into
#      a temporary folder and raced on (a lap of each circuit, without drawing: the drawing
#      counted is far too slow to train on), and the counts stay in BUILD/profile;
#   2. everything is built using the counts.
# Later builds reuse the counts (functions changed since keep the plain optimisation);
# remove BUILD/profile to train again. ZARN_PROFILE=0 builds a plain -O3 release.
# Extra arguments go to cmake's configure step (for example -DZARN_BENCH=ON).
#
#   scripts/build-release.sh [BUILD] [CMAKE_ARGS...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/release}
[ $# -eq 0 ] || shift
case "$BUILD" in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
JOBS=${ZARN_JOBS:-$(nproc)}
configure() { cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_TESTS=OFF "$@" >/dev/null; }
build() {
  set +e
  cmake --build "$BUILD" -j "$JOBS" "$@" | grep -v '^ninja: no work to do'
  local rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || { echo "build-release.sh: the build failed" >&2; exit "$rc"; }
}

if [ "${ZARN_PROFILE:-1}" = 0 ] || ! "${CXX:-c++}" --version 2>/dev/null | grep -qi 'gcc\|g++\|free software'; then
  configure -DZARN_PROFILE= "$@"
  build
  exit 0
fi

PROFILE=$BUILD/profile
if [ ! -e "$PROFILE/trained" ]; then
  echo "build-release.sh: building the race tool to count a training race ($PROFILE)" >&2
  rm -rf "$PROFILE"
  configure -DZARN_PROFILE=generate -DZARN_PROFILE_DIR="$PROFILE" "$@"
  build --target race sampledata
  TRAIN=$(mktemp -d "${TMPDIR:-/tmp}/zarn-training.XXXXXX")
  trap 'rm -rf "$TRAIN"' EXIT
  # The installation writer draws the menus' pictures with the board: those counts are not
  # the game's and would mislead the board's optimisation, so they go into the training folder.
  GCOV_PREFIX="$TRAIN/uncounted" "$BUILD/bin/sampledata" "$TRAIN/oval" >/dev/null
  cp -r "$TRAIN/oval" "$TRAIN/grandprix"
  printf 'Z9TMP_CIRCUIT=Korvanta.lev\n' >>"$TRAIN/grandprix/config/Orvane/Orvan.ini"
  "$BUILD/bin/race" "$TRAIN/grandprix" --computers 22 --laps 1 >/dev/null
  "$BUILD/bin/race" "$TRAIN/oval" --computers 21 --human --laps 1 >/dev/null
  touch "$PROFILE/trained"
  rm -rf "$TRAIN"
  trap - EXIT
fi
configure -DZARN_PROFILE=use -DZARN_PROFILE_DIR="$PROFILE" "$@"
build
