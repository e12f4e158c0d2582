#!/usr/bin/env bash
# Configures one build configuration under $BUILD_ROOT (default: build/).
#   configure.sh win64|win32|native|native32|fuzz|bench
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$src/build}
cfg=$1
case $cfg in
  win64)    args=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-x86_64.cmake") ;;
  win32)    args=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-i686.cmake") ;;
  native)   args=(-DYUL_SANITIZE=ON) ;;
  native32) args=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-native32.cmake") ;;
  fuzz)     args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DYUL_FUZZ=ON
                  -DYUL_FUZZ_SECONDS="${YUL_FUZZ_SECONDS:-60}") ;;
  bench)    args=(-DYUL_BENCH=ON -DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "unknown configuration: $cfg" >&2; exit 2 ;;
esac
cmake -S "$src" -B "$root/$cfg" -G "Unix Makefiles" "${args[@]}" >/dev/null
