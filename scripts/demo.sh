#!/usr/bin/env bash
# The main job: installs what is missing, builds the module and the archive
# writer, makes a demo self-extracting file from a few sample files and
# installs it under Wine (on a private Xvfb display) with progress only,
# unattended, saving a screenshot of the run as
# build/screenshots/demo-install.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$(cd "$here/.." && pwd)/build}
mkdir -p "$BUILD_ROOT"
"$here/install-deps.sh"
"$here/build-all.sh" win64
wine_root=$BUILD_ROOT/win64/wine
"$here/test-env.sh" start "$wine_root"
trap '"$here/test-env.sh" stop "$wine_root"' EXIT
src=$here/..
"$src/tests/frontend/gui-run.sh" "$wine_root" "$BUILD_ROOT/win64/tests/frontend/gui_driver.exe" \
  "$BUILD_ROOT/win64/frontend/morvexsfx.exe" "$src/scripts/demo.gui" "$BUILD_ROOT/screenshots" \
  WRITER="$BUILD_ROOT/win64/tools/writer/yulwriter.exe" WORK="$BUILD_ROOT/demo"
echo "screenshot: $BUILD_ROOT/screenshots/demo-install.png"
