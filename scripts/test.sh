#!/usr/bin/env bash
# Checks that no subsystem includes a folder above it and that no installation step draws or
# prints, sets up, builds with AddressSanitizer,
# UndefinedBehaviorSanitizer and warnings as errors, checks the layout of the C++ files and
# runs clang-tidy's bugprone and performance checks over them, and runs the whole test suite.
# Installs what building and the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-includes.sh
scripts/check-steps.sh
scripts/check-cycles.sh
scripts/check-signal-handlers.sh
if [ ! -d build-test ]; then
  echo "First run: installing the missing packages, building and testing take a few minutes on"
  echo "a fast line (2 with 15 cores, 5 with 4); later runs rebuild only what changed."
fi
scripts/setup.sh --tests build-test -DWRENFOLD_SANITIZE=ON -DWRENFOLD_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug
scripts/check-format.sh
scripts/check-tidy.sh build-test
scripts/check-links.sh build-test
scripts/check-globals.sh build-test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
rm -rf build-test/test-state  # the journals of the last run's installations
ctest --test-dir build-test --output-on-failure -j"$(nproc)" </dev/null
