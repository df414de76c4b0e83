#!/usr/bin/env bash
# Sets up and runs the game: installs what is missing, builds the release
# configuration, writes the sample installation, starts velmo (in a window
# when a display is present, headless otherwise). Extra arguments go to velmo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
BUILD=${ZARN_RUN_BUILD:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_TESTS=OFF -DZARN_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
DATA=${ZARN_DATA_DIR:-$PWD/$BUILD/sample}
VELMO=$PWD/$BUILD/bin/velmo
case "$BUILD" in /*) VELMO=$BUILD/bin/velmo ;; esac
if [ -x "$BUILD/bin/sampledata" ]; then
  "$BUILD/bin/sampledata" "$DATA"
  DATA=$(cd "$DATA" && pwd)
  export ZARN_CONFIG_DIR=${ZARN_CONFIG_DIR:-$DATA/config}
  # The game reads "Langue.CFG" from its current directory.
  cd "$DATA"
fi
if [ -z "${ZARN_BACKEND:-}" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then export ZARN_BACKEND=sdl; else export ZARN_BACKEND=headless; fi
fi
exec "$VELMO" "$@"
