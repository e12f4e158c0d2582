#!/usr/bin/env bash
# Inside the i686 guest: runs the tests of an i686 build tree under the
# 32-bit Wine, with the Wine set-up that the image's first boot made.
#   run-tests.sh <build> <run folder> <parallel jobs>
# Every GoogleTest program runs once with all its tests, several at a time
# (those that show windows on the display one after the other), then ctest
# runs every test as in the win64 configuration: the GUI scripts for real,
# as many at a time as there are jobs, each on a display of its own, and
# the GoogleTest cases answered from those runs (scripts/wine-test-once).
# ctest's log is <run folder>/ctest.log.
set -uo pipefail
build=$1 run=$2 jobs=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
export YUL_WINE_BITS=32 TZ=UTC YUL_SHOT_PREFIX=i686-
root=$build/wine
results=$build/test-runs
programs=$build/test-programs.txt

# What the tests write stays on the guest's scratch disk (/var/tmp): each
# display's Wine set-up, an overlay of the prepared one, which stays as it
# is, and the GUI scripts' scratch folders (the share keeps neither the
# fractions of file times nor the attributes that Wine keeps in extended
# attributes, which the scripts compare).
wine_setup() {
  local at=$1 changes=/var/tmp/wine-changes/$2
  mkdir -p "$at" "$changes/upper" "$changes/work"
  mount -t overlay overlay \
    -o "lowerdir=/var/lib/yul-wine,upperdir=$changes/upper,workdir=$changes/work" "$at"
}
modprobe overlay
wine_setup "$root" 0 || exit 1
while read -r tests; do
  work=$(dirname "$tests")/gui-work
  mkdir -p "$work" "/var/tmp$work"
  mount --bind "/var/tmp$work" "$work" || exit 1
done < <(grep -l gui-run.sh "$build"/tests/*/CTestTestfile.cmake)
"$src/scripts/test-env.sh" start "$root" || exit 1
rm -rf "$results"

# The GUI scripts run as many at a time as there are jobs, each on a
# display of its own with its own Wine set-up: under emulation a script
# spends most of its time starting Wine programs, one after the other.
# ctest hands each script a display of resources.json; gui-run.sh takes
# <root>-N for display N (display 0 is the root itself).
displays='{"id": "0", "slots": 1}'
for lane in $(seq 1 $(( jobs - 1 ))); do
  wine_setup "$root-$lane" "$lane" || exit 1
  "$src/scripts/test-env.sh" start "$root-$lane" || exit 1
  displays="$displays, {\"id\": \"$lane\", \"slots\": 1}"
done
cat > "$run/resources.json" <<EOF
{"version": {"major": 1, "minor": 0}, "local": [{"display": [$displays]}]}
EOF

run_program() {
  local folder=$1 program=$2 start=$SECONDS
  (cd "$folder" && "$src/scripts/wine-test-once" "$root" "$results" "$program" --gtest_list_tests) \
    > /dev/null 2>&1
  echo "ran $(basename "$program") in $(( SECONDS - start )) s (exit code" \
    "$(cat "$results/$(basename "$program")/status" 2>/dev/null || echo none))"
}
# test-programs.txt has one line a program: its working folder, the program,
# and "display" when it takes the display's lock. The display's users form
# one lane, which counts as one of the jobs.
start=$SECONDS
while IFS=$'\t' read -r folder program lock; do
  [ "$lock" = display ] && run_program "$folder" "$program"
done < "$programs" &
running=1
while IFS=$'\t' read -r folder program lock; do
  [ "$lock" = display ] && continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$(( running - 1 ))
  fi
  run_program "$folder" "$program" &
  running=$(( running + 1 ))
done < "$programs"
wait
echo "test programs ran in $(( SECONDS - start )) s"

start=$SECONDS
ctest --test-dir "$build" --output-on-failure -j"$jobs" --resource-spec-file "$run/resources.json" \
  > "$run/ctest.log" 2>&1
echo "ctest ran in $(( SECONDS - start )) s"
"$src/scripts/test-env.sh" stop "$root"
for lane in $(seq 1 $(( jobs - 1 ))); do
  "$src/scripts/test-env.sh" stop "$root-$lane"
done
exit 0
