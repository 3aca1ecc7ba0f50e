#!/usr/bin/env bash
# Fails when the production code has an include cycle between modules. A module is a header
# with its source (dos/files.h and dos/files.cc); module M depends on N when M's header or
# source includes N's header. Tests, test support headers and fuzz targets are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/project-files.sh

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  case "$file" in *_test.cc | *_testing.h | tests/* | fuzz/* | bench/*) continue ;; esac
  module=${file%.*}
  echo "$module $module" >>"$edges"
  while IFS= read -r included; do
    [ -f "$included" ] || continue
    target=${included%.*}
    [ "$target" = "$module" ] || echo "$module $target" >>"$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(project_files '*.cc' '*.h')

if ! tsort "$edges" >/dev/null 2>"$edges.loops"; then
  echo "check-cycles: modules that include each other in a circle:" >&2
  sed -n 's/^tsort: //p' "$edges.loops" | grep -v 'input contains a loop' >&2
  rm -f "$edges.loops"
  exit 1
fi
rm -f "$edges.loops"
