#!/usr/bin/env bash
# An archive of overlapping entries: 87 KB whose 1,000 central directory entries all name one
# local header in front of 34 MB of deflated zeros. Decoded once per entry, it would cost the
# decoding of 34 GB; the engine refuses it from its directory alone. Times `wrenfold-unzip -t`
# on it (ROUNDS runs: best, median, worst) and, for scale, on the same archive with only its
# first entry; exit status 1 when a refusal takes 0.1 s or more, or the archive is not refused.
# Usage: bench/overlap_bench.sh [ROUNDS]   (default 20)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench), WF_BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
build=${WF_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j4 --target wrenfold-unzip >/dev/null
mkdir -p "$scratch/overlap"

python3 - "$build/wrenfold-unzip" "$scratch/overlap" "$rounds" <<'PY'
import os, statistics, struct, subprocess, sys, time, zlib

program, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
data_size = 34 * 1000 * 1000
squeeze = zlib.compressobj(9, zlib.DEFLATED, -15)
kernel = squeeze.compress(bytes(data_size)) + squeeze.flush()
crc = zlib.crc32(bytes(data_size))

def archive(entries):
    """One local header and its data, named by `entries` central directory entries."""
    name = b"0000.bin"
    local = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 0, 8, 0, 0x21, crc,
                        len(kernel), data_size, len(name), 0) + name + kernel
    central = b""
    for i in range(entries):
        entry_name = b"%04d.bin" % i
        central += struct.pack("<4sBBBBHHHHIIIHHHHHII", b"PK\x01\x02", 20, 0, 20, 0, 0, 8, 0,
                               0x21, crc, len(kernel), data_size, len(entry_name), 0, 0, 0, 0,
                               0x20, 0) + entry_name
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, entries, entries, len(central),
                      len(local), 0)
    return local + central + end

def timed(path):
    start = time.perf_counter()
    run = subprocess.run([program, "-t", path], capture_output=True)
    return time.perf_counter() - start, run

bomb = os.path.join(work, "overlap.zip")
single = os.path.join(work, "single.zip")
with open(bomb, "wb") as f:
    f.write(archive(1000))
with open(single, "wb") as f:
    f.write(archive(1))

times = []
for _ in range(rounds):
    seconds, run = timed(bomb)
    if run.returncode != 2 or b"members overlap" not in run.stderr:
        sys.exit(f"{bomb} was not refused: status {run.returncode}, {run.stderr!r}")
    times.append(seconds)
one, run = timed(single)
if run.returncode != 0:
    sys.exit(f"{single}: status {run.returncode}")
print(f"overlap.zip: {os.path.getsize(bomb) / 1000:.0f} KB, 1000 entries on one member of "
      f"{data_size / 1e6:.0f} MB")
print(f"refused in {min(times) * 1000:.1f} ms best, {statistics.median(times) * 1000:.1f} ms "
      f"median, {max(times) * 1000:.1f} ms worst of {rounds}")
print(f"the one entry alone tests in {one:.2f} s: 1000 decodings would take about "
      f"{one * 1000:.0f} s")
if max(times) >= 0.1:
    sys.exit("a refusal took 0.1 s or more")
PY
