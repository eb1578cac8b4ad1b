# Shared by scripts/run and scripts/test: install what a fresh Debian machine lacks, then
# configure and build incrementally into build/<flavour>.

VELTRO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

VELTRO_APT_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev
  libcli11-dev nlohmann-json3-dev libxxhash-dev libarchive-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-comic-neue fonts-liberation fonts-dejavu-core
  xdg-utils shared-mime-info desktop-file-utils libglib2.0-bin
)

# What scripts/test needs beyond that: a sound server the sound test can listen on.
VELTRO_TEST_APT_PACKAGES=(pulseaudio pulseaudio-utils)

# What scripts/walkthrough needs: a display of its own (Xvfb) with a window manager (Openbox),
# xdotool for the mouse and keys, scrot for the pictures and bsdtar for the mods' zips.
VELTRO_WALKTHROUGH_APT_PACKAGES=(xvfb openbox xdotool scrot libarchive-tools)

# What scripts/package needs beyond that: dpkg-shlibdeps (dpkg-dev) and file find the Debian
# package's dependencies.
VELTRO_PACKAGING_APT_PACKAGES=(dpkg-dev file)

# What the Windows build and its tests need beyond that: the mingw-w64 cross compilers (the
# posix-thread ones) and Wine. On Debian 12 the wine package alone runs 32-bit programs only;
# wine64 brings the loader for 64-bit ones.
VELTRO_WINDOWS_APT_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64)

# What scripts/windows-deps needs to fetch, unpack and build Debian's source packages: apt's
# source fetch unpacks through dpkg-source (dpkg-dev) and checks signatures with gpgv; the
# compression libraries build with make and autotools.
VELTRO_WINDOWS_DEPS_APT_PACKAGES=(dpkg-dev gpgv patch xz-utils make autoconf automake libtool)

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

# start_sound_server FOLDER: a PulseAudio server of our own with one null sink, its socket,
# home and runtime folders inside FOLDER, so nothing of the machine's own sound is touched;
# PULSE_SERVER points at it. It runs in the foreground of a background job (no daemon to
# lose), never exits for idleness, and is ended by stop_sound_server. When it cannot start,
# the sound test says why it skipped.
start_sound_server() {
  local dir=$1 i
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  printf '%s\n' \
    "load-module module-null-sink sink_name=veltro_test_sink" \
    "load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    "set-default-sink veltro_test_sink" >"$dir/server.pa"
  # As root (CI) the server warns that it is meant for users, and runs as one all the same.
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
    XDG_STATE_HOME="$dir/home/.state" \
    pulseaudio --system=false --daemonize=no --use-pid-file=false --exit-idle-time=-1 \
      -n -F "$dir/server.pa" --log-target="file:$dir/server.log" </dev/null >/dev/null 2>&1 &
  VELTRO_SOUND_SERVER_PID=$!
  export PULSE_SERVER="unix:$dir/native"
  for i in $(seq 50); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$VELTRO_SOUND_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "warning: the test sound server did not start (see $dir/server.log); the sound test will skip" >&2
  stop_sound_server
  unset PULSE_SERVER
}

stop_sound_server() {
  [ -n "${VELTRO_SOUND_SERVER_PID:-}" ] || return 0
  kill "$VELTRO_SOUND_SERVER_PID" 2>/dev/null || true
  wait "$VELTRO_SOUND_SERVER_PID" 2>/dev/null || true
  VELTRO_SOUND_SERVER_PID=
}

# build_flavour NAME CMAKE_ARGS...: configure once, then build what changed.
build_flavour() {
  local name=$1; shift
  local dir="$VELTRO_ROOT/build/$name"
  # A compiler cache, when the machine has one, makes a fresh checkout's first build cheap.
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout, so another clone of the same sources hits the cache too.
    export CCACHE_BASEDIR="$VELTRO_ROOT" CCACHE_NOHASHDIR=true
  fi
  cmake -S "$VELTRO_ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null || die "configuring the $name build failed"
  cmake --build "$dir" || die "the $name build failed"
}

# build_windows: veltro-installer.exe, veltro.exe, veltro-screenshots.exe and the test programs
# for 64-bit Windows, in build/windows, with Qt for Windows from scripts/windows-deps's cache
# (built there first when it is missing: about twenty minutes of CPU time, once per machine).
# Optimised for size, as that Qt is: CMake's Release means -O3 here, which costs a third more
# compiler time than -Os for programs whose time goes to the disk and the player.
# VELTRO_WINDOWS_UI=0 leaves the desktop program and its widget tests out.
build_windows() {
  ensure_packages "${VELTRO_WINDOWS_APT_PACKAGES[@]}"
  # What veltro.exe reads mod archives with, built once into the cache every clone shares.
  "$VELTRO_ROOT/scripts/windows-deps" zlib bzip2 xz libarchive >&2
  local ui=(-DVELTRO_BUILD_UI=OFF) qt
  if [ "${VELTRO_WINDOWS_UI:-1}" = 1 ]; then
    qt=$("$VELTRO_ROOT/scripts/windows-deps" --print-prefix qtbase)
    if [ ! -f "$qt/.veltro-built" ]; then
      "$VELTRO_ROOT/scripts/windows-deps" qtbase >&2 || die "Qt for Windows could not be built"
    fi
    # Debian's own Qt serves the cross build as its host Qt (moc, rcc, uic).
    ui=(-DVELTRO_BUILD_UI=ON -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  fi
  build_flavour windows -DCMAKE_TOOLCHAIN_FILE="$VELTRO_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel "${ui[@]}" -DVELTRO_BUILD_BENCH=OFF -DVELTRO_HOST_ASSETGEN= "$@"
}

# check_windows_dlls EXE...: each program needs no DLL but Windows' own, so it runs from any
# folder it is copied to. objdump lists the DLLs a program imports.
VELTRO_WINDOWS_OWN_DLLS='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|winmm|ws2_32|uxtheme|dwmapi|d2d1|dwrite|d3d11|d3d9|dxgi|imm32|shlwapi|version|wtsapi32|msvcrt|setupapi|netapi32|userenv|crypt32|bcrypt|ntdll|shcore|authz|mpr|winspool\.drv|api-ms-win-[a-z0-9-]+)(\.dll)?$'
check_windows_dlls() {
  local exe foreign
  for exe in "$@"; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' \
      | grep -viE "$VELTRO_WINDOWS_OWN_DLLS" || true)
    [ -z "$foreign" ] || die "$(basename "$exe") needs DLLs that are not Windows' own: $(echo $foreign)"
  done
}

# enter_wine_sandbox FOLDER: Wine keeps everything in a prefix of its own, made afresh in FOLDER,
# and links the user's folders into it: HOME points into FOLDER too, so nothing of the real home
# is touched. No display: Wine's dialogs (its Mono and Gecko installers) are switched off and
# nothing waits for a window. The caller ends the Wine server (wineserver -k) when done.
enter_wine_sandbox() {
  local dir=$1
  mkdir -p "$dir/home" "$dir/tmp"
  export HOME="$dir/home" TMPDIR="$dir/tmp" WINEPREFIX="$dir/prefix" WINEDEBUG=-all
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  unset DISPLAY WAYLAND_DISPLAY
  # One Wine server for the whole run: every program would otherwise start its own. Started with
  # its output away, as are the services wineboot starts, so nothing of Wine holds a pipe open.
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 || true
  wineboot -i >/dev/null 2>&1 || die "wineboot could not make a Wine prefix in $WINEPREFIX"
  # Qt's offscreen platform on Windows reads its fonts from one folder, and a Wine prefix has no
  # Windows fonts: give it the look-alikes the Linux build draws with, so pictures match.
  mkdir -p "$dir/fonts"
  ln -sf /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf \
    /usr/share/fonts/opentype/comic-neue/*.otf "$dir/fonts/"
  export WINEQT_QPA_FONTDIR="Z:$dir/fonts"
}
