#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# Idempotent: asks apt only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev
  xvfb xdotool x11-apps x11-utils
  espeak-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
