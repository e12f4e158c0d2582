#!/usr/bin/env bash
# Configures and builds every configuration under $BUILD_ROOT (default build/).
#   build-all.sh [configuration...]   (default: all of them)
# and reports the size of the Windows modules built. i686, the win32 build's
# tests run in the emulated guest, builds win32.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
requested=("$@")
[ ${#requested[@]} -gt 0 ] || requested=(native native32 win32 win64 fuzz bench)
configs=()
for cfg in "${requested[@]}"; do
  [ "$cfg" = i686 ] && cfg=win32
  [[ " ${configs[*]} " == *" $cfg "* ]] || configs+=("$cfg")
done
root=${BUILD_ROOT:-$here/../build}
for cfg in "${configs[@]}"; do
  echo "== build $cfg"
  "$here/configure.sh" "$cfg"
  cmake --build "$root/$cfg" -j"${YUL_JOBS:-$(nproc)}" -- --no-print-directory > "$root/$cfg.build.log" 2>&1 \
    || { tail -n 60 "$root/$cfg.build.log"; echo "build of $cfg failed"; exit 1; }
done
"$here/size-report.sh" "${configs[@]}"
