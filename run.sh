#!/usr/bin/env bash
# Sets up and runs the game: installs what is missing, builds the release
# configuration, writes the sample installation when it is missing or older than the
# sample-data builder, and starts velmo in it (in a window when a display is present,
# headless otherwise). Extra arguments go to velmo.
set -euo pipefail

# Writes FILE from a command's output through a temporary file beside it, renamed into place:
# on failure (a full disk, a folder that cannot be written) one line names FILE and the
# system's reason, FILE stays as it was and run.sh stops.
write_via_temp() {
  local file=$1 err
  shift
  local tmp="$file.run-sh-$$"
  if ! err=$({ "$@" >"$tmp"; } 2>&1) || ! err=$(mv -f "$tmp" "$file" 2>&1); then
    rm -f "$tmp"
    err=${err##*: }
    echo "run.sh: cannot write $file: ${err:-the write failed}" >&2
    exit 1
  fi
}

# Paths the user gave are relative to where they called us from.
abs() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
for v in ZARN_DATA_DIR ZARN_CONFIG_DIR ZARN_INPUT_SCRIPT ZARN_JOY_SCRIPT ZARN_FRAME_DIR ZARN_CD_DIR ZARN_GAME_LOG \
  ZARN_RUN_BUILD; do
  if [ -n "${!v:-}" ]; then export "$v=$(abs "${!v}")"; fi
done
args=()
for a in "$@"; do
  case "$a" in -input:?*) args+=("-input:$(abs "${a#-input:}")") ;; *) args+=("$a") ;; esac
done

cd "$(dirname "$0")"
scripts/install-deps.sh run
BUILD=${ZARN_RUN_BUILD:-$PWD/build/release}
# The release build, optimised with the counts of a training race (scripts/build-release.sh).
scripts/build-release.sh "$BUILD" -DZARN_BENCH=ON || { echo "run.sh: the build failed" >&2; exit 1; }
[ -x "$BUILD/bin/velmo" ] || { echo "run.sh: the build did not give $BUILD/bin/velmo" >&2; exit 1; }

DATA=${ZARN_DATA_DIR:-$BUILD/sample}
export ZARN_CONFIG_DIR=${ZARN_CONFIG_DIR:-$DATA/config}

# The locks velmo holds while it runs, one per configuration folder (see
# platform/plat_thread.cpp and core/shell.cpp): any copy running keeps the installation as it is.
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ -O "$XDG_RUNTIME_DIR" ]; then
  LOCKS=$XDG_RUNTIME_DIR/zarn-Z9EXE-
else
  LOCKS=/tmp/zarn-$(id -u)-Z9EXE-
fi
running() {
  command -v flock >/dev/null 2>&1 || return 1
  for lock in "$LOCKS"*.lock; do
    [ -e "$lock" ] && ! flock -n "$lock" true 2>/dev/null && return 0
  done
  return 1
}

STAMP=$DATA/.sampledata-complete
if [ ! -e "$STAMP" ] || [ "$BUILD/bin/sampledata" -nt "$STAMP" ]; then
  if running; then
    echo "run.sh: the game is running; the sample installation in $DATA is left as it is" >&2
  else
    echo "run.sh: writing the sample installation into $DATA" >&2
    "$BUILD/bin/sampledata" "$DATA"
  fi
fi

# velmo loads the sound drivers and their option panels from the installation's copy
# (Qvx/dll): a library rebuilt since the copy was made is copied again, so the game runs the
# build's own.
for src in "$BUILD"/bin/*bvd.dll "$BUILD"/bin/SNDPNL*.dll; do
  [ -e "$src" ] && [ -d "$DATA/Qvx/dll" ] || continue
  dst=$DATA/Qvx/dll/$(basename "$src")
  if [ ! -e "$dst" ] || [ "$src" -nt "$dst" ]; then
    if running; then
      echo "run.sh: the game is running; the sound library $dst is left as it is" >&2
    else
      echo "run.sh: renewing the sound library $dst from the build" >&2
      write_via_temp "$dst" cat "$src"
    fi
  fi
done

# The race runs on the Grand Prix circuit unless the ini names a circuit (without the key
# the game takes the oval, as the tests do).
INI=$ZARN_CONFIG_DIR/Orvane/Orvan.ini
if [ -f "$INI" ] && ! grep -qi '^Z9TMP_CIRCUIT=' "$INI"; then
  write_via_temp "$INI" sed '/^\[Z9\]/a Z9TMP_CIRCUIT=Korvanta.lev' "$INI"
fi

if [ -z "${ZARN_BACKEND:-}" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then export ZARN_BACKEND=sdl; else export ZARN_BACKEND=headless; fi
fi
echo "run.sh: starting velmo ($ZARN_BACKEND) in $DATA, configuration in $ZARN_CONFIG_DIR" >&2
# The game reads "Langue.CFG" from its current directory.
cd "$DATA"
exec "$BUILD/bin/velmo" ${args[@]+"${args[@]}"}
