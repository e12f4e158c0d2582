#!/usr/bin/env bash
# The archive writer's peak memory and time on payloads larger than the
# memory it may take, run on demand (no timed test runs it): a 4.5 GiB file
# stored (a hole but for its last bytes, so only the archive takes disk)
# and 1 GiB of text packed with LZ (the numbers from 1 on, one a line).
# One run each of the bench build's yulwriter (or the writer given), with
# a peer beside it on the same bytes (dd copying the stored file in MiB
# pieces, xz -6, whose liblzma window is 8 MiB, for the text) and the load
# average. Each run starts with the disk's cache written out: a large write
# is paced by the write-back of what came before.
#   bench-writer.sh [writer]
# It needs about 5.7 GB of free disk under BUILD_ROOT for a while.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$(cd "$here/.." && pwd)/build}
work=$BUILD_ROOT/bench-writer
stored_bytes=$((9 * 512 * 1024 * 1024))
text_bytes=$((1024 * 1024 * 1024))

if [ $# -gt 0 ]; then
  writer=$(realpath "$1")
else
  "$here/build-all.sh" bench >/dev/null
  writer=$BUILD_ROOT/bench/tools/writer/yulwriter
fi

# Runs the command under GNU time; prints its peak resident memory and its
# wall-clock time. A failed run ends the script.
measure() {
  local label=$1 report=$work/time.txt
  shift
  sync
  /usr/bin/time -v -o "$report" "$@" || { echo "bench-writer: '$*' failed" >&2; exit 1; }
  awk -v label="$label" -F': ' '
    /Maximum resident set size/ { peak = $2 }
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
    END { printf "%-24s %8.1f MB peak  %8.1f s\n", label, peak / 1024, s }' "$report"
}

megabytes() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", n / 1e6 }'; }

rm -rf "$work"
mkdir -p "$work/stored" "$work/text"
trap 'rm -rf "$work"' EXIT
truncate -s "$stored_bytes" "$work/stored/large.bin"
printf 'the last bytes' | dd of="$work/stored/large.bin" bs=1 seek=$((stored_bytes - 14)) \
  conv=notrunc status=none
head -c "$text_bytes" < <(seq 1 200000000) >"$work/text/large.txt"

# The first large write after a while pays for memory the machine has not
# lent the disk's cache yet: an unmeasured copy takes that cost, so that
# the writer and dd pay alike.
dd if="$work/stored/large.bin" of="$work/copy.bin" bs=1M status=none
rm "$work/copy.bin"
echo "writer $writer; load average $(cut -d' ' -f1-3 /proc/loadavg)"
measure "4.5 GiB stored" "$writer" -q -o "$work/stored.yul" -C "$work/stored" .
echo "  archive $(megabytes "$work/stored.yul") MB"
rm "$work/stored.yul"
measure "  dd, the same file" dd if="$work/stored/large.bin" of="$work/copy.bin" bs=1M status=none
rm "$work/copy.bin"
measure "1 GiB text, lz36" "$writer" -q --method lz36 -o "$work/text.yul" -C "$work/text" .
echo "  archive $(megabytes "$work/text.yul") MB"
measure "  xz -6, the same file" xz -6 -T1 -k "$work/text/large.txt"
echo "  xz file $(megabytes "$work/text/large.txt.xz") MB"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
