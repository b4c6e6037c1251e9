#!/usr/bin/env bash
# Sets up a Debian or Ubuntu machine for Mirvale, builds it, and runs the
# clock or the whole test suite.
#
#   ./build.sh run     install what is missing, build, and run the clock
#   ./build.sh test    install what is missing, build, and run every test
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${MIRVALE_BUILD_DIR:-$here/build}
what=${1:-run}

# What the build and the tests need, from Debian's archive.
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libfreetype-dev libharfbuzz-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-extra fonts-wine fonts-comic-neue fonts-dejavu-core fonts-liberation
  xvfb xauth openbox trayer xfwm4 xfce4-panel xdotool x11-utils x11-apps imagemagick faketime tzdata
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  valgrind python3 python3-xlib python3-dbus python3-gi dbus-daemon desktop-file-utils appstream dpkg-dev file
  lintian man-db
  g++-mingw-w64-x86-64-posix wine wine64 wixl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${MIRVALE_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"

case "$what" in
  run)
    exec "$build/mirvale"
    ;;
  test)
    cd "$build"
    exec ctest --output-on-failure -j"$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
