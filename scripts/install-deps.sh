#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# Idempotent: asks apt only when something is missing. "install-deps.sh fuzz" adds the
# fuzzing configuration's packages. "install-deps.sh run" asks only for
# what ./run.sh needs. Without dpkg/apt (another distribution), it checks the programs and
# libraries themselves and carries on when they are there; otherwise it names what is needed.
set -euo pipefail

RUN_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev zlib1g-dev libbenchmark-dev espeak-ng
              libavformat-dev libavcodec-dev libswscale-dev libswresample-dev)
TEST_PACKAGES=(clang lld ccache libgtest-dev libgmock-dev xvfb xdotool x11-apps x11-utils ffmpeg)
# The fuzzing configuration (fuzz/run-fuzz.sh): clang's libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
PACKAGES=("${RUN_PACKAGES[@]}")
[ "${1:-}" = run ] || PACKAGES+=("${TEST_PACKAGES[@]}")
if [ "${1:-}" = fuzz ]; then PACKAGES+=("${FUZZ_PACKAGES[@]}"); fi

# Without dpkg: the programs and libraries the build needs, found directly.
if ! command -v dpkg-query >/dev/null 2>&1; then
  lacking=()
  for c in cmake ninja g++ pkg-config; do command -v "$c" >/dev/null 2>&1 || lacking+=("$c"); done
  if command -v pkg-config >/dev/null 2>&1; then
    for l in sdl2 zlib libavformat libavcodec libswscale libswresample; do pkg-config --exists "$l" || lacking+=("$l (pkg-config)"); done
  fi
  if [ ${#lacking[@]} -ne 0 ]; then
    echo "install-deps: missing ${lacking[*]}; install the equivalents of these Debian packages: ${PACKAGES[*]}" >&2
    exit 1
  fi
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! command -v apt-get >/dev/null 2>&1 || { [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; }; then
  echo "install-deps: these packages are needed and cannot be installed from here: ${missing[*]}" >&2
  echo "install-deps: install them (apt-get install ${missing[*]}) and run this again" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; }; then
  echo "install-deps: installing failed; these packages are needed: ${missing[*]}" >&2
  exit 1
fi
