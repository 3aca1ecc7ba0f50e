#!/usr/bin/env bash
# Start-up and installation from a two-disk set of full 1.44 MB floppy images (each 21 files
# of 64 KB, made by mkfs.fat and mcopy). "start-up" installs a first module that declares
# nothing: the time from the start to where the first screen would be drawn ("full disk 1": the
# same with 21 files of 64 KB on disk 1 beside that module). "install" copies
# every file of both disks. Each is run ROUNDS times unattended; prints the median wall time
# and the peak memory (maximum resident set) of each, and the same for WF_BENCH_BASELINE, a
# wrenfold program to compare with (an earlier build), when given. Also runs the bounds cases
# (a sparse 34 GB image, a directory of 2,097,152 entries) and prints their time, memory and
# what they left in the temporary directory.
# Usage: bench/disk_sources.sh [ROUNDS]   (default 9)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench), WF_BENCH_BUILD (default build-bench),
# WF_BENCH_BASELINE (optional).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages "the disk sources benchmark" time dosfstools mtools python3
rounds=${1:-9}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench}
build=${WF_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j4 --target wrenfold >/dev/null
work="$scratch/disk_sources"
rm -rf "$work"
mkdir -p "$work/tree1" "$work/tree2" "$work/empty1" "$work/tmp"
for disk in 1 2; do
  for n in $(seq 1 21); do head -c 65536 /dev/urandom >"$work/tree$disk/F$n.BIN"; done
done
files=""
for n in $(seq 1 21); do files="$files"$'FILE,APP,F'"$n"$'.BIN\r\n'; done
printf 'USER,APP,"Application",C:\\APP\r\n%sDISK,"Disk 2"\r\n' "$files" >"$work/tree1/INSTALL.001"
printf '%sEND\r\n' "$files" >"$work/tree2/INSTALL.002"
printf 'USER,APP,"Application",C:\\APP\r\nEND\r\n' >"$work/empty1/INSTALL.001"
make_image() {  # IMAGE TREE
  mkfs.fat -C "$1" 1440 >/dev/null
  MTOOLS_SKIP_CHECK=1 mcopy -s -m -Q -i "$1" "$2"/* ::
}
mkdir -p "$work/set" "$work/startup"
make_image "$work/set/DISK1.IMG" "$work/tree1"
make_image "$work/set/DISK2.IMG" "$work/tree2"
# The start-up set: disk 1 declares nothing, disk 2 is full; and the same with disk 1 full too.
make_image "$work/startup/DISK1.IMG" "$work/empty1"
cp "$work/set/DISK2.IMG" "$work/startup/DISK2.IMG"
mkdir -p "$work/full1" "$work/startfull"
cp "$work"/tree1/F*.BIN "$work/empty1/INSTALL.001" "$work/full1/"
make_image "$work/startfull/DISK1.IMG" "$work/full1"
cp "$work/set/DISK2.IMG" "$work/startfull/DISK2.IMG"

# The bounds cases.
make_image "$work/sparse.img" "$work/empty1"
truncate -s 34G "$work/sparse.img"
python3 - "$work/many.img" "$work/empty1" <<'PY'
import os, struct, subprocess, sys
image, tree = sys.argv[1], sys.argv[2]
os.makedirs(tree + "/SUB", exist_ok=True)
open(tree + "/SUB/A.TXT", "w").write("a")
subprocess.run(["mkfs.fat", "-C", "-F", "16", "-s", "4", image, "65536"], check=True,
               stdout=subprocess.DEVNULL)
subprocess.run(["mcopy", "-s", "-Q", "-i", image, tree + "/SUB", "::"], check=True,
               env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
data = bytearray(open(image, "rb").read())
reserved, fats, root_entries, fat_sectors = (struct.unpack_from("<H", data, 14)[0], data[16],
                                             struct.unpack_from("<H", data, 17)[0],
                                             struct.unpack_from("<H", data, 22)[0])
fat = reserved * 512
root = fat + fats * fat_sectors * 512
start = root + (root_entries * 32 + 511) // 512 * 512
sub = next(struct.unpack_from("<H", data, at + 26)[0] for at in range(root, start, 32)
           if data[at:at + 11] == b"SUB        ")
clusters = (len(data) - start) // 2048
entry = b"EMPTY   TXT" + bytes(21)
for c in range(sub, clusters + 2):
    struct.pack_into("<H", data, fat + 2 * c, 0xFFFF if c == clusters + 1 else c + 1)
    at = start + (c - 2) * 2048
    data[at:at + 2048] = entry * 64
open(image, "wb").write(data)
PY

python3 - "$build/wrenfold" "${WF_BENCH_BASELINE:-}" "$work" "$rounds" <<'PY'
import os, shutil, statistics, subprocess, sys, time
program, baseline, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
drive, tmp = os.path.join(work, "drive_c"), os.path.join(work, "tmp")
env = dict(os.environ, TMPDIR=tmp, XDG_STATE_HOME=os.path.join(work, "state"))

def run(binary, disk, expect=0):
    shutil.rmtree(drive, ignore_errors=True)
    os.makedirs(drive)
    # GNU time reports the program's own peak (a child of Python counts Python's too).
    words = ["/usr/bin/time", "-f", "%M", binary, "--unattended", "--no-journal", "--drive",
             "C=" + drive, disk]
    start = time.perf_counter()
    child = subprocess.run(words, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    lines = child.stderr.decode().splitlines()
    if child.returncode != expect:
        sys.exit(f"{' '.join(words)}: status {child.returncode}: {child.stderr.decode()}")
    return wall, int(lines[-1])

binaries = [("in place", program)] + ([("baseline", baseline)] if baseline else [])
for name, disk in (("start-up", "startup"), ("start-up, full disk 1", "startfull"),
                   ("install", "set")):
    runs = {label: [] for label, _ in binaries}
    for round in range(rounds):  # alternating, so that neither has the warmer caches
        for label, binary in binaries[::1 if round % 2 else -1]:
            runs[label].append(run(binary, os.path.join(work, disk)))
    for label, _ in binaries:
        wall = statistics.median(r[0] for r in runs[label])
        rss = max(r[1] for r in runs[label])
        print(f"{name:21} {label:9} median {wall * 1000:7.1f} ms  peak {rss / 1024:6.1f} MB")
for case in ("sparse.img", "many.img"):
    wall, rss = run(program, os.path.join(work, case), expect=1)
    left = sum(len(files) + len(dirs) for _, dirs, files in os.walk(tmp))
    print(f"{case:10} refused in {wall * 1000:6.1f} ms  peak {rss / 1024:6.1f} MB  "
          f"{left} paths left in TMPDIR")
PY
