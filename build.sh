#!/usr/bin/env bash
# Sets up a Debian or Ubuntu machine for Mirvale, builds it, and runs the
# clock or the whole test suite.
#
#   ./build.sh run       install what is missing, build, and run the clock
#   ./build.sh test      install what is missing, build for Linux and for
#                        Windows, and run every test of both
#   ./build.sh windows   install what is missing and build build-windows/mirvale.exe
#                        with its zip, installer and checksums
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${MIRVALE_BUILD_DIR:-$here/build}
windows=${MIRVALE_WINDOWS_BUILD_DIR:-$here/build-windows}
what=${1:-run}

# What the build needs, from Debian's archive: the program on Qt, and the
# fonts and tools that go into it.
build_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libxcb-xfixes0-dev libx11-dev libfreetype-dev libharfbuzz-dev
  fonts-dejavu-extra fonts-wine fonts-comic-neue fonts-dejavu-core fonts-liberation
)
# The Windows program: mingw-w64, Wine to run it, GoogleTest's sources to
# build for it, the installer's tools and what reads the program file back.
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 googletest wixl msitools python3 python3-pefile
)
# What the tests use.
test_packages=(
  libgtest-dev libbenchmark-dev
  xvfb xauth openbox kwin-x11 kwin-wayland xwayland icewm trayer xfwm4 xfce4-panel xdotool x11-utils x11-xserver-utils x11-apps imagemagick faketime tzdata
  valgrind python3 python3-xlib python3-dbus python3-gi dbus-daemon dbus-x11 at-spi2-core python3-pyatspi desktop-file-utils appstream dpkg-dev file
  orca speech-dispatcher speech-dispatcher-audio-plugins x11-xkb-utils accerciser
  lintian man-db clang-format clang-tidy
  lxqt-panel sway waybar gnome-shell-extension-appindicator libkf5notifications-dev
)

install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The test run's builds fail on any warning, as CI's do; a user's build
# only reports them.
werror=OFF
[ "$what" != test ] || werror=ON

build_linux() {
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVALE_WERROR=$werror ${MIRVALE_CMAKE_ARGS:-}
  cmake --build "$build" -j"$(nproc)"
}

build_windows() {
  cmake -S "$here" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DMIRVALE_WERROR=$werror
  cmake --build "$windows" -j"$(nproc)"
}

case "$what" in
  run)
    install "${build_packages[@]}"
    build_linux
    exec "$build/mirvale"
    ;;
  test)
    install "${build_packages[@]}" "${windows_packages[@]}" "${test_packages[@]}"
    build_linux
    build_windows
    status=0
    (cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=$?
    (cd "$windows" && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=$?
    exit "$status"
    ;;
  windows)
    install "${build_packages[@]}" "${windows_packages[@]}"
    build_windows
    echo "$windows/mirvale.exe"
    ;;
  *)
    echo "usage: $0 run|test|windows" >&2
    exit 2
    ;;
esac
