#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, checks the code style,
# builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer,
# warnings as errors), checks that the release configuration and a clang build
# also compile without a warning, then runs CTest.
# ZARN_QUICK=1 skips the release and clang builds (for quick local runs).
# Each step's line starts with the seconds since the start, for a look at where the time goes.
set -euo pipefail
cd "$(dirname "$0")"
START=$SECONDS
step() { echo "[test.sh $((SECONDS - START)) s] $*"; }
scripts/install-deps.sh
scripts/check-format.sh
# Compiler caches are shared between clones of the tree. The test configuration's objects
# alone come to 1.3 GB before compression, the clang build's are of the same kind, and each
# new training's counts add another counted release build: beside other trees' objects,
# ccache's default of 5 GB would throw out one configuration while the next one builds.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
JOBS=${ZARN_JOBS:-$(nproc)}
BUILD=${ZARN_TEST_BUILD:-build/test}
# The object files of a configured build: compiling them checks every source for warnings
# without linking programs nothing runs.
objects() { ninja -C "$1" -t targets all | awk -F': ' '$2 ~ /^(C|CXX)_COMPILER__/ {print $1}'; }
# The test configuration's programs (sanitized, with their debug information) link about
# three times faster with lld than with the default linker.
LINKER=()
if command -v ld.lld >/dev/null 2>&1; then
  LINKER=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi
step "test configuration"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON -DZARN_WERROR=ON -DZARN_TESTS=ON -DZARN_BENCH=OFF \
  ${LINKER[@]+"${LINKER[@]}"} >/dev/null
cmake --build "$BUILD" -j "$JOBS"
CLANG_PID=
if [ "${ZARN_QUICK:-0}" != 1 ]; then
  # The release build as ./run.sh makes it, optimised with the counts of a training race
  # (scripts/build-release.sh): the counting build and the counted one, warnings as errors.
  # The tests race its programs against this build's (ZARN_RELEASE_BIN).
  step "release configuration (profile-guided), warnings as errors"
  if ! ZARN_JOBS=$JOBS scripts/build-release.sh build/release-check -DZARN_WERROR=ON -DZARN_BENCH=ON \
    >build/release-check.log 2>&1; then
    cat build/release-check.log
    exit 1
  fi
  tail -1 build/release-check.log
  # The clang build only compiles (its objects are the check), at the lowest priority beside
  # the tests, whose waits on programs and the clock leave processors idle; its log is shown
  # when it fails.
  step "clang, warnings as errors (compiled beside the tests)"
  cmake -S . -B build/clang -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZARN_WERROR=ON -DZARN_TESTS=ON -DZARN_BENCH=ON >/dev/null
  objects build/clang >build/clang/objects.txt
  setsid nice -n 19 xargs -a build/clang/objects.txt ninja -C build/clang -j "$JOBS" >build/clang/check.log 2>&1 &
  CLANG_PID=$!
fi
# Everything the tests write goes into one fresh folder, removed afterwards, so a run
# leaves nothing behind and runs of several trees on one machine never meet. A failed
# test keeps its folder (with the actual frame of a frame comparison) for a look.
TEST_TMP=$(mktemp -d "${TMPDIR:-/tmp}/zarn-tests.XXXXXX")
trap 'rm -rf "$TEST_TMP"; [ -z "$CLANG_PID" ] || kill -- "-$CLANG_PID" 2>/dev/null || true' EXIT
step "tests"
TESTS_OK=1
if ! (
  export TMPDIR=$TEST_TMP TEST_TMPDIR=$TEST_TMP/
  # Leak checking stays off until the last leaks of the render, fuzz and sample-menu tests
  # are mended; with ASAN_OPTIONS=detect_leaks=1 tests/leaks.supp keeps out the system
  # libraries' own, each with its reason.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/leaks.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export ZARN_BACKEND=headless
  # The release build's programs, when built, must give the same races as the test build's.
  if [ "${ZARN_QUICK:-0}" != 1 ]; then export ZARN_RELEASE_BIN=$PWD/build/release-check/bin; fi
  cd "$BUILD"
  ctest --output-on-failure -j "$JOBS" "$@"
); then
  TESTS_OK=0
  KEPT=$(mktemp -d "${TMPDIR:-/tmp}/zarn-failed-tests.XXXXXX")
  mv "$TEST_TMP"/* "$KEPT"/ 2>/dev/null || true
  echo "The folders of the failed tests are kept in $KEPT"
fi
if [ -n "$CLANG_PID" ]; then
  step "waiting for the clang build"
  if ! wait "$CLANG_PID"; then
    CLANG_PID=
    cat build/clang/check.log
    echo "The clang build failed"
    exit 1
  fi
  CLANG_PID=
  tail -1 build/clang/check.log
fi
step "done"
[ "$TESTS_OK" = 1 ] || exit 1
