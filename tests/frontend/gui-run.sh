#!/usr/bin/env bash
# Runs one GUI script through GuiDriver under Wine and takes the screenshots it
# asks for with ImageMagick on the Wine display.
#   gui-run.sh <wine-root> <GuiDriver.exe> <module.exe> <script> <shot-dir> [NAME=value...]
# Values that are absolute Linux paths reach the script as Windows paths.
# YUL_SHOT_PREFIX goes in front of every screenshot's name.
set -uo pipefail
root=$1 driver=$(realpath "$2") module=$(realpath "$3") script=$(realpath "$4") shots=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
# Given a display of several by ctest ("id:N,slots:1"), the test runs in
# that display's own Wine set-up, <wine-root>-N (scripts/i686-guest/run-tests.sh).
lane=${CTEST_RESOURCE_GROUP_0_DISPLAY:-}
lane=${lane#id:} lane=${lane%%,*}
[ -n "$lane" ] && [ "$lane" != 0 ] && root=$root-$lane
mkdir -p "$shots"
shots=$(realpath "$shots")
# The marks of this run (a screenshot taken, the script passed) are its own:
# other scripts may run beside it with the same screenshot folder.
marks=$(mktemp -d "${TMPDIR:-/tmp}/gui-run.XXXXXX")
trap 'rm -rf "$marks"' EXIT
# Without the environment's display no dialog can open, and every window the
# script waits for would cost the whole wait: say so and stop. (A test-all.sh
# run that ends stops the environment of its build, also under another run.)
if [ ! -s "$root/display" ]; then
  echo "FAIL no X display in $root/display: the Wine test environment is not running" \
    "(scripts/test-env.sh start $root)"
  exit 1
fi
DISPLAY=$(cat "$root/display")
export DISPLAY
# The module's GUI runs host no browser control unless the test asks for it
# (YUL_WINE_NO_BROWSER set empty): Wine's never gets a document, and every
# start text would wait the viewer's ten seconds for it.
export YUL_WINE_NO_BROWSER=${YUL_WINE_NO_BROWSER-1}
winpath() { echo "Z:${1//\//\\}"; }

definitions=()
for definition in "$@"; do
  name=${definition%%=*} value=${definition#*=}
  [[ $value == /* ]] && value=$(winpath "$value")
  definitions+=("$name=$value")
done

"$here/../../scripts/wine-run" "$root" "$driver" "$(winpath "$module")" "$(winpath "$script")" \
    "$(winpath "$marks")" "${definitions[@]}" < /dev/null 2>&1 | while IFS= read -r line; do
  line=${line%$'\r'}
  echo "$line"
  case $line in
    "SHOT "*)
      name=${line#SHOT }
      import -window root "$shots/${YUL_SHOT_PREFIX:-}$name.png" && touch "$marks/$name.done"
      ;;
  esac
  [ "$line" = PASS ] && touch "$marks/passed"
done
[ -f "$marks/passed" ]
