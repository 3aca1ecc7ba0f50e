#!/usr/bin/env python3
"""Times wrenfold-unzip, copy_file and their peers side by side on the benchmark corpus.

Each group's commands run in turn, round after round, so that a change in the machine's load
falls on all of them alike; the table shows the median wall time, the ratio to each peer and the
highest peak memory of the rounds (from /usr/bin/time -v). The first round also checks that every
command succeeded and that the extracting ones wrote the same files.

Usage: compare.py SCRATCH_DIR BUILD_DIR ROUNDS RESULT_FILE
"""

import os
import shutil
import statistics
import subprocess
import sys
import time
import zipfile

scratch, build, rounds, result_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
out_dir = os.path.join(scratch, "out")
unzip = os.path.join(build, "wrenfold-unzip")
reference = os.path.join(build, "wf_zlib_reference")
libdeflate = os.path.join(build, "wf_libdeflate_reference")
floor = os.path.join(build, "wf_write_floor")
copy_tool = os.path.join(build, "wf_copy_file")


def fresh_out():
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    os.sync()  # the last run's writes must not be flushed during this one


def tree_summary(root):
    files, size = 0, 0
    for directory, _, names in os.walk(root):
        for name in names:
            files += 1
            size += os.path.getsize(os.path.join(directory, name))
    return files, size


def run(argv, extracts):
    """Wall seconds and peak resident kilobytes of one run; exits when the command fails."""
    if extracts:
        fresh_out()
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-v"] + argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(argv)}\n{done.stderr[-2000:]}")
    peak = next(int(line.split(":")[1]) for line in done.stderr.splitlines()
                if "Maximum resident set size" in line)
    return wall, peak


def measure(commands, extracts=False):
    """{label: (median seconds, peak KB)} over the rounds, commands alternating."""
    times = {label: [] for label, _ in commands}
    peaks = {label: 0 for label, _ in commands}
    summaries = {}
    for round_ in range(rounds):
        for label, argv in commands:
            wall, peak = run(argv, extracts)
            times[label].append(wall)
            peaks[label] = max(peaks[label], peak)
            if extracts and round_ == 0:
                summaries[label] = tree_summary(out_dir)
    if extracts and len(set(summaries.values())) > 1:
        sys.exit(f"the extractions differ (files, bytes): {summaries}")
    if extracts:
        shutil.rmtree(out_dir, ignore_errors=True)
    return {label: (statistics.median(times[label]), peaks[label]) for label, _ in commands}


rows = []  # (task, archive, command, median s, peak KB, ratios text)
goals = []  # (text, met)


def record(task, archive, results, ours, peers, limit=None):
    """`limit`: one for every peer, or a {peer: limit} for some of them."""
    mine = results[ours][0]
    ratios = []
    for peer in peers:
        ratio = mine / results[peer][0]
        ratios.append(f"{ratio:.2f} x {peer}")
        peer_limit = limit.get(peer) if isinstance(limit, dict) else limit
        if peer_limit is not None:
            goals.append((f"{task} {archive}: {ratio:.2f} x {peer} (at most {peer_limit})",
                          ratio <= peer_limit))
    for label, (median, peak) in results.items():
        rows.append((task, archive, label, median, peak,
                     ", ".join(ratios) if label == ours else ""))
    print(f"{task} {archive}: " + ", ".join(f"{l} {m:.3f} s" for l, (m, _) in results.items()),
          flush=True)


def output_megabytes(archive):
    with zipfile.ZipFile(archive) as zf:
        return sum(info.file_size for info in zf.infolist()) / 1e6


for name in ["mixed", "single", "small"]:
    archive = os.path.join(scratch, f"{name}.zip")
    results = measure([("wrenfold-unzip -t", [unzip, "-t", archive]),
                       ("libdeflate reference", [libdeflate, archive]),
                       ("zlib reference", [reference, archive]),
                       ("7z t", ["7zz", "t", archive])])
    record("test", name, results, "wrenfold-unzip -t",
           ["libdeflate reference", "zlib reference", "7z t"],
           {"libdeflate reference": 1.1, "zlib reference": 1.0, "7z t": 1.0})
    results = measure([("wrenfold-unzip -d", [unzip, "-d", out_dir, archive]),
                       ("write floor", [floor, archive, out_dir]),
                       ("bsdtar -xf", ["bsdtar", "-xf", archive, "-C", out_dir]),
                       ("7z x", ["7zz", "x", f"-o{out_dir}", archive])], extracts=True)
    record("extract", name, results, "wrenfold-unzip -d", ["write floor", "bsdtar -xf", "7z x"],
           {"write floor": 1.4 if name == "small" else None, "bsdtar -xf": 1.0, "7z x": 1.0})

# Memory per member: the most members an archive holds, tiny ones.
many = os.path.join(scratch, "many.zip")
for task, commands in [("test", [("wrenfold-unzip -t", [unzip, "-t", many])]),
                       ("extract", [("wrenfold-unzip -d", [unzip, "-d", out_dir, many]),
                                    ("write floor", [floor, many, out_dir])])]:
    results = measure(commands, extracts=task == "extract")
    record(task, "65,535 members", results, commands[0][0], [l for l, _ in commands[1:]])
    peak_mb = results[commands[0][0]][1] / 1024
    goals.append((f"peak memory, {task} 65,535 members: {peak_mb:.1f} MiB (at most 8)",
                  peak_mb <= 8))

speeds = {}
for method in ["shrink", "reduce1", "reduce2", "reduce3", "reduce4",
               "implode4", "implode4lit", "implode8", "implode8lit"]:
    archive = os.path.join(scratch, f"legacy_{method}.zip")
    commands = [("wrenfold-unzip -t", [unzip, "-t", archive])]
    if not method.startswith("reduce"):
        commands.append(("7z t", ["7zz", "t", archive]))
    results = measure(commands)
    speeds[method] = output_megabytes(archive) / results["wrenfold-unzip -t"][0]
    record("test", f"legacy {method}", results, "wrenfold-unzip -t", [l for l, _ in commands[1:]],
           1.0 if len(commands) > 1 else None)
for method in ["reduce1", "reduce2", "reduce3", "reduce4"]:
    goals.append((f"{method} {speeds[method]:.0f} MB/s, shrink {speeds['shrink']:.0f} MB/s "
                  "(at least as fast)", speeds[method] >= speeds["shrink"]))

huge = os.path.join(scratch, "huge.zip")
results = measure([("wrenfold-unzip -d", [unzip, "-d", out_dir, huge]),
                   ("bsdtar -xf", ["bsdtar", "-xf", huge, "-C", out_dir])], extracts=True)
record("extract", "1 GiB member", results, "wrenfold-unzip -d", ["bsdtar -xf"])
peak_mb = results["wrenfold-unzip -d"][1] / 1024
goals.append((f"peak memory extracting the 1 GiB member: {peak_mb:.1f} MiB (at most 8)",
              peak_mb <= 8))

source = os.path.join(scratch, "huge.bin")
os.makedirs(out_dir, exist_ok=True)
results = measure([("copy_file", [copy_tool, source, out_dir]),
                   ("cp", ["cp", source, out_dir])], extracts=True)
record("copy", "1 GiB file", results, "copy_file", ["cp"], 1.1)

with open(result_file, "w") as out:
    out.write(f"Rounds: {rounds}; median wall time; peak = highest resident set of the rounds.\n\n")
    out.write("| task | archive | command | median | peak memory | ratio |\n")
    out.write("|---|---|---|---:|---:|---|\n")
    for task, archive, label, median, peak, ratios in rows:
        out.write(f"| {task} | {archive} | {label} | {median:.3f} s | {peak / 1024:.1f} MiB "
                  f"| {ratios} |\n")
    out.write("\n| goal | met |\n|---|---|\n")
    for text, met in goals:
        out.write(f"| {text} | {'yes' if met else '**no**'} |\n")
print(open(result_file).read())
