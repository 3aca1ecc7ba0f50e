#!/usr/bin/env bash
# The journal readers' memory: `wrenfold --installs` over a state directory holding one
# journal of about 810 MB (12.5 million create records, a 64 MiB line, and a reservation a kill
# left unfilled before its end record), under a 512 MB address space limit (ulimit -v).
# Prints the time and the largest resident size; exit status 1 when the run fails or does not
# list the run as finished with its damaged record.
# Usage: bench/journal_memory_bench.sh
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench; about 850 MB, kept for the next run),
#              WF_BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
build=${WF_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j4 --target wrenfold >/dev/null
state="$scratch/journal-memory"
journal="$state/wrenfold/20270104-060000/journal"
if [ ! -e "$journal" ]; then
    mkdir -p "$(dirname "$journal")"
    python3 - "$journal.part" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("wrenfold-journal 1\nrun 20270104-060000 1798950000 4242\n"
            "drive C /home/user/dos/c\nbanner Huge\n")
    f.write("x" * (64 << 20) + "\n")
    lines = []
    for i in range(1, 12_500_001):
        lines.append(f"create {i} /home/user/dos/c/GAME/DATA{i % 1000:04d}/F{i:08d}.DAT\n")
        if len(lines) == 100_000:
            f.write("".join(lines))
            lines = []
    f.write("".join(lines))
    f.write("\0" * (256 << 10) + "end finished 0\n")
PY
    mv "$journal.part" "$journal"
fi

python3 - "$build/wrenfold" "$state" "$journal" <<'PY'
import os, resource, subprocess, sys, time
program, state, journal = sys.argv[1:4]
limit = 512 << 20
def limited():
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
start = time.perf_counter()
run = subprocess.run([program, "--installs"], env=dict(os.environ, XDG_STATE_HOME=state),
                     capture_output=True, text=True, preexec_fn=limited)
seconds = time.perf_counter() - start
rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"journal of {os.path.getsize(journal) / 1e6:.0f} MB: --installs under a 512 MB address "
      f"space limit, status {run.returncode}, {seconds:.2f} s, largest resident size "
      f"{rss / 1024:.1f} MB")
print(run.stdout, end="")
if run.returncode != 0 or " finished " not in run.stdout or "1 damaged record" not in run.stdout:
    sys.exit("not listed as it should be: " + run.stderr)
PY
