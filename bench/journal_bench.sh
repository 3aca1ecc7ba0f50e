#!/usr/bin/env bash
# The install journal's cost on the 20,000-file installation: a disk whose script copies
# small.zip (20,000 deflated files in 100 directories) to drive C and unpacks it (UNZip),
# installed unattended with the journal and with --no-journal, alternating, ROUNDS times each
# on a fresh drive C and state directory. Prints the best and the median wall and processor
# times; exit status 1 when the journal costs more than 10 % of the median processor time.
# Usage: bench/journal_bench.sh [ROUNDS]   (default 9)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench), WF_BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
build=${WF_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j6 --target wrenfold >/dev/null
mkdir -p "$scratch"
if [ ! -e "$scratch/small.zip" ]; then
    python3 -c 'import sys; sys.path.insert(0, "bench"); import make_corpus as m
m.write_small(sys.argv[1], m.make_pools())' "$scratch/small.zip.part"
    mv "$scratch/small.zip.part" "$scratch/small.zip"
fi

work="$scratch/journal"
rm -rf "$work"
mkdir -p "$work/disk"
cp "$scratch/small.zip" "$work/disk/SMALL.ZIP"
printf 'USER,APP,"Application",C:\\APP\r\nFILE,APP,SMALL.ZIP\r\nUNZip,APP,SMALL\r\nEND\r\n' \
    >"$work/disk/INSTALL.001"

python3 - "$build/wrenfold" "$work" "$rounds" <<'PY'
import os, shutil, statistics, subprocess, sys, time
program, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
drive, state = os.path.join(work, "drive_c"), os.path.join(work, "state")
env = dict(os.environ, XDG_STATE_HOME=state)

def install(journal):
    """The run's wall time and processor time (user + system), in seconds."""
    for path in (drive, state):
        shutil.rmtree(path, ignore_errors=True)
    os.makedirs(drive)
    words = [program, "--unattended", "--drive", "C=" + drive, os.path.join(work, "disk")]
    if not journal:
        words.insert(1, "--no-journal")
    start = time.perf_counter()
    child = subprocess.Popen(words, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(words)}: status {status}")
    return wall, usage.ru_utime + usage.ru_stime

times = {True: [], False: []}
for round in range(rounds):
    for journal in ((True, False) if round % 2 else (False, True)):
        times[journal].append(install(journal))

def figure(journal, index):
    runs = [run[index] for run in times[journal]]
    return min(runs), statistics.median(runs)

print(f"20,000-file installation, {rounds} rounds each (best, median):")
for index, name in ((0, "wall time"), (1, "processor time")):
    (best0, median0), (best1, median1) = figure(False, index), figure(True, index)
    print(f"  {name}: without the journal {best0:.3f} s, {median0:.3f} s; with it "
          f"{best1:.3f} s, {median1:.3f} s; +{(median1 / median0 - 1) * 100:.1f} % (median)")
# The goal on the median processor time: on a shared machine the wall time of the same run
# varies by a third from one round to the next.
cpu0, cpu1 = figure(False, 1)[1], figure(True, 1)[1]
sys.exit(0 if cpu1 <= 1.10 * cpu0 else 1)
PY
