#!/bin/sh
# Sets up, builds, runs and tests ZOLT on Debian 12.
#   tools/dev.sh run   [args]  build and start the terminal session
#   tools/dev.sh test          build and run every test, then again under
#                              AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/dev.sh build         build only
set -eu
cd "$(dirname "$0")/.."

PACKAGES="cmake ninja-build g++ libgtest-dev libbenchmark-dev pkg-config libcairo2-dev libpango1.0-dev libgtk-3-dev libgdk-pixbuf-2.0-dev fonts-dejavu-core xvfb xdotool x11-apps poppler-utils libsqlite3-dev libffi-dev python3"

install_packages() {
  missing=""
  for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "installing:$missing" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
}

build() {  # build <dir> [cmake options...]
  dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}

jobs() { nproc 2>/dev/null || echo 2; }

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
  build)
    install_packages
    build build -DCMAKE_BUILD_TYPE=Release
    ;;
  run)
    install_packages
    build build -DCMAKE_BUILD_TYPE=Release >/dev/null
    exec build/bin/zolt-term "$@"
    ;;
  test)
    install_packages
    build build -DCMAKE_BUILD_TYPE=Release -DZOLT_WERROR=ON
    ctest --test-dir build --output-on-failure -j "$(jobs)"
    build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON -DZOLT_WERROR=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/sanitize --output-on-failure -j "$(jobs)"
    ;;
  *)
    echo "usage: tools/dev.sh run|test|build" >&2
    exit 2
    ;;
esac
