#!/usr/bin/env bash
# The guest's root file system, made by mmdebstrap (as root) from Debian
# packages of the archive that the given apt sources name:
#   make-rootfs.sh <folder> <apt sources file>...
# The amd64 packages are installed here; the i386 ones are only downloaded,
# into /var/cache/i386-packages, since their maintainer scripts are 32-bit
# programs: the guest's first boot installs them (provision.sh). The initrd
# holds only what mounts the root file system (initramfs-modules), and
# vm-init is the guest's init.
set -euo pipefail
guest=$(cd "$(dirname "$0")" && pwd)
rootfs=$1
shift
suite=bookworm
packages=(linux-image-amd64 initramfs-tools kmod mount procps xvfb xauth x11-utils imagemagick
          cmake)
i386_packages=(wine wine32:i386 fonts-wine libxrender1:i386 libxrandr2:i386 libxi6:i386
               libxcursor1:i386 libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386
               libxxf86vm1:i386 libgnutls30:i386)
includes=$(IFS=,; echo "${packages[*]}")
# The hooks' $1 (the new root) is mmdebstrap's to expand.
# shellcheck disable=SC2016
mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
  --include="$includes" \
  --aptopt='APT::Install-Recommends "false"' \
  --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/doc/*' \
  --dpkgopt='path-include=/usr/share/doc/*/copyright' \
  --dpkgopt='path-exclude=/usr/share/locale/*' \
  --dpkgopt='path-include=/usr/share/locale/locale.alias' \
  --dpkgopt='path-exclude=/usr/share/info/*' \
  --essential-hook='mkdir -p "$1/etc/initramfs-tools/conf.d" "$1/etc/initramfs-tools/hooks"' \
  --essential-hook='echo MODULES=list > "$1/etc/initramfs-tools/conf.d/guest.conf"' \
  --essential-hook="copy-in $guest/initramfs-modules /etc/initramfs-tools/hooks" \
  --customize-hook='mkdir -p "$1/var/cache/i386-packages/partial"' \
  --customize-hook="chroot \"\$1\" apt-get -y -q -o Dir::Cache::archives=/var/cache/i386-packages/ --download-only install ${i386_packages[*]}" \
  --customize-hook='rm -rf "$1/var/cache/i386-packages/partial" "$1/var/cache/i386-packages/lock"' \
  --customize-hook="copy-in $guest/vm-init /usr/local/sbin" \
  --customize-hook='echo i686-guest > "$1/etc/hostname"' \
  "$suite" "$rootfs" "$@"
