#!/usr/bin/env bash
# Fails when clang-tidy finds anything (the checks of the project's .clang-tidy) in the
# project's own C++ files: the sources of a build tree's compile_commands.json that are the
# project's (scripts/project-files.sh), with the project's headers they include. Installs
# clang-tidy where it is missing.
# Usage: scripts/check-tidy.sh [BUILD_DIR] [FILE...]   (default build-test, every source)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/project-files.sh

build_dir=${1:-build-test}
shift || true
if ! command -v clang-tidy >/dev/null; then need_packages "the clang-tidy check" clang-tidy; fi
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "check-tidy: no $build_dir/compile_commands.json: configure the build tree first" >&2
  echo "(scripts/setup.sh --tests $build_dir)" >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  # The project's files that the tree compiles (the benchmarks only where it was configured with
  # WRENFOLD_BENCH=ON), never one that the build generates.
  mapfile -t files < <(project_files '*.cc' |
    grep -Fxf <(sed -n "s|^ *\"file\": \"$PWD/\(.*\)\",\?$|\1|p" \
      "$build_dir/compile_commands.json"))
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-tidy: no source of the project in $build_dir/compile_commands.json" >&2
  exit 1
fi

# The compiler's own warnings belong to the build (GCC, -Werror): here they are no errors, so
# that the checks' filter leaves them out and only a finding of a check fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet --extra-arg=-Wno-error \
    >"$log" 2>&1 || status=$?
# Without clang-tidy's count of each file's warnings, most of them the compiler's, left out.
counts='^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings'
grep -vE "$counts" "$log" || true
if [ "$status" -ne 0 ]; then
  echo "check-tidy: findings in the files above (${#files[@]} files checked)" >&2
  exit 1
fi
echo "check-tidy: no findings in ${#files[@]} files"
