#!/usr/bin/env python3
"""The rows of bench/install_bench.sh: each group's commands run in turn, round after round, so
that the machine's changing load falls on all of them alike; medians of the wall time.

Usage: install_bench.py BUILD_DIR SCRATCH_DIR TMPFS_DIR ROUNDS
"""

import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import time
import zipfile

build, scratch, tmpfs, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
wrenfold = os.path.join(build, "wrenfold")
unzip = os.path.join(build, "wrenfold-unzip")
floor = os.path.join(build, "wf_write_floor")
copy_tool = os.path.join(build, "wf_copy_file")
work = os.path.join(scratch, "install")
files_disk = os.path.join(work, "disk")
drive = os.path.join(work, "drive_c")
state = os.path.join(work, "state")
FILES = 20000
# WF_BENCH_GROUPS: the groups to run, comma-separated (files, check, copy, one-core; default all).
GROUPS = set(os.environ.get("WF_BENCH_GROUPS", "files,check,copy,one-core").split(","))


def load():
    return os.getloadavg()[0]


def make_files_disk():
    """small.zip's 20,000 files side by side on one disk, and a script of one FILE line each."""
    marker = os.path.join(files_disk, "INSTALL.001")
    if os.path.exists(marker):
        return
    shutil.rmtree(files_disk, ignore_errors=True)
    os.makedirs(files_disk)
    names = []
    with zipfile.ZipFile(os.path.join(scratch, "small.zip")) as zf:
        for info in zf.infolist():
            name = os.path.basename(info.filename)
            with open(os.path.join(files_disk, name), "wb") as out:
                out.write(zf.read(info))
            names.append(name)
    write_script(marker + ".part", names)
    os.rename(marker + ".part", marker)


def write_script(path, names):
    lines = ['USER,APP,"Application",C:\\APP'] + [f"FILE,APP,{n}" for n in names] + ["END"]
    with open(path, "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


def check_disk(lines):
    """A disk whose script has `lines` lines (FILE lines naming files of the files disk)."""
    disk = os.path.join(work, f"check{lines}")
    if not os.path.exists(os.path.join(disk, "INSTALL.001")):
        os.makedirs(disk, exist_ok=True)
        for name in sorted(os.listdir(files_disk))[:lines - 2]:
            if name != "INSTALL.001" and not os.path.exists(os.path.join(disk, name)):
                os.link(os.path.join(files_disk, name), os.path.join(disk, name))
        names = sorted(n for n in os.listdir(disk) if n != "INSTALL.001")
        write_script(os.path.join(disk, "INSTALL.001"), names[:lines - 2])
    return disk


def timed(argv, before=None, env=None, ok=(0,)):
    if before:
        before()
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    wall = time.perf_counter() - start
    if done.returncode not in ok:
        sys.exit(f"failed ({done.returncode}): {' '.join(argv)}\n{done.stderr[-2000:]!r}")
    return wall


def measure(commands):
    """{label: median seconds}; commands: (label, argv, before, env, ok)."""
    times = {c[0]: [] for c in commands}
    loads = []
    for _ in range(rounds):
        for label, argv, before, env, ok in commands:
            loads.append(load())
            times[label].append(timed(argv, before, env, ok))
    return {label: statistics.median(t) for label, t in times.items()}, (min(loads), max(loads))


def fresh(path):
    def make():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        os.sync()
    return make


def fresh_install():
    shutil.rmtree(state, ignore_errors=True)
    fresh(drive)()


rows, goals = [], []


def row(task, results, loads, ours, peer, limit=None, note=""):
    ratio = results[ours] / results[peer]
    rows.append((task, f"{ours} {results[ours]:.3f} s, {peer} {results[peer]:.3f} s",
                 f"{ratio:.2f}", f"{loads[0]:.1f}-{loads[1]:.1f}", note))
    if limit is not None:
        goals.append((f"{task}: {ratio:.2f} x (at most {limit})", ratio <= limit))
    print(f"{task}: {ratio:.2f} x ({results[ours]:.3f} / {results[peer]:.3f} s), "
          f"load {loads[0]:.1f}-{loads[1]:.1f} {note}", flush=True)


def strace_count(argv, before, env):
    """newfstatat calls, all calls, and {call: count} of one run, every thread."""
    before()
    out = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-o", out] + argv, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env, check=True)
    counts = {}
    for match in re.finditer(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$",
                             open(out).read(), re.M):
        counts[match.group(2)] = int(match.group(1))
    return counts.get("newfstatat", 0), counts.get("total", 0), counts


def per_file(counts):
    """The calls made about once a file or more, per file, most first."""
    shown = sorted(((n, call) for call, n in counts.items() if call != "total" and n >= FILES / 2),
                   reverse=True)
    return ", ".join(f"{call} {n / FILES:.1f}" for n, call in shown)


if GROUPS & {"files", "check"}:
    make_files_disk()
env = dict(os.environ, XDG_STATE_HOME=state)
install = [wrenfold, "--unattended", "--drive", "C=" + drive, files_disk]
cp_target = os.path.join(drive, "APP")

if "files" in GROUPS:
    # 20,000 FILE lines against cp -r of the same files.
    results, loads = measure([
        ("wrenfold", install, fresh_install, env, (0,)),
        ("cp -r", ["cp", "-r", files_disk, cp_target], fresh(drive), None, (0,)),
    ])
    stats, calls, counts = strace_count(install, fresh_install, env)
    # The calls of a run without FILE lines (start-up, the journal, the end) are not the files'.
    empty = [wrenfold, "--unattended", "--drive", "C=" + drive, check_disk(2)]
    empty_stats, empty_calls, empty_counts = strace_count(empty, fresh_install, env)
    stats, calls = stats - empty_stats, calls - empty_calls
    counts = {call: n - empty_counts.get(call, 0) for call, n in counts.items()}
    cp_stats, cp_calls, cp_counts = strace_count(["cp", "-r", files_disk, cp_target],
                                                 fresh(drive), None)
    print(f"system calls per FILE line: {per_file(counts)}\n"
          f"cp -r, per file: {per_file(cp_counts)}", flush=True)
    row("20,000 FILE lines", results, loads, "wrenfold", "cp -r", 1.3,
        f"(newfstatat per file {stats / FILES:.2f}, cp {cp_stats / FILES:.2f}; "
        f"system calls per file {calls / FILES:.1f}, cp {cp_calls / FILES:.1f})")
    # To the hundredth: the first file's look at its new directory is no file's own.
    goals.append((f"newfstatat per FILE line: {stats / FILES:.2f} (at most 4)",
                  round(stats / FILES, 2) <= 4))

if "check" in GROUPS:
    # --check, linear in the script's length.
    check = {}
    for lines in (2500, 5000, 20000):
        disk = check_disk(lines)
        check[lines] = ["--check", disk]
    results, loads = measure([(f"{n} lines", [wrenfold] + argv, None, None, tuple(range(8)))
                              for n, argv in check.items()])
    row("--check", results, loads, "20000 lines", "5000 lines", 5.0,
        f"(2,500 lines {results['2500 lines']:.3f} s)")

if "copy" in GROUPS:
    # 1 GiB from tmpfs to the scratch directory's file system.
    huge = os.path.join(tmpfs, "wf-bench-huge.bin")
    copy_out = os.path.join(work, "copy")
    try:
        source = os.path.join(scratch, "huge.bin")
        if os.path.exists(source):
            shutil.copyfile(source, huge)
        else:
            with open(huge, "wb") as out:
                block = os.urandom(1 << 20)
                for index in range(1024):
                    out.write(block[index:] + block[:index])
        results, loads = measure([
            ("copy_file", [copy_tool, huge, copy_out], fresh(copy_out), None, (0,)),
            ("cp", ["cp", huge, copy_out], fresh(copy_out), None, (0,)),
        ])
        row("1 GiB, tmpfs to disk", results, loads, "copy_file", "cp", 1.05)
    finally:
        if os.path.exists(huge):
            os.remove(huge)
    shutil.rmtree(copy_out, ignore_errors=True)

# Small files on one core, against the write floor and against what any extraction that never
# shows a partial file costs at least on one core: the unnamed floor (O_TMPFILE, write,
# futimens, linkat) plus the decoding alone (-t). Wall time is the goal's figure; processor
# time (user + system, from the children's rusage) and the system calls per member are the
# firm ones on a loaded machine.
def timed_cpu(argv, before):
    before()
    start_usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (usage.ru_utime - start_usage.ru_utime) + (usage.ru_stime - start_usage.ru_stime)


def calls_per_member(argv, before):
    before()
    out = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-o", out] + argv, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    total = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?total$",
                      open(out).read(), re.M)
    return int(total.group(1)) / FILES if total else 0.0


if "one-core" in GROUPS:
    cpu = str(max(os.sched_getaffinity(0)))
    small = os.path.join(scratch, "small.zip")
    for where, base, limit in (("ext4", work, 1.5), ("tmpfs", tmpfs, 1.8)):
        out = os.path.join(base, "wf-bench-out")
        pinned = ["taskset", "-c", cpu]
        group = [("wrenfold-unzip -d", pinned + [unzip, "-d", out, small]),
                 ("write floor", pinned + [floor, small, out]),
                 ("unnamed floor", pinned + [floor, "--unnamed", small, out]),
                 ("-t", pinned + [unzip, "-t", small])]
        try:
            walls = {label: [] for label, _ in group}
            cpus = {label: [] for label, _ in group}
            loads = []
            for _ in range(rounds):
                for label, argv in group:
                    loads.append(load())
                    wall, used = timed_cpu(argv, fresh(out))
                    walls[label].append(wall)
                    cpus[label].append(used)
            wall = {label: statistics.median(v) for label, v in walls.items()}
            used = {label: statistics.median(v) for label, v in cpus.items()}
            ours_calls = calls_per_member(pinned + [unzip, "-d", out, small], fresh(out))
            floor_calls = calls_per_member(pinned + [floor, small, out], fresh(out))
            ours, plain = used["wrenfold-unzip -d"], used["write floor"]
            bound = (used["unnamed floor"] + used["-t"]) / plain
            row(f"small.zip on one core ({where})", wall, (min(loads), max(loads)),
                "wrenfold-unzip -d", "write floor", limit,
                f"(processor time {ours:.3f} against {plain:.3f} s, {ours / plain:.2f} x; "
                f"unnamed floor {used['unnamed floor']:.3f} s and -t {used['-t']:.3f} s, "
                f"together {bound:.2f} x; system calls per member {ours_calls:.2f}, "
                f"floor {floor_calls:.2f})")
        finally:
            shutil.rmtree(out, ignore_errors=True)

shutil.rmtree(drive, ignore_errors=True)
shutil.rmtree(state, ignore_errors=True)
print(f"\nRounds: {rounds}; medians; load average (1 min) during the group.\n")
print("| task | medians | ratio | load | |\n|---|---|---:|---|---|")
for task, medians, ratio, loads_text, note in rows:
    print(f"| {task} | {medians} | {ratio} | {loads_text} | {note} |")
print("\n| goal | met |\n|---|---|")
for text, met in goals:
    print(f"| {text} | {'yes' if met else '**no**'} |")
sys.exit(0 if all(met for _, met in goals) else 1)
