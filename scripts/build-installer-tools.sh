#!/usr/bin/env bash
# Builds what an author needs to make installers (docs/making-an-installer.md):
# the module that ships, i686 (build/win32/frontend/morvexsfx.exe), and the
# archive writer as a program of this machine, optimised and without the
# tests' sanitizers (build/writer/tools/writer/yulwriter). Installs what a
# fresh Debian 12 machine lacks first (as root or through sudo). Nothing
# else is built: no tests, no other configuration.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$src/build}
mkdir -p "$BUILD_ROOT"
jobs=${YUL_JOBS:-$(nproc)}
log=$BUILD_ROOT/installer-tools.build.log
"$here/install-deps.sh"

build() {
  cmake --build "$1" -j"$jobs" --target "$2" -- --no-print-directory >> "$log" 2>&1 \
    || { tail -n 60 "$log"; echo "build of $2 failed (the whole log: $log)"; exit 1; }
}
: > "$log"
echo "== build the module (i686)"
"$here/configure.sh" win32
build "$BUILD_ROOT/win32" morvexsfx
echo "== build the writer"
cmake -S "$src" -B "$BUILD_ROOT/writer" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release > /dev/null
build "$BUILD_ROOT/writer" yulwriter
echo "module: $BUILD_ROOT/win32/frontend/morvexsfx.exe"
echo "writer: $BUILD_ROOT/writer/tools/writer/yulwriter"
