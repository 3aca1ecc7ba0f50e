#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, all at once, from the kept
# corpora (copied: the repository is not changed). A crash, a leak or a slow input (> 1 s) fails.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]   (default: 5 s, every target)
# New findings are left in BUILD/fuzz/findings/; keep each as fuzz/regressions/TARGET/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
shift || true
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
. scripts/packages.sh
# libFuzzer comes with clang's runtime libraries; the unversioned package follows the release's
# default clang.
if ! package_installed libclang-rt-dev && ! package_available libclang-rt-dev; then
  echo "fuzz.sh: this release offers no libclang-rt-dev (clang's libFuzzer), fuzzing skipped" >&2
  exit 0
fi
need_packages "fuzzing" "${build_packages[@]}" clang libclang-rt-dev zlib1g-dev
cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWRENFOLD_FUZZ=ON -DWRENFOLD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build_dir"/fuzz/fuzz_*; do targets+=("${binary##*/fuzz_}"); done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build_dir/fuzz/findings"
# The targets' sandboxes go below the scratch directory: libFuzzer ends without running them down.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
mkdir -p "$findings"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  seeds=()
  for kind in corpus regressions; do
    [ -d "fuzz/$kind/$target" ] && seeds+=("fuzz/$kind/$target")
  done
  "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$target-" "$work/$target" "${seeds[@]}" \
    >"$work/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${targets[$i]}: $(grep -E '^#[0-9]+.*DONE' "$work/${targets[$i]}.log" | tail -1)"
  else
    echo "fuzz ${targets[$i]}: FINDING" >&2
    tail -40 "$work/${targets[$i]}.log" >&2
    status=1
  fi
done
exit $status
