#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer, UndefinedBehaviorSanitizer and warnings as errors,
# and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-test -DWRENFOLD_SANITIZE=ON -DWRENFOLD_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
rm -rf build-test/test-state  # the journals of the last run's installations
ctest --test-dir build-test --output-on-failure -j"$(nproc)" </dev/null
