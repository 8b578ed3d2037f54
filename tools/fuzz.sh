#!/bin/sh
# Builds the libFuzzer targets with clang in build/fuzz (the libraries they
# call instrumented for coverage, under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a given time, then reports
# per target the executions and the findings (inputs that crashed, leaked,
# hung or ran out of memory, kept in build/fuzz/findings/TARGET/).
#   tools/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target, 60 by default; the targets are fuzz_workspace,
# fuzz_component and fuzz_transfer by default; fuzz_picture, fuzz_image,
# fuzz_http_reply, fuzz_mime, fuzz_digest and fuzz_link when named. Each target's corpus
# starts from seeds of the suite's own fixtures and grows in
# build/fuzz/corpus/TARGET/ from run to run. Exits 1 when anything was
# found.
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
# A target's first corpus comes from the suite's own fixtures: the tests
# that make what it takes write them as seeds (tests/support/fuzz_seeds.h)
# when ZOLT_FUZZ_SEEDS names a folder. Each target's seeding tests, as
# PROGRAM:GTEST-FILTER, built here in this build (a clone may have no other).
seeders() {
  case $1 in
    fuzz_workspace) echo "unit_interp_workspace:WsImage.DamagedImages*" ;;
    fuzz_component) echo "unit_interp_files:Values.DamagedFilesGiveOnlyFileErrors" ;;
    fuzz_transfer) echo "unit_interp_sysfn:TransferFuzz.Mutated*" ;;
    fuzz_link) echo "unit_task:LinkCodec.RandomPackets*" ;;
    fuzz_picture) echo "unit_platform:Picture.DamagedBytes* unit_forms:IconTest.DamagedRecords*" ;;
    fuzz_http_reply) echo "unit_net:NetFuzz.HttpRepliesInPieces" ;;
    fuzz_mime) echo "unit_net:NetFuzz.MimeTextsParse:NetFuzz.MailTextsInPieces" ;;
    fuzz_digest) echo "unit_net:NetFuzz.MimeTextsParse" ;;
    *) echo "" ;;
  esac
}
# (The filters' stars are gtest's: no file names are expanded from them.)
set -f
build_targets=$targets
for t in $targets; do
  if [ -z "$(ls -A "$dir/corpus/$t" 2>/dev/null)" ]; then
    for s in $(seeders "$t"); do build_targets="$build_targets ${s%%:*}"; done
  fi
done
set +f
# shellcheck disable=SC2046,SC2086
cmake --build "$dir" -j "$jobs" --target $(echo $build_targets | tr ' ' '\n' | sort -u)

found_any=0
for t in $targets; do
  corpus=$dir/corpus/$t
  findings=$dir/findings/$t
  mkdir -p "$corpus" "$findings"
  # A corpus that is empty starts from the seeds its tests write (the
  # image target's from the image files of tests/fuzz/seeds/image, which
  # declare huge images); one that stays empty is said, and the target not
  # run from nothing.
  if [ -z "$(ls -A "$corpus")" ]; then
    seeds=$dir/seeds
    rm -rf "${seeds:?}/$t"
    mkdir -p "$seeds"
    : >"$dir/$t.seeds.log"
    set -f
    for s in $(seeders "$t"); do
      ZOLT_FUZZ_SEEDS=$seeds "$dir/bin/${s%%:*}" --gtest_filter="${s#*:}" >>"$dir/$t.seeds.log" 2>&1 || true
    done
    set +f
    if [ -d "$seeds/$t" ]; then cp "$seeds/$t"/* "$corpus"/; fi
    if [ "$t" = fuzz_image ]; then cp tests/fuzz/seeds/image/* "$corpus"/; fi
    if [ -z "$(ls -A "$corpus")" ]; then
      echo "$t: no seeds were written (log $dir/$t.seeds.log); not run" >&2
      found_any=1
      continue
    fi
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
