#!/usr/bin/env bash
# Benchmarks of whole installations under Wine, run on demand (no timed test
# runs them). Each times whole processes (Wine start-up and the dialog
# included), best of three, in one run, and prints the load average with
# its figures.
#   bench-wine.sh file-cost [files] [bytes]
#       the floor loop (bench/wine's file_floor: the bare file calls) against
#       the module with -s1 installing a stored archive of the same small
#       files (default 2,000 files of 10 bytes); both and the ratio
#   bench-wine.sh installers
#       the same payload (the first 86 MB of the x86_64 DLLs that Wine ships
#       and 23 MB of the mingw-w64 headers, in sorted order) installed by
#       installers of the nsis package (zlib, and solid LZMA; silent with
#       /S /D=) and by the module with -s1 (a solid LZ-packed archive and a
#       stored one); times and sizes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$(cd "$here/.." && pwd)/build}
runs=3
wine_root=$BUILD_ROOT/bench-wine
module=$BUILD_ROOT/win64/frontend/morvexsfx.exe
writer=$BUILD_ROOT/win64/tools/writer/yulwriter.exe
dll_root=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
header_root=/usr/share/mingw-w64/include
dll_bytes=86000000 header_bytes=23000000

winpath() { echo "Z:${1//\//\\}"; }

# A Windows program under the environment's Wine, with no input.
wine_exe() { "$here/wine-run" "$wine_root" "$@" </dev/null; }

# The seconds the command took, best of $runs; a failed run ends the script.
best_of() {
  local best="" start elapsed run
  for ((run = 0; run < runs; run++)); do
    start=$EPOCHREALTIME
    "$@" || { echo "bench-wine: '$*' failed" >&2; exit 1; }
    elapsed=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v a="$elapsed" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$elapsed
    fi
  done
  echo "$best"
}

expect_same_tree() {
  diff -r "$1" "$2" >/dev/null || { echo "bench-wine: $2 differs from $1" >&2; return 1; }
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
megabytes() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", n / 1e6 }'; }

# Copies the files under a root whose names match, in sorted path order,
# keeping their relative paths, until the bytes copied reach the count.
copy_first() {
  local root=$1 pattern=$2 limit=$3 to=$4 total=0 path size
  while IFS= read -r path; do
    [ "$total" -ge "$limit" ] && break
    size=$(stat -c %s "$root/$path")
    mkdir -p "$to/$(dirname "$path")"
    cp "$root/$path" "$to/$path"
    total=$((total + size))
  done < <(cd "$root" && find . -type f -name "$pattern" | LC_ALL=C sort)
}

file_cost() {
  local files=${1:-2000} bytes=${2:-10}
  local work=$BUILD_ROOT/bench-file-cost
  rm -rf "$work"
  mkdir -p "$work/payload"
  local text i
  text=$(head -c "$bytes" /dev/zero | tr '\0' 'x')
  for ((i = 0; i < files; i++)); do
    printf '%s' "$text" >"$(printf '%s/payload/f%05d.txt' "$work" "$i")"
  done
  wine_exe "$writer" -q --sfx "$module" -o "$(winpath "$work/setup.exe")" \
    -C "$(winpath "$work/payload")" .
  out=$work/out
  run_floor() {
    rm -rf "$out" && mkdir -p "$out"
    wine_exe "$BUILD_ROOT/win64/bench/wine/file_floor.exe" "$(winpath "$out")" "$files" \
      "$bytes" >>"$work/floor-loop.txt"
  }
  run_module() {
    rm -rf "$out"
    wine_exe "$work/setup.exe" -s1 "-d$(winpath "$out")"
  }
  local floor ours loop
  floor=$(best_of run_floor)
  loop=$(sort -n "$work/floor-loop.txt" | head -n 1)
  ours=$(best_of run_module)
  expect_same_tree "$work/payload" "$out"
  echo "$files files of $bytes bytes, best of $runs; load average $(load_average)"
  awk -v f="$floor" -v l="$loop" -v o="$ours" -v n="$files" 'BEGIN {
    printf "floor loop, whole process   %7.3f s  %6.3f ms a file  (the loop alone %.3f s)\n",
      f, f * 1000 / n, l / 1000
    printf "module -s1, stored          %7.3f s  %6.3f ms a file\n", o, o * 1000 / n
  }'
  echo "ratio module / floor         $(ratio "$ours" "$floor")x"
}

# An NSIS script that installs the payload folder into the folder given
# with /D=.
nsis_script() {
  cat <<SCRIPT
Target amd64-unicode
SetCompressor $1
OutFile "$2"
InstallDir "\$TEMP\\bench"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$3/*"
SectionEnd
SCRIPT
}

installers() {
  command -v makensis >/dev/null || { echo "bench-wine: makensis missing (scripts/install-deps.sh)" >&2; exit 1; }
  local work=$BUILD_ROOT/bench-installers
  rm -rf "$work"
  mkdir -p "$work/payload"
  copy_first "$dll_root" '*.dll' "$dll_bytes" "$work/payload/dlls"
  copy_first "$header_root" '*' "$header_bytes" "$work/payload/headers"
  local kind
  for kind in zlib lzma; do
    local compressor=zlib
    [ "$kind" = lzma ] && compressor="/SOLID lzma"
    nsis_script "$compressor" "$work/nsis-$kind.exe" "$work/payload" >"$work/nsis-$kind.nsi"
    makensis -V1 "$work/nsis-$kind.nsi" >/dev/null
  done
  wine_exe "$writer" -q --solid --method lz36 --sfx "$module" -o "$(winpath "$work/ours-lz.exe")" \
    -C "$(winpath "$work/payload")" .
  wine_exe "$writer" -q --sfx "$module" -o "$(winpath "$work/ours-stored.exe")" \
    -C "$(winpath "$work/payload")" .
  out=$work/out
  run_nsis() {
    rm -rf "$out"
    wine_exe "$work/nsis-$1.exe" /S "/D=$(winpath "$out")"
  }
  run_ours() {
    rm -rf "$out"
    wine_exe "$work/ours-$1.exe" -s1 "-d$(winpath "$out")"
  }
  local files bytes
  files=$(find "$work/payload" -type f | wc -l)
  bytes=$(du -sb "$work/payload" | cut -f1)
  echo "payload: $files files, $(awk -v n="$bytes" 'BEGIN { printf "%.1f", n / 1e6 }') MB;" \
    "best of $runs"
  local row who kind seconds
  for row in "nsis zlib" "nsis lzma" "ours lz" "ours stored"; do
    read -r who kind <<<"$row"
    seconds=$(best_of "run_$who" "$kind")
    expect_same_tree "$work/payload" "$out"
    printf '%-12s %7.3f s  %6s MB  load average %s\n' "$row" "$seconds" \
      "$(megabytes "$work/$who-$kind.exe")" "$(load_average)"
  done
}

"$here/install-deps.sh"
"$here/build-all.sh" win64 >/dev/null
"$here/test-env.sh" start "$wine_root"
trap '"$here/test-env.sh" stop "$wine_root"' EXIT
case ${1:-} in
  file-cost) shift; file_cost "$@" ;;
  installers) installers ;;
  *) echo "usage: $0 file-cost [files] [bytes] | installers" >&2; exit 2 ;;
esac
