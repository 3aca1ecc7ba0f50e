#!/usr/bin/env bash
# The text viewer's goals on generated text files: End on 1 GiB takes at most three times as
# long as End on 1 MiB, and End, PgUp ten times and Home on 1 GiB stay below 16 MiB of peak
# memory (resident set of the whole benchmark process, /usr/bin/time -v).
# Usage: bench/viewer_bench.sh [BUILD_DIR]   (default build-bench; a release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFOLD_BENCH=ON -DWRENFOLD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j6 --target wrenfold_bench >/dev/null
bench="$build/wrenfold_bench"

"$bench" --benchmark_filter='BM_ViewerEnd/' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$build/viewer_end.json"
/usr/bin/time -v "$bench" --benchmark_filter='BM_ViewerWalk/' 2>"$build/viewer_walk.time"
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$build/viewer_walk.time")

python3 - "$build/viewer_end.json" "$peak_kb" <<'PY'
import json, sys
runs = {r["run_name"]: r["real_time"] for r in json.load(open(sys.argv[1]))["benchmarks"]
        if r.get("aggregate_name") == "median"}
small, big = runs["BM_ViewerEnd/1"], runs["BM_ViewerEnd/1024"]
peak_mb = int(sys.argv[2]) / 1024
print(f"End on 1 MiB: {small:.1f} us, on 1 GiB: {big:.1f} us (ratio {big / small:.2f}, limit 3)")
print(f"Peak memory of End, PgUp x10, Home on 1 GiB: {peak_mb:.1f} MiB (limit 16)")
sys.exit(0 if big <= 3 * small and peak_mb < 16 else 1)
PY
