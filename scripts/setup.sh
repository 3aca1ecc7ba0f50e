#!/usr/bin/env bash
# Installs the packages a build needs (Debian), then configures and builds.
# Usage: scripts/setup.sh [--tests] [BUILD_DIR] [extra cmake arguments...]
#   --tests  also installs what the test suite needs
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

packages=("${build_packages[@]}")
purpose="building Wrenfold"
if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
  purpose="building and testing Wrenfold"
  shift
fi
need_packages "$purpose" "${packages[@]}"

build_dir=${1:-build}
shift || true
echo "Building in $build_dir/"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
