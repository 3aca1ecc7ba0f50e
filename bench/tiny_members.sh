#!/usr/bin/env bash
# wrenfold-unzip -t on many.zip (65,535 deflated members of a few words each) against the
# libdeflate reference: the instructions each executes (callgrind, which the machine's load does
# not change) and, in interleaved rounds, the median wall and processor times.
# Prints the figures and the ratios with the load average; exit status 1 when -t takes more than
# 1.1 x the reference's instructions or processor time.
# Usage: bench/tiny_members.sh [ROUNDS]   (default 11)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench), WF_BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-11}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
build=${WF_BENCH_BUILD:-build-bench}

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
[ -e /usr/include/libdeflate.h ] || missing+=(libdeflate-dev)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq &&
        apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${missing[@]}"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j4 --target wrenfold-unzip wf_libdeflate_reference >/dev/null
mkdir -p "$scratch"
archive=$scratch/many.zip
if [ ! -e "$archive" ]; then
    python3 -c 'import sys; sys.path.insert(0, "bench"); import make_corpus as m
m.write_many(sys.argv[1])' "$archive.part"
    mv "$archive.part" "$archive"
fi

python3 - "$build" "$archive" "$rounds" <<'PY'
import os, re, statistics, subprocess, sys, time
build, archive, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
commands = {
    "wrenfold-unzip -t": [f"{build}/wrenfold-unzip", "-t", archive],
    "libdeflate reference": [f"{build}/wf_libdeflate_reference", archive],
}

def instructions(command):
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] +
                         command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                         check=True)
    return int(re.search(r"refs:\s+([\d,]+)", run.stderr).group(1).replace(",", ""))

counts = {name: instructions(command) for name, command in commands.items()}
wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}
for _ in range(rounds):
    for name, command in commands.items():
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit(f"{name} failed")
        wall[name].append(time.perf_counter() - start)
        cpu[name].append(usage.ru_utime + usage.ru_stime)

members = 65535
reference = "libdeflate reference"
print(f"many.zip, {rounds} rounds, load average {os.getloadavg()[0]:.1f}\n")
print("| command | instructions | a member | median wall | median processor |")
print("|---|---:|---:|---:|---:|")
for name in commands:
    print(f"| {name} | {counts[name] / 1e6:.1f} M | {counts[name] / members:,.0f} | "
          f"{statistics.median(wall[name]):.3f} s | {statistics.median(cpu[name]):.3f} s |")
ratios = {
    "instructions": counts["wrenfold-unzip -t"] / counts[reference],
    "processor time": statistics.median(cpu["wrenfold-unzip -t"]) /
    statistics.median(cpu[reference]),
}
print()
for what, ratio in ratios.items():
    print(f"{what}: {ratio:.2f} x the libdeflate reference (at most 1.1)")
sys.exit(0 if all(ratio <= 1.1 for ratio in ratios.values()) else 1)
PY
