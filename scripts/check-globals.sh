#!/usr/bin/env bash
# Fails when the program has a writable global (a namespace-scope or function-local static,
# read from the built libraries' data and bss symbols) that scripts/process-state.list does not
# name: per-run state belongs in the run's record or the front end, and what is process-wide
# has its reason written there (docs/architecture.md, "Process-wide state").
# Usage: scripts/check-globals.sh BUILD_DIR [--list]   (--list prints what the build has)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check-globals.sh BUILD_DIR [--list]}

# "FILE NAME" for each writable symbol of the project: its source file and its last name.
found=$(for library in "$build"/libwrenfold_*.a; do
  nm -C -l --defined-only "$library" 2>/dev/null | awk -F'\t' '
    { split($1, f, " "); type = f[2]
      if (type !~ /^[bBdD]$/) next
      name = substr($1, length(f[1]) + length(type) + 3)
      if (name !~ /^wf::/ || name ~ /guard variable|__asan|__odr_asan|_GLOBAL__|\.L|__sancov/) next
      sub(/\[abi:cxx11\]/, "", name)
      n = split(name, parts, "::"); last = parts[n]
      file = $2; sub(/:[0-9]+$/, "", file); sub(/.*\/(app|disks|dos|engine|journal|machine|plain|platform|script|sysfiles|ui|unzip|viewer)\//, "&", file)
      if (match(file, /(app|disks|dos|engine|journal|machine|plain|platform|script|sysfiles|ui|unzip|viewer)\/[^\/]*$/)) file = substr(file, RSTART)
      print file " " last }'
done | sort -u)
if [ "${2:-}" = "--list" ]; then
  echo "$found"
  exit 0
fi

listed=$(sed 's/#.*//' scripts/process-state.list | awk -F: 'NF == 2 { n = split($2, names, " "); for (i = 1; i <= n; ++i) print $1 " " names[i] }' | sort -u)
unlisted=$(comm -23 <(echo "$found") <(echo "$listed"))
if [ -n "$unlisted" ]; then
  echo "check-globals: writable globals that scripts/process-state.list does not name (file, name):" >&2
  echo "$unlisted" | sed 's/^/  /' >&2
  echo "Keep per-run state in the run's record or the front end; a resource of the whole process goes in the list with its reason." >&2
  exit 1
fi
