#!/usr/bin/env bash
# Fails when a folder's library calls a function (or uses an object) of a folder its row of
# scripts/layers.sh does not allow, whatever the includes say: every project symbol a library
# leaves undefined must be defined in the library itself or in one it may use.
# Usage: scripts/check-links.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/layers.sh
build=${1:?usage: scripts/check-links.sh BUILD_DIR}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in "${!may_include[@]}"; do
  library="$build/libwrenfold_$folder.a"
  [ -f "$library" ] || { echo "check-links: $library is missing: build first" >&2; exit 1; }
  # The project's own symbols (namespace wf), demangled, one a line.
  nm -C --defined-only "$library" 2>/dev/null | awk '$2 ~ /^[TtWwVvBbDdRrGgSsu]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    { grep '^wf::' || true; } | sort -u >"$work/$folder.defined"
  nm -C -u "$library" 2>/dev/null | sed -n 's/^ *U \(wf::.*\)$/\1/p' | sort -u >"$work/$folder.used"
done

status=0
for folder in "${!may_include[@]}"; do
  cat "$work/$folder.defined" >"$work/allowed"
  for used in ${may_include[$folder]}; do cat "$work/$used.defined" >>"$work/allowed"; done
  sort -u -o "$work/allowed" "$work/allowed"
  comm -23 "$work/$folder.used" "$work/allowed" >"$work/wrong"
  [ -s "$work/wrong" ] || continue
  status=1
  while IFS= read -r symbol; do
    owner=$(grep -lxF -- "$symbol" "$work"/*.defined | head -1 | sed 's|.*/||; s|\.defined$||')
    echo "check-links: $folder/ uses $symbol${owner:+ of $owner/}, but may use only: ${may_include[$folder]:-nothing}" >&2
  done <"$work/wrong"
done
exit $status
