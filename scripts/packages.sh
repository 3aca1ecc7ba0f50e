# Sourced by the set-up scripts: installs the Debian packages one step needs, saying which and
# why, with apt's own report of what it fetches. Recommends are left out, so that a step gets
# what it names and no more.

# True when the package is installed.
package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Runs apt-get, as root or through sudo; false when this user can do neither.
as_root_apt() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 "$@"
  else
    return 1
  fi
}

# How this user can run apt-get: as root directly, through sudo where there is one, otherwise
# by becoming root first (a minimal system has no sudo).
install_hint() {
  if [ "$(id -u)" -eq 0 ]; then
    echo "Install them with:"
  elif command -v sudo >/dev/null; then
    echo "Install them with: sudo"
  else
    echo "Install them as root (su -, or however this system grants it) with:"
  fi
}

# True when the release offers the package (an installation candidate exists). Reads the
# package lists first where a fresh machine has none yet.
package_available() {
  if ! compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
    as_root_apt update >/dev/null || true
  fi
  local candidate
  candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

# need_packages PURPOSE PACKAGE...: installs the packages that are missing, or exits with the
# command to run when this user cannot install them.
need_packages() {
  local purpose=$1
  shift
  local missing=()
  for package in "$@"; do package_installed "$package" || missing+=("$package"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing the packages for $purpose: ${missing[*]}"
  if ! as_root_apt update; then
    echo "Missing packages for $purpose: ${missing[*]}" >&2
    echo "$(install_hint) apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root_apt install -y --no-install-recommends "${missing[@]}"
}

# What building and running the installer needs; wrenfold-unzip adds the bzip2, LZMA/XZ and
# Zstandard libraries.
build_packages=(g++ make cmake pkg-config libncurses-dev nlohmann-json3-dev libbz2-dev liblzma-dev
                libzstd-dev)
# What the test suite adds: GoogleTest, libvterm for the screen tests, zlib as the ZIP engine's
# independent check, the tools that make and check the Debian package, dosfstools and mtools,
# which make the floppy images the image reader is tested on, xorriso, which makes its CD-ROM
# images, clang-format for the layout check, clang-tidy for scripts/check-tidy.sh, DOSBox, in
# which the disks' programs run, 7-Zip, bsdtar, zstd and xz, which make and check the
# archives of wrenfold-unzip's methods, and e2fsprogs and mount (mkfs.ext4, losetup) for the
# simulated power cut on a loop device.
test_packages=(libgtest-dev libgmock-dev libvterm-dev zlib1g-dev dpkg-dev file lintian
               dosfstools mtools xorriso clang-format clang-tidy dosbox p7zip-full
               libarchive-tools zstd xz-utils e2fsprogs mount)
