#!/usr/bin/env bash
# Prints the size of the module of each Windows build under $BUILD_ROOT, by
# section: every archive carries one, so its size is watched. .bss takes no
# room in the file.
#   size-report.sh [configuration...]   (default: win32 win64)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${BUILD_ROOT:-$here/../build}
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(win32 win64)
for cfg in "${configs[@]}"; do
  module=$root/$cfg/frontend/morvexsfx.exe
  [ -f "$module" ] || continue
  case $cfg in
    win32) objdump=i686-w64-mingw32-objdump ;;
    *) objdump=x86_64-w64-mingw32-objdump ;;
  esac
  echo "== module size $cfg: $(stat -c %s "$module") bytes"
  # objdump -h lines: index, name, size (hex), addresses, file offset.
  "$objdump" -h "$module" | while read -r index name size _; do
    if [[ $index =~ ^[0-9]+$ ]]; then printf '  %-10s %8d\n' "$name" "$((16#$size))"; fi
  done
done
