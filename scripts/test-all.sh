#!/usr/bin/env bash
# Installs what is missing, builds the configurations and runs every test
# that can run here: native (ASan+UBSan), native 32-bit (qemu), Windows x86_64
# (Wine), the shipped i686 module and the win32 build's tests in an emulated
# guest (scripts/i686-guest.sh), the fuzz targets for a bounded time, one
# short benchmark pass, the format check and the include check.
#   test-all.sh [configuration...]   (default: all of them)
# win32 alone is built only. YUL_JOBS sets the parallelism (default: every
# core).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$(cd "$here/.." && pwd)/build}
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(native native32 win32 win64 i686 fuzz bench)
mkdir -p "$BUILD_ROOT"
"$here/install-deps.sh" || exit 1

wants() {
  local c
  for c in "${configs[@]}"; do [ "$c" = "$1" ] && return 0; done
  return 1
}

failures=$(mktemp)
wine_root=$BUILD_ROOT/win64/wine
wine_started=
# A run that stops early takes the guest down with it, and the making of
# its image.
stop_guest() {
  local pid
  for pid in $(pgrep -P "$1"); do stop_guest "$pid"; done
  kill "$1" 2>/dev/null
}
cleanup() {
  [ -z "${image_job:-}" ] || stop_guest "$image_job"
  [ -z "${guest_job:-}" ] || stop_guest "$guest_job"
  [ -z "$wine_started" ] || "$here/test-env.sh" stop "$wine_root"
  rm -f "$failures"
}
trap cleanup EXIT

# The guest works beside the rest: its image is made (or found in the
# cache) while the builds run, and its tests run, once win32 is built, while
# the other configurations build and test; the run ends with its results.
guest_log=$BUILD_ROOT/i686.guest.log
others=("${configs[@]}")
if wants i686; then
  "$here/i686-guest.sh" image > "$BUILD_ROOT/i686.image.log" 2>&1 &
  image_job=$!
  "$here/build-all.sh" win32 || exit 1
  ( while kill -0 "$image_job" 2>/dev/null; do sleep 5; done
    exec "$here/i686-guest.sh" test "$BUILD_ROOT/win32" ) > "$guest_log" 2>&1 &
  guest_job=$!
  others=()
  for cfg in "${configs[@]}"; do
    case $cfg in i686 | win32) ;; *) others+=("$cfg") ;; esac
  done
fi
[ ${#others[@]} -eq 0 ] || "$here/build-all.sh" "${others[@]}" || exit 1

if wants win64; then
  "$here/test-env.sh" start "$wine_root" || exit 1
  wine_started=1
fi

passed=0 failed=0
run_ctest() {
  local cfg=$1; shift
  echo "== test $cfg"
  local log=$BUILD_ROOT/$cfg.test.log
  ctest --test-dir "$BUILD_ROOT/$cfg" --output-on-failure "$@" 2>&1 | tee "$log" | grep -v '^ *[0-9]*/[0-9]* Test *#'
  count_log "$cfg" "$log"
}

# The win32 build's tests, run by ctest in the emulated guest; its log
# counts as a ctest run here.
guest_results() {
  echo "== test i686 (the win32 build in the emulated guest)"
  local log=$BUILD_ROOT/i686.test.log ctest_log=$BUILD_ROOT/win32/i686-guest/ctest.log
  wait "$guest_job" || echo "the guest's run failed"
  guest_job='' image_job=''
  cat "$guest_log"
  if [ -f "$ctest_log" ]; then cp "$ctest_log" "$log"; else : > "$log"; fi
  grep -v '^ *[0-9]*/[0-9]* Test *#' "$log"
  count_log i686 "$log"
}

# Adds the summary of a ctest log to the counts, and the last lines of each
# failed test to what is shown at the end.
count_log() {
  local cfg=$1 log=$2 line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$log" && return
    echo "ctest for $cfg gave no summary"; failed=$((failed + 1)); return
  fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)) failed=$((failed + bad))
  [ "$bad" -eq 0 ] || failure_tails "$log" >> "$failures"
}

# The last lines each failed test printed, taken from a ctest log, so that
# they can be shown again at the end, where a reader of the run looks first.
failure_tails() {
  awk -v keep=40 '
    function flush(  i, first) {
      if (!grab) return
      first = n > keep ? n - keep + 1 : 1
      print "-- " title
      for (i = first; i <= n; i++) print buf[i]
      grab = 0
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { flush() }
    /^ *Start +[0-9]+: / || /tests passed, [0-9]+ tests failed/ { flush() }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*/ && !/\*\*\*Skipped/ { grab = 1; n = 0; title = $0; next }
    grab { buf[++n] = $0 }
    END { flush() }' "$1"
}

wants native && run_ctest native -j"${YUL_JOBS:-$(nproc)}"
wants native32 && run_ctest native32 -j"${YUL_JOBS:-$(nproc)}"
if wants win64; then
  # Again right before the Wine tests: makes sure the persistent server is up.
  "$here/test-env.sh" start "$wine_root" || exit 1
  run_ctest win64 -j"${YUL_JOBS:-$(nproc)}" --timeout 300
fi
wants fuzz && run_ctest fuzz -j"${YUL_JOBS:-$(nproc)}"

if wants bench; then
  echo "== benchmarks (one short pass)"
  while IFS= read -r b; do
    "$b" --benchmark_min_time=0.05 2>&1 || { echo "$b failed"; failed=$((failed + 1)); }
  done < <(find "$BUILD_ROOT/bench" -type f -name '*_bench' -perm -u+x 2>/dev/null | sort)
fi

wants i686 && guest_results

echo "== format and includes"
for check in check-format.sh check-includes.sh; do
  if "$here/$check"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done

if [ -s "$failures" ]; then
  echo "== what the failed tests printed last"
  cat "$failures"
fi
echo "test-all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
