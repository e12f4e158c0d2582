#!/usr/bin/env bash
# Configures and builds every configuration under $BUILD_ROOT (default build/).
#   build-all.sh [configuration...]   (default: all of them)
# and reports the size of the Windows modules built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(native native32 win32 win64 fuzz bench)
root=${BUILD_ROOT:-$here/../build}
for cfg in "${configs[@]}"; do
  echo "== build $cfg"
  "$here/configure.sh" "$cfg"
  cmake --build "$root/$cfg" -j"${YUL_JOBS:-$(nproc)}" -- --no-print-directory > "$root/$cfg.build.log" 2>&1 \
    || { tail -n 60 "$root/$cfg.build.log"; echo "build of $cfg failed"; exit 1; }
done
"$here/size-report.sh" "${configs[@]}"
