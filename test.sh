#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds the test
# configuration (AddressSanitizer + UndefinedBehaviorSanitizer), runs CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
BUILD=${ZARN_TEST_BUILD:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON -DZARN_TESTS=ON -DZARN_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ZARN_BACKEND=headless
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
