#!/usr/bin/env bash
# Fails when a subsystem includes a header of a folder above it. The folders, bottom up, and
# what each may include besides itself (docs/architecture.md draws the same layers); tests
# (*_test.cc) and test support headers (*_testing.h and those that include tests/) may
# include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_include=(
  [platform]=""
  [dos]="platform"
  [journal]="dos platform"
  [unzip]="dos platform"
  [disks]="unzip dos platform"
  [script]="dos platform"
  [ui]="script journal dos platform"
  [machine]="ui script dos platform"
  [engine]="ui script unzip disks journal dos platform"
  [sysfiles]="ui script dos platform"
  [viewer]="engine ui script dos platform"
  [plain]="viewer ui script dos platform"
  [app]="plain viewer sysfiles engine machine ui script disks unzip journal dos platform"
)

status=0
for folder in "${!may_include[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" $folder ${may_include[$folder]} "
  while IFS= read -r file; do
    case "$file" in *_test.cc | *_testing.h) continue ;; esac
    grep -q '^#include "tests/' "$file" && continue
    while IFS= read -r included; do
      top=${included%%/*}
      if [[ "$allowed" != *" $top "* ]]; then
        echo "$file: includes $included, but $folder/ may include only: ${may_include[$folder]:-nothing} (and itself)" >&2
        status=1
      fi
    done < <(sed -n 's/^#include "\([a-z_]*\/[^"]*\)".*/\1/p' "$file")
  done < <(find "$folder" -name '*.cc' -o -name '*.h' | sort)
done
exit $status
