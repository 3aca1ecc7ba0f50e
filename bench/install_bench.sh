#!/usr/bin/env bash
# The installer's own paths against the tools a user would otherwise run, side by side in
# interleaved rounds: an install of 20,000 FILE lines against cp -r of the same files (with the
# system calls per file from strace -c), wrenfold --check on scripts of 2,500, 5,000 and 20,000
# lines, copy_file of 1 GiB from tmpfs to the scratch directory's file system against cp, and
# the extraction of small.zip pinned to one core (taskset) against the write floor pinned alike
# (with the processor times, the system calls per member, and the floor of a write that never
# shows a partial file, wf_write_floor --unnamed, beside the decoding alone).
# Prints a table of medians and ratios with the load average beside it; exit status 1 when a
# goal is missed.
# Usage: bench/install_bench.sh [ROUNDS]   (default 5)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench; should not be a tmpfs), WF_BENCH_TMPFS
#              (default /dev/shm), WF_BENCH_BUILD (default build-bench), WF_BENCH_GROUPS
#              (some of files,check,copy,one-core; default all).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
tmpfs=${WF_BENCH_TMPFS:-/dev/shm}
build=${WF_BENCH_BUILD:-build-bench}

missing=()
command -v strace >/dev/null || missing+=(strace)
command -v taskset >/dev/null || missing+=(util-linux)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq &&
        apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${missing[@]}"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j4 --target wrenfold wrenfold-unzip wf_write_floor wf_copy_file \
    >/dev/null
mkdir -p "$scratch"
if [ ! -e "$scratch/small.zip" ]; then
    python3 -c 'import sys; sys.path.insert(0, "bench"); import make_corpus as m
m.write_small(sys.argv[1], m.make_pools())' "$scratch/small.zip.part"
    mv "$scratch/small.zip.part" "$scratch/small.zip"
fi
python3 bench/install_bench.py "$build" "$scratch" "$tmpfs" "$rounds"
