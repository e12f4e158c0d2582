#!/bin/sh
# A small file system of fixed size for the full-disk test: a 256 KiB tmpfs
# mounted on a folder of the build tree, and taken away again.
#   small-disk.sh mount|unmount <folder>
# Where mounting is not allowed, nothing is mounted and the test that needs
# the disk skips itself.
cmd=$1 dir=$2
case $cmd in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && exit 0
    mount -t tmpfs -o size=256k,mode=0777 yul-small-disk "$dir" 2>/dev/null ||
      echo "small-disk: cannot mount a tmpfs on $dir; the full-disk test will skip"
    ;;
  unmount)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    ;;
esac
exit 0
