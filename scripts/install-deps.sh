#!/usr/bin/env bash
# Installs every Debian package the builds, the Wine tests, the i686 guest,
# the fuzzers and the benchmarks need. Idempotent: prints nothing when all
# is there already.
set -euo pipefail

packages=(
  cmake make g++ g++-multilib clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 xvfb xauth xdotool x11-utils imagemagick fonts-wine
  qemu-user-static googletest libgtest-dev libbenchmark-dev zlib1g-dev libssl-dev liblzma-dev pkg-config
  clang-format shellcheck
  mingw-w64-common libwine  # the benchmarks' corpora: Windows headers, Wine's DLLs
  nsis  # only the peer installer of scripts/bench-wine.sh installers
  qemu-system-x86 mmdebstrap e2fsprogs  # the i686 guest (scripts/i686-guest.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
