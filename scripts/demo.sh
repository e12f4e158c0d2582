#!/usr/bin/env bash
# The main job: installs what is missing, builds what the demo runs (the
# x86_64 module, the archive writer and the GUI driver, not the tests),
# makes a demo self-extracting file from a few sample files and a setup
# script and installs it under Wine (on a private Xvfb display) as a user
# would: the driver waits for the dialog, saves a screenshot of it as
# build/screenshots/demo-install.png and presses Install; then the demo says
# where the files, the desktop shortcut and the remembered destination went.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$(cd "$here/.." && pwd)/build}
mkdir -p "$BUILD_ROOT"
"$here/install-deps.sh"
echo "== build win64: the module, the writer and the GUI driver"
"$here/configure.sh" win64
build=$BUILD_ROOT/win64
cmake --build "$build" -j"${YUL_JOBS:-$(nproc)}" --target morvexsfx yulwriter gui_driver \
  -- --no-print-directory > "$BUILD_ROOT/demo.build.log" 2>&1 \
  || { tail -n 60 "$BUILD_ROOT/demo.build.log"; echo "build failed"; exit 1; }
wine_root=$build/wine
"$here/test-env.sh" start "$wine_root"
trap '"$here/test-env.sh" stop "$wine_root"' EXIT
src=$here/..
"$src/tests/frontend/gui-run.sh" "$wine_root" "$build/tests/frontend/gui_driver.exe" \
  "$build/frontend/morvexsfx.exe" "$src/scripts/demo.gui" "$BUILD_ROOT/screenshots" \
  WRITER="$build/tools/writer/yulwriter.exe" WORK="$BUILD_ROOT/demo"
prefix=$wine_root/prefix
echo "installed files: $BUILD_ROOT/demo/installed"
echo "desktop shortcut: $(find "$prefix/drive_c/users" "$wine_root/home" -name 'Morvex demo.lnk' 2>/dev/null | head -n 1)"
echo "remembered destination (HKEY_CURRENT_USER\\Software\\Morvex SFX):"
"$here/wine-run" "$wine_root" reg query 'HKCU\Software\Morvex SFX' </dev/null 2>/dev/null | tr -d '\r' | grep REG_SZ || true
echo "screenshot: $BUILD_ROOT/screenshots/demo-install.png"
