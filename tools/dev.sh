#!/bin/sh
# Sets up, builds, runs and tests ZOLT on Debian 12.
#   tools/dev.sh run   [args]  build the programs and their plug-ins, then
#                              start the terminal session
#   tools/dev.sh test          build everything and run every test, then
#                              again under AddressSanitizer and
#                              UndefinedBehaviorSanitizer (in build/sanitize)
#   tools/dev.sh build         build everything, run nothing
# build/ has one configuration for all three (Release, warnings as errors), so
# that what one command compiled the next does not compile again; ccache,
# when installed, keeps objects between worktrees and clean clones.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="cmake ninja-build g++ ccache mold libgtest-dev libbenchmark-dev pkg-config libcairo2-dev libpango1.0-dev libgtk-3-dev libgdk-pixbuf-2.0-dev fonts-dejavu-core xvfb openbox xdotool x11-xkb-utils xkb-data xclip x11-apps poppler-utils curl xdg-utils libsqlite3-dev libffi-dev zlib1g-dev libedit-dev strace libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good python3 libwebkit2gtk-4.1-dev libmagickwand-6.q16-6"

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

# The compiler goes through ccache when it is there. Paths under this
# folder are taken relative to it (and the build folder's own path is left
# out of what ccache compares), so that other worktrees and fresh clones
# find the same objects.
launcher() {
  if command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
}
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

configure() {  # configure <dir> [cmake options...]
  dir=$1
  shift
  # shellcheck disable=SC2046
  cmake -S . -B "$dir" -G Ninja $(launcher) "$@" >/dev/null
}

# The one configuration of build/.
configure_main() { configure build -DCMAKE_BUILD_TYPE=Release -DZOLT_WERROR=ON; }

jobs() { nproc 2>/dev/null || echo 2; }

# Before the first build (no build/ yet), how long it may take on this
# machine: the processor-minutes each part took with an empty compiler
# cache, shared among the cores (measured; see docs/testing.md): the
# programs, everything, and what `test` adds (both suites and the sanitizer
# build).
PROGRAMS_CPU_MINUTES=13
EVERYTHING_CPU_MINUTES=28
SANITIZER_CPU_MINUTES=67
estimate() {  # estimate run|build|test
  [ -f build/build.ninja ] && return 0
  n=$(jobs)
  case $1 in
    run) m=$PROGRAMS_CPU_MINUTES; what="the programs" ;;
    build) m=$EVERYTHING_CPU_MINUTES; what="everything" ;;
    *) m=$((EVERYTHING_CPU_MINUTES + SANITIZER_CPU_MINUTES)); what="everything and the tests, twice" ;;
  esac
  echo "First build of $what: about $(((m + n - 1) / n)) minutes on $n cores (much less when ccache already holds the objects)." >&2
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
  build)
    install_packages
    estimate build
    configure_main
    cmake --build build
    ;;
  run)
    install_packages
    estimate run
    configure_main
    # Progress goes to the standard error, so that the session's output
    # stays the program's alone.
    cmake --build build --target programs >&2
    # At a desktop the environment; piped input or no display: the terminal
    # session.
    if [ -t 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
      exec build/bin/zolt "$@"
    fi
    exec build/bin/zolt-term "$@"
    ;;
  test)
    install_packages
    estimate test
    configure_main
    cmake --build build
    # Twice as many tests as cores: much of a test's time is a wait for an
    # X server, a child or the network, and no test's bound is a loaded
    # machine's clock.
    ctest --test-dir build --output-on-failure -j "$(($(jobs) * 2))"
    configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON -DZOLT_WERROR=ON
    cmake --build build/sanitize
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/sanitize --output-on-failure -j "$(($(jobs) * 2))"
    ;;
  *)
    echo "usage: tools/dev.sh run|test|build" >&2
    exit 2
    ;;
esac
