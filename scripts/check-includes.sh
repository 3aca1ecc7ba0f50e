#!/usr/bin/env bash
# Fails when a subsystem includes a header of a folder above it, however the include is spelt,
# or when a folder of C++ files has no row in scripts/layers.sh. Tests (*_test.cc) and test
# support headers (*_testing.h) may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/layers.sh

# Folders that hold no subsystem: the tests, fuzz targets and benchmarks may include anything
# (and nothing of the program may include them); the rest hold no C++.
declare -A outside_the_layers=([tests]=1 [fuzz]=1 [bench]=1)

. scripts/project-files.sh
status=0
fail() {
  echo "$1" >&2
  status=1
}

# Every folder with C++ files is in the table or outside the layers.
while IFS= read -r folder; do
  [ -n "${may_include[$folder]+set}" ] || [ -n "${outside_the_layers[$folder]+set}" ] ||
    fail "$folder/: holds C++ files but has no row in scripts/check-includes.sh (and docs/architecture.md)"
done < <(project_files '*.cc' '*.h' | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u)

# Every include of a project header, however it is spelt ("#  include", <dos/files.h>).
while IFS= read -r file; do
  folder=${file%%/*}
  [ -n "${may_include[$folder]+set}" ] || continue
  case "$file" in *_test.cc | *_testing.h) continue ;; esac
  allowed=" $folder ${may_include[$folder]} "
  while IFS= read -r included; do
    top=${included%%/*}
    [ "$top" != "$included" ] || continue
    # An angle include of a folder that is not the project's is a system header.
    [ -n "${may_include[$top]+set}" ] || [ -n "${outside_the_layers[$top]+set}" ] ||
      [ -d "$top" ] || continue
    [[ "$allowed" == *" $top "* ]] ||
      fail "$file: includes $included, but $folder/ may include only: ${may_include[$folder]:-nothing} (and itself)"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' "$file")
done < <(project_files '*.cc' '*.h')
exit $status
