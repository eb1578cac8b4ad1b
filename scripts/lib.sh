# Shared by scripts/run and scripts/test: install what a fresh Debian machine lacks, then
# configure and build incrementally into build/<flavour>.

VELTRO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

VELTRO_APT_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev
  libcli11-dev nlohmann-json3-dev libxxhash-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-comic-neue fonts-liberation fonts-dejavu-core
  xdg-utils shared-mime-info desktop-file-utils libglib2.0-bin
)

# What scripts/package needs beyond that: dpkg-shlibdeps (dpkg-dev) and file find the Debian
# package's dependencies.
VELTRO_PACKAGING_APT_PACKAGES=(dpkg-dev file)

die() { echo "error: $*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else die "need root (or sudo) to run: $*"
  fi
}

ensure_packages() {
  local missing=() pkg
  for pkg in "${VELTRO_APT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  as_root apt-get update -qq || die "apt-get update failed; cannot install ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || die "could not install: ${missing[*]}"
}

# build_flavour NAME CMAKE_ARGS...: configure once, then build what changed.
build_flavour() {
  local name=$1; shift
  local dir="$VELTRO_ROOT/build/$name"
  cmake -S "$VELTRO_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || die "configuring the $name build failed"
  cmake --build "$dir" || die "the $name build failed"
}
