#!/usr/bin/env bash
# Builds the benchmark programs (release), makes the corpus, and times wrenfold-unzip and
# copy_file against libdeflate, zlib, 7-Zip, bsdtar, the write floor and cp, then runs the
# decoder and CRC microbenchmarks.
# Usage: bench/run.sh [ROUNDS]   (default 5)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench; about 2 GB, kept for the next run),
#              WF_BENCH_BUILD (default build-bench). The tables go to $WF_BENCH_BUILD/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
build=${WF_BENCH_BUILD:-build-bench}

missing=()
command -v 7zz >/dev/null || missing+=(7zip)
command -v bsdtar >/dev/null || missing+=(libarchive-tools)
[ -x /usr/bin/time ] || missing+=(time)
[ -e /usr/include/zlib.h ] || missing+=(zlib1g-dev)
[ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -e /usr/include/libdeflate.h ] || missing+=(libdeflate-dev)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq &&
        apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${missing[@]}"
fi

mkdir -p "$scratch"
free_kb=$(df -Pk "$scratch" | awk 'NR == 2 {print $4}')
if [ ! -e "$scratch/huge.bin" ] && [ "$free_kb" -lt $((8 * 1024 * 1024)) ]; then
    echo "run.sh: less than 8 GB free in $scratch" >&2
    exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j4 --target wrenfold-unzip wf_zlib_reference wf_libdeflate_reference \
    wf_write_floor wf_copy_file wrenfold_bench \
    >/dev/null
python3 bench/make_corpus.py "$scratch" tests/data/zip/legacy
python3 bench/compare.py "$scratch" "$build" "$rounds" "$build/results.md"

"$build/wrenfold_bench" --benchmark_filter='^(crc|inflate|decode_first_member)' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$build/micro.json" 2>/dev/null
python3 - "$build/micro.json" <<'PY' | tee -a "$build/results.md"
import json, sys
print("\nMicrobenchmarks (MB/s of output, median of 3):\n")
print("| benchmark | MB/s |\n|---|---:|")
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("aggregate_name") == "median":
        print(f"| {run['run_name']} | {run['bytes_per_second'] / 1e6:.0f} |")
PY
