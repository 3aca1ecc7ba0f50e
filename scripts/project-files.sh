# Sourced by the code checks: project_files PATTERN... prints the project's files whose names
# match the shell patterns, one a line: the files git tracks, or, in a copy without git (an
# unpacked archive, a fresh machine given only the tree), every such file outside .git and the
# build directories.
project_files() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@"
    return
  fi
  local names=() pattern
  for pattern in "$@"; do names+=(${names[@]:+-o} -name "$pattern"); done
  find . \( -type d \( -name 'build*' -o -name .git \) \) -prune -o \
    -type f \( "${names[@]}" \) -print | sed 's|^\./||' | LC_ALL=C sort
}
