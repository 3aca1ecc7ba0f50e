#!/usr/bin/env bash
# Sets up, builds, and runs the installer on the bundled example disks, installing into a
# temporary drive C whose location is printed at the end. Installs only what building and
# running needs (scripts/packages.sh names it).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/wrenfold ]; then
  echo "First run: installing the missing packages and building take under a minute on a fast"
  echo "line (20 seconds with 15 cores); later runs start the installer at once."
fi
scripts/setup.sh build -DWRENFOLD_TESTS=OFF
# The example's SETUP.BAT is a DOS batch file: it runs in DOSBox where the release has it.
. scripts/packages.sh
if ! package_installed dosbox && ! command -v dosbox >/dev/null; then
  if package_available dosbox; then
    (need_packages "running the example's SETUP.BAT in DOSBox" dosbox) || true
  fi
fi
if ! command -v dosbox >/dev/null; then
  echo "DOSBox cannot be installed here: the example's SETUP.BAT will be listed as not run."
fi
drive_c=$(mktemp -d "${TMPDIR:-/tmp}/wrenfold-drive-c.XXXXXX")
status=0
build/wrenfold --drive "C=$drive_c" examples/disk1 examples/disk2 || status=$?
echo "Installer exit status: $status"
echo "Drive C was $drive_c:"
find "$drive_c" | sed "s|^$drive_c|C:|" | head -50
exit $status
