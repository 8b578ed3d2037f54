#!/bin/sh
# Builds the libFuzzer targets with clang in build/fuzz (the libraries they
# call instrumented for coverage, under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a given time, then reports
# per target the executions and the findings (inputs that crashed, leaked,
# hung or ran out of memory, kept in build/fuzz/findings/TARGET/).
#   tools/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target, 60 by default; the targets are fuzz_workspace,
# fuzz_component and fuzz_transfer by default; fuzz_picture, fuzz_image,
# fuzz_http_reply, fuzz_mime and fuzz_digest when named. Each target's corpus
# grows in build/fuzz/corpus/TARGET/ from run to run. Exits 1 when anything
# was found.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_workspace fuzz_component fuzz_transfer}
dir=build/fuzz

if ! command -v clang++ >/dev/null 2>&1; then
  echo "installing: clang" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends clang
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DZOLT_FUZZ=ON >/dev/null
# The workspace target's first corpus comes from the suite's own fuzz loop:
# its test program, built here in this build (a clone may have no other).
seeder=unit_interp_workspace
build_targets=$targets
for t in $targets; do
  if [ "$t" = fuzz_workspace ] && [ -z "$(ls -A "$dir/corpus/$t" 2>/dev/null)" ]; then
    build_targets="$build_targets $seeder"
  fi
done
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" --target $build_targets

found_any=0
for t in $targets; do
  corpus=$dir/corpus/$t
  findings=$dir/findings/$t
  mkdir -p "$corpus" "$findings"
  # The workspace images of the suite's own fuzz loop start the corpus
  # (written before its loop runs, half a minute here). A corpus that stays
  # empty is said, and the target not run from nothing.
  if [ "$t" = fuzz_workspace ] && [ -z "$(ls -A "$corpus")" ]; then
    ZOLT_WS_SEEDS=$corpus "$dir/bin/$seeder" --gtest_filter='WsImage.DamagedImages*' >"$dir/$t.seeds.log" 2>&1 ||
      true
    if [ -z "$(ls -A "$corpus")" ]; then
      echo "$t: no seed images were written (log $dir/$t.seeds.log); not run" >&2
      found_any=1
      continue
    fi
  fi
  # Image files that declare huge images start the image corpus.
  if [ "$t" = fuzz_image ] && [ -z "$(ls -A "$corpus")" ]; then
    cp tests/fuzz/seeds/image/* "$corpus"/
  fi
  log=$dir/$t.log
  before=$(ls "$findings" | wc -l)
  # The libraries' own caches (fontconfig's, Pango's, GLib's) are not
  # leaks of the code under test: the suite's suppressions hold here too.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/platform/lsan.supp} \
    "$dir/bin/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  after=$(ls "$findings" | wc -l)
  new=$((after - before))
  echo "$t: ${runs:-0} executions, $new new findings ($after in $findings), log $log"
  [ "$new" -gt 0 ] && found_any=1
done
exit $found_any
