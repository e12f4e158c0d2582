#!/usr/bin/env bash
# Checks that the author's guide quotes the example installer's files as they
# are: each "<!-- path -->" line of docs/making-an-installer.md is followed
# by a fenced block that must hold exactly the file at that path (relative
# to the source tree), which the GUI script example-installer.gui installs.
#   guide-quotes.sh <source tree>
set -uo pipefail
src=$1
guide=$src/docs/making-an-installer.md
failed=0 quoted=0
mapfile -t paths < <(sed -n 's/^<!-- \(.*\) -->$/\1/p' "$guide")
for path in "${paths[@]}"; do
  quoted=$((quoted + 1))
  # The lines between the fence after the marker and the fence that closes it.
  block=$(awk -v marker="<!-- $path -->" '
    $0 == marker { found = 1; next }
    found && !open && /^```/ { open = 1; next }
    open && /^```$/ { exit }
    open { print }' "$guide")
  if [ ! -f "$src/$path" ]; then
    echo "FAIL: the guide quotes $path, which does not exist"
    failed=1
  elif [ "$block" != "$(cat "$src/$path")" ]; then
    echo "FAIL: the guide's quote of $path differs from the file:"
    diff <(echo "$block") "$src/$path"
    failed=1
  fi
done
[ "$quoted" -gt 0 ] || { echo "FAIL: the guide quotes no file"; failed=1; }
[ "$failed" -eq 0 ] && echo "the guide quotes $quoted files as they are"
exit "$failed"
