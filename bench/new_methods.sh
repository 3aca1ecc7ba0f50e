#!/usr/bin/env bash
# wrenfold-unzip's methods beyond the installer's, against 7-Zip and Python's zipfile on the
# same members: the decoding time of a test (-t; 7z t; zipfile's testzip, which decodes and
# checks every CRC) over about 64 MB of mixed text and binary data in one archive per method,
# median of ROUNDS runs; then a 5 GiB ZIP64 member (deflated zeros) tested with -t, its time
# and peak memory.
# Usage: bench/new_methods.sh [ROUNDS]   (default 3)
# Environment: WF_BENCH_SCRATCH (default /tmp/wf-bench-methods, about 100 MB, kept),
#              WF_BENCH_BUILD (default build-bench). The table goes to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
scratch=${WF_BENCH_SCRATCH:-/tmp/wf-bench-methods}
build=${WF_BENCH_BUILD:-build-bench}
mkdir -p "$scratch"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target wrenfold-unzip >/dev/null
tool=$(realpath "$build/wrenfold-unzip")

python3 - "$scratch" <<'PY'
import os, random, subprocess, sys, zipfile
sys.path.insert(0, "tests/support")
from make_method_archives import write_raw_zip
scratch = sys.argv[1]
if not os.path.exists(os.path.join(scratch, "data.bin")):
    rng = random.Random(34)
    words = "install disk program directory setup copy file archive drive memory".split()
    text = " ".join(rng.choice(words) for _ in range(4_000_000)).encode()[:40 << 20]
    noise = rng.randbytes(8 << 20)
    runs = b"".join(bytes([rng.randrange(256)]) * rng.randrange(1, 300) for _ in range(100000))
    data = (text + noise + runs)[:64 << 20]
    open(os.path.join(scratch, "data.bin"), "wb").write(data)
data = open(os.path.join(scratch, "data.bin"), "rb").read()
def make(name, writer):
    path = os.path.join(scratch, name)
    if not os.path.exists(path):
        writer(path)
for name, method in (("deflated.zip", zipfile.ZIP_DEFLATED), ("bzip2.zip", zipfile.ZIP_BZIP2),
                     ("lzma.zip", zipfile.ZIP_LZMA)):
    make(name, lambda p, m=method: zipfile.ZipFile(p, "w", m).writestr("data.bin", data))
for name, method, command in (("zstd.zip", 93, ["zstd", "-q", "-c", "-9"]),
                              ("xz.zip", 95, ["xz", "-c", "-6", "-T1"])):
    make(name, lambda p, m=method, c=command: write_raw_zip(
        p, [("data.bin", m, subprocess.run(c, input=data, stdout=subprocess.PIPE,
                                           check=True).stdout, data)]))
make("deflate64.zip", lambda p: subprocess.run(
    ["7z", "a", "-tzip", "-mm=Deflate64", "-bso0", "-bsp0", p, "data.bin"], cwd=scratch,
    check=True, stdin=subprocess.DEVNULL))
big = os.path.join(scratch, "zip64_5gib.zip")
if not os.path.exists(big):
    with zipfile.ZipFile(big, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("zeros.bin", "w", force_zip64=True) as member:
            block = bytes(16 << 20)
            for _ in range(5 * 1024 // 16):
                member.write(block)
PY

# Median wall time of ROUNDS runs of a command, in seconds.
median_time() {
  local times=()
  for _ in $(seq "$rounds"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 </dev/null || { echo "failed: $*" >&2; echo 0; return; }
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}
testzip='import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)'

echo "| method | wrenfold-unzip -t | 7z t | zipfile testzip | vs 7z | vs zipfile |"
echo "|---|---:|---:|---:|---:|---:|"
for method in deflated deflate64 bzip2 lzma xz zstd; do
  archive="$scratch/$method.zip"
  ours=$(median_time "$tool" -t -q "$archive")
  seven=$(median_time 7z t -bso0 "$archive")
  python=$(median_time python3 -c "$testzip" "$archive")
  ratio() { [ "$2" = 0 ] && echo "-" || printf '%.2f x' "$(echo "scale=4; $1 / $2" | bc)"; }
  printf '| %s | %.3f s | %.3f s | %.3f s | %s | %s |\n' "$method" "$ours" "$seven" "$python" \
    "$(ratio "$ours" "$seven")" "$(ratio "$ours" "$python")"
done

big="$scratch/zip64_5gib.zip"
/usr/bin/time -f '%e %M' -o "$scratch/time.txt" "$tool" -t -q "$big"
read -r seconds peak_kb <"$scratch/time.txt"
echo
echo "ZIP64: one deflated member of 5 GiB ($(stat -c %s "$big") bytes of archive), -t: ${seconds} s," \
  "peak RSS $((peak_kb / 1024)).$(((peak_kb % 1024) * 10 / 1024)) MiB"
