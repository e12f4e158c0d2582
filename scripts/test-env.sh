#!/usr/bin/env bash
# Prepares and tears down what the Wine tests need, in the order that keeps
# dialogs working: an X server first, then a private prefix made while that
# display is up, then one persistent wineserver started with no inherited
# descriptors (a server that holds a test's pipe makes ctest wait for it).
#   test-env.sh start <wine-root>
#   test-env.sh stop <wine-root>
# YUL_WINE_BITS=32 prepares the 32-bit Wine instead (see scripts/wine-run).
set -Eeuo pipefail
trap 'echo "test-env: step failed at line $LINENO" >&2' ERR
cmd=$1
mkdir -p "$2"
root=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/wine-run" "$root" "$@"; }
server=/usr/lib/wine/wineserver${YUL_WINE_BITS:-64}

# Xvfb picks a free display itself and writes its number to the pipe; two
# servers starting at once can race for one number, so a failed start is
# tried again.
start_display() {
  if [ -f "$root/xvfb.pid" ] && kill -0 "$(cat "$root/xvfb.pid")" 2>/dev/null; then
    return
  fi
  rm -f "$root/display"
  local fifo="$root/displayfd" n=""
  for _ in 1 2 3 4 5; do
    rm -f "$fifo"; mkfifo "$fifo"
    ( exec 0</dev/null 1>/dev/null 2>>"$root/xvfb.log"
      exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" ) &
    echo $! > "$root/xvfb.pid"
    read -r n < "$fifo" || true
    rm -f "$fifo"
    [ -n "$n" ] && break
    sleep 1
  done
  if [ -z "$n" ]; then
    echo "test-env: Xvfb did not start (see $root/xvfb.log)" >&2
    return 1
  fi
  echo ":$n" > "$root/display"
}

make_prefix() {
  [ -f "$root/prefix/.ready" ] && return
  rm -rf "$root/prefix"
  run wineboot -i >/dev/null 2>&1
  WINEPREFIX="$root/prefix" "$server" -w
  # A virtual desktop: without a window manager Wine waits about 2 s whenever
  # it hides a window, and windows get no title bars in screenshots.
  run reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  run reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  WINEPREFIX="$root/prefix" "$server" -w
  touch "$root/prefix/.ready"
}

# True when a persistent server (started with -p, as below) serves this
# prefix. A server that a Wine program started by itself exits once its last
# client is gone, and one started inside a test keeps that test's pipe open.
persistent_server_running() {
  local pid
  for pid in $(pgrep -f "^$server" || true); do
    grep -qzx "WINEPREFIX=$root/prefix" "/proc/$pid/environ" 2>/dev/null || continue
    [ "$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null)" = "$server -p " ] && return 0
  done
  return 1
}

launch_server() {
  ( export WINEPREFIX="$root/prefix" TMPDIR="$root/tmp" HOME="$root/home"
    for fd in /proc/self/fd/*; do
      fd=${fd##*/}
      if [ "$fd" -gt 2 ] 2>/dev/null; then eval "exec $fd>&-" 2>/dev/null || true; fi
    done
    exec "$server" -p ) </dev/null >/dev/null 2>&1 &
}

# A launch fails quietly while another server of the prefix is still going
# away, so it is tried until the persistent one is there.
start_server() {
  local _
  for _ in $(seq 1 20); do
    persistent_server_running && return 0
    launch_server
    sleep 0.5
  done
  echo "test-env: the persistent wineserver did not start" >&2
  return 1
}

# Wine's background programs (services, devices, the desktop window) are
# started by the first program that needs them and inherit its standard
# handles: started from a test, they would hold ctest's pipe open for as long
# as the server lives. Start them here, on /dev/null, before any test.
warm_up() {
  run cmd /c exit </dev/null >/dev/null 2>&1 || true
  ( exec </dev/null >/dev/null 2>&1
    for fd in /proc/self/fd/*; do
      fd=${fd##*/}
      if [ "$fd" -gt 2 ] 2>/dev/null; then eval "exec $fd>&-" 2>/dev/null || true; fi
    done
    exec "$here/wine-run" "$root" explorer /desktop=Default,1024x768 ) &
  sleep 2
}

# A desktop session gives its display a resource database. Without one, Xlib
# looks for ~/.Xdefaults again at every look-up, and Wine's X11 driver looks
# two resources up at every font selection (every line laid out in a log):
# an empty file in the Wine home serves as the database.
x_resources() {
  [ -f "$root/home/.Xdefaults" ] || echo '! X resources of the test display' > "$root/home/.Xdefaults"
}

case $cmd in
  start)
    mkdir -p "$root/home" "$root/tmp"
    x_resources
    start_display
    make_prefix
    start_server
    warm_up
    ;;
  stop)
    WINEPREFIX="$root/prefix" TMPDIR="$root/tmp" HOME="$root/home" "$server" -k 2>/dev/null || true
    if [ -f "$root/xvfb.pid" ]; then
      kill "$(cat "$root/xvfb.pid")" 2>/dev/null || true
      rm -f "$root/xvfb.pid" "$root/display"
    fi
    ;;
  *) echo "usage: $0 start|stop <wine-root>" >&2; exit 2 ;;
esac
