#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, checks the code style,
# builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer,
# warnings as errors), checks that the release configuration and a clang build
# also compile without a warning, then runs CTest.
# ZARN_QUICK=1 skips the release and clang builds (for quick local runs).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/check-format.sh
# Compiler caches are shared between clones of the tree.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
JOBS=${ZARN_JOBS:-$(nproc)}
BUILD=${ZARN_TEST_BUILD:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON -DZARN_WERROR=ON -DZARN_TESTS=ON -DZARN_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"
if [ "${ZARN_QUICK:-0}" != 1 ]; then
  echo "Release configuration, warnings as errors:"
  cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_WERROR=ON -DZARN_TESTS=OFF -DZARN_BENCH=ON >/dev/null
  cmake --build build/release-check -j "$JOBS" | tail -1
  echo "Clang, warnings as errors:"
  cmake -S . -B build/clang -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZARN_WERROR=ON -DZARN_TESTS=ON -DZARN_BENCH=ON >/dev/null
  cmake --build build/clang -j "$JOBS" | tail -1
fi
# Everything the tests write goes into one fresh folder, removed afterwards, so a run
# leaves nothing behind and runs of several trees on one machine never meet. A failed
# test keeps its folder (with the actual frame of a frame comparison) for a look.
TEST_TMP=$(mktemp -d "${TMPDIR:-/tmp}/zarn-tests.XXXXXX")
trap 'rm -rf "$TEST_TMP"' EXIT
if ! (
  export TMPDIR=$TEST_TMP TEST_TMPDIR=$TEST_TMP/
  # Every program checks for leaks when it ends; tests/leaks.supp holds the system
  # libraries' own, each with its reason.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/leaks.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export ZARN_BACKEND=headless
  # The release build's programs, when built, must give the same races as the test build's.
  if [ "${ZARN_QUICK:-0}" != 1 ]; then export ZARN_RELEASE_BIN=$PWD/build/release-check/bin; fi
  cd "$BUILD"
  ctest --output-on-failure -j "$JOBS" "$@"
); then
  KEPT=$(mktemp -d "${TMPDIR:-/tmp}/zarn-failed-tests.XXXXXX")
  mv "$TEST_TMP"/* "$KEPT"/ 2>/dev/null || true
  echo "The folders of the failed tests are kept in $KEPT"
  exit 1
fi
