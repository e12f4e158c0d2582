#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build at once for a given time, each
# from its corpus, the build's seeds and the kept regression inputs, and
# prints per target the executions, the coverage reached, the findings
# (crash, leak, timeout and out-of-memory inputs) and the slow inputs (over
# ten seconds, wall clock), all kept in the run folder.
#   fuzz-campaign.sh SECONDS [JOBS] [TARGET...]
# JOBS targets run in parallel (default: YUL_JOBS, else every core); with
# FUZZ_RUNS set, a target also stops after that many executions. With
# FUZZ_PROCS=n each target is worked by n processes on its one corpus (each
# takes up the others' new inputs as it goes); a target then counts as n
# jobs, and its line sums their executions and speeds. Targets default to
# every fuzz test of the fuzz build (so no program left behind by an older
# layout). The run folder is $BUILD_ROOT/fuzz-campaign/<target>/, with a log
# per process (log, log.1, ...).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD_ROOT:-$root/build}
seconds=${1:?usage: fuzz-campaign.sh SECONDS [JOBS] [TARGET...]}
jobs=${2:-${YUL_JOBS:-$(nproc)}}
shift $(($# < 2 ? $# : 2))
out=$build/fuzz-campaign
mkdir -p "$out"
# The sanitizer keeps 256 MiB of freed memory out of use by default, so most
# allocations land on fresh pages; 16 MiB still holds every recent free of
# one input (larger blocks are unmapped at once, where a late use faults) and
# runs the small-input targets about three times as fast. Shadow memory on
# huge pages takes a third off the targets that map and poison large PPM
# models (the shadow of each takes far fewer page faults).
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16:no_huge_pages_for_shadow=0
procs=${FUZZ_PROCS:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ctest --test-dir "$build/fuzz" -N | sed -nE 's/^ *Test +#[0-9]+: ([a-z0-9_]+_fuzz)$/\1/p' | sort)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets under $build/fuzz"; exit 1; }

# The log of process k of a target: log, then log.1, log.2, ...
log_name() { if [ "$1" -eq 0 ]; then echo log; else echo "log.$1"; fi; }

run_one() {
  local name=$1 program dir k
  program=$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -n 1)
  dir=$out/$name
  mkdir -p "$dir/corpus" "$dir/findings"
  rm -f "$dir"/log.*
  local inputs=("$dir/corpus")
  for extra in "$build/fuzz/fuzz-seeds/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  for ((k = 0; k < procs; k++)); do
    "$program" -max_total_time="$seconds" ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/findings/" "${inputs[@]}" \
      > "$dir/$(log_name "$k")" 2>&1 &
  done
  local status=0
  for ((k = 0; k < procs; k++)); do
    wait -n || status=$?
  done
  echo "$status" > "$dir/rc"
}
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - procs))
  fi
  run_one "$name" &
  running=$((running + procs))
done
wait

status=0
printf '%-28s %14s %10s %9s %9s %s\n' target executions exec/s coverage findings slow
for name in "${targets[@]}"; do
  dir=$out/$name
  execs=0 speed=0 cov=0
  for ((k = 0; k < procs; k++)); do
    log=$dir/$(log_name "$k")
    n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    v=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    c=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | grep -o '[0-9]*')
    [ -n "$n" ] && [ "$execs" != "?" ] && execs=$((execs + n)) || execs="?"
    [ -n "$v" ] && [ "$speed" != "?" ] && speed=$((speed + v)) || speed="?"
    [ -n "$c" ] && [ "$c" -gt "$cov" ] && cov=$c
  done
  findings=$(find "$dir/findings" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$dir/findings" -type f -name 'slow-unit-*' | wc -l)
  printf '%-28s %14s %10s %9s %9s %s\n' "$name" "$execs" "$speed" "$cov" "$findings" "$slow"
  find "$dir/findings" -type f -printf '    %p\n'
  if [ "$findings" -gt 0 ] || [ "$(cat "$dir/rc")" != 0 ]; then
    status=1
  fi
done
exit "$status"
