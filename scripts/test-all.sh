#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test
# that can run here: native (ASan+UBSan), native 32-bit (qemu), Windows x86_64
# (Wine), the fuzz targets for a bounded time, and one short benchmark pass.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$(cd "$here/.." && pwd)/build}
mkdir -p "$BUILD_ROOT"
"$here/install-deps.sh" || exit 1
"$here/build-all.sh" || exit 1

wine_root=$BUILD_ROOT/win64/wine
"$here/test-env.sh" start "$wine_root" || exit 1
trap '"$here/test-env.sh" stop "$wine_root"' EXIT

passed=0 failed=0
run_ctest() {
  local cfg=$1; shift
  echo "== test $cfg"
  local log=$BUILD_ROOT/$cfg.test.log
  ctest --test-dir "$BUILD_ROOT/$cfg" --output-on-failure "$@" 2>&1 | tee "$log" | grep -v '^ *[0-9]*/[0-9]* Test *#' 
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$log" && return
    echo "ctest for $cfg gave no summary"; failed=$((failed + 1)); return
  fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)) failed=$((failed + bad))
}

run_ctest native -j"$(nproc)"
run_ctest native32 -j"$(nproc)"
# Again right before the Wine tests: makes sure the persistent server is up.
"$here/test-env.sh" start "$wine_root" || exit 1
run_ctest win64 -j"$(nproc)" --timeout 300
run_ctest fuzz -j"$(nproc)"

echo "== benchmarks (one short pass)"
for b in $(find "$BUILD_ROOT/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort); do
  "$b" --benchmark_min_time=0.05 2>&1 | tail -n +1 || { echo "$b failed"; failed=$((failed + 1)); }
done

echo "test-all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
