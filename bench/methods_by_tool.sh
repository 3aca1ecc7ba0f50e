#!/usr/bin/env bash
# Which methods each common extractor opens: the archives the test suite makes
# (tests/support/make_method_archives.py) and its legacy fixtures, each tested by
# wrenfold-unzip, bsdtar, 7z and Python's zipfile. A cell is "yes" when the tool's test of the
# archive succeeds and every member it extracts matches, "no" otherwise.
# Usage: [ARCHIVES='a.zip ...'] bench/methods_by_tool.sh [WRENFOLD_UNZIP]
#        (default: build/wrenfold-unzip)
set -uo pipefail
cd "$(dirname "$0")/.."
unzip_tool=$(realpath "${1:-build/wrenfold-unzip}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 tests/support/make_method_archives.py "$work" --many </dev/null >/dev/null
legacy=tests/data/zip/legacy
cp "$legacy/shrink.zip" "$legacy/reduce1.zip" "$legacy/reduce4.zip" "$legacy/implode8lit.zip" \
  "$work/"

# Each tool extracts into a fresh directory; the members are compared with the expected bytes
# (the legacy fixtures' with their inputs).
expected_of() {
  case $1 in
    shrink.zip|reduce*.zip|implode*.zip) echo "$legacy/inputs" ;;
    *) echo "$work/expected" ;;
  esac
}
matches() {  # DIR ARCHIVE: every file in DIR equals its expected counterpart (case aside)
  local dir=$1 expected
  expected=$(expected_of "$2")
  [ -n "$(ls -A "$dir" 2>/dev/null)" ] || return 1
  [ "$2" = many.zip ] && { [ "$(ls "$dir" | wc -l)" -eq 65600 ]; return; }
  for file in "$dir"/*; do
    local name
    name=$(basename "$file")
    local want
    want=$(find "$expected" -maxdepth 1 -iname "$name" | head -1)
    [ -n "$want" ] && cmp -s "$file" "$want" || return 1
  done
}
try() {  # TOOL ARCHIVE
  local out="$work/out.$1.$2"
  mkdir -p "$out"
  local archive="$work/$2"
  case $1 in
    wrenfold-unzip) "$unzip_tool" -q -P secret -d "$out" "$archive" ;;
    bsdtar) bsdtar -x -f "$archive" -C "$out" --passphrase secret ;;
    7z) 7z x -y -bso0 -bse0 -psecret -o"$out" "$archive" ;;
    zipfile) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2], pwd=b"secret")' "$archive" "$out" ;;
  esac </dev/null >/dev/null 2>&1 && matches "$out" "$2" && echo yes || echo no
}
printf '| archive | %s | %s | %s | %s |\n|---|---|---|---|---|\n' wrenfold-unzip bsdtar 7z zipfile
# ARCHIVES (the environment) may name fewer of them.
for archive in ${ARCHIVES:-py_stored.zip py_deflated.zip deflate64.zip py_bzip2.zip py_lzma.zip \
               xz.zip zstd.zip zipcrypto.zip aes.zip shrink.zip reduce1.zip reduce4.zip \
               implode8lit.zip many.zip}; do
  printf '| %s |' "$archive"
  for tool in wrenfold-unzip bsdtar 7z zipfile; do printf ' %s |' "$(try $tool $archive)"; done
  echo
done
