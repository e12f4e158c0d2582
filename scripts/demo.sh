#!/usr/bin/env bash
# The main job: installs what is missing, builds the module and the archive
# writer, makes a demo self-extracting file from a few sample files and a
# setup script and installs it under Wine (on a private Xvfb display) with
# progress only, unattended, saving a screenshot of the run as
# build/screenshots/demo-install.png; then says where the files, the
# desktop shortcut and the remembered destination went.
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
prefix=$wine_root/prefix
echo "installed files: $BUILD_ROOT/demo/installed"
echo "desktop shortcut: $(find "$prefix/drive_c/users" "$wine_root/home" -name 'Morvex demo.lnk' 2>/dev/null | head -n 1)"
echo "remembered destination (HKEY_CURRENT_USER\\Software\\Morvex SFX):"
"$here/wine-run" "$wine_root" reg query 'HKCU\Software\Morvex SFX' </dev/null 2>/dev/null | tr -d '\r' | grep REG_SZ || true
echo "screenshot: $BUILD_ROOT/screenshots/demo-install.png"
