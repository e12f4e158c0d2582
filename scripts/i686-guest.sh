#!/usr/bin/env bash
# Runs the shipped i686 module and its tests on machines whose kernel
# executes no 32-bit code: a Debian guest, booted by qemu-system-x86_64 with
# an amd64 kernel that does, runs them under the 32-bit Wine. Files go in and
# out through 9p shares mounted at the same paths as on the host, so the
# paths built into the tests hold in the guest too.
#   i686-guest.sh image          make the prepared guest image, or find it in the cache
#   i686-guest.sh test <build>   run the tests of an i686 build tree in one boot;
#                                ctest's log ends up in <build>/i686-guest/ctest.log
#   i686-guest.sh run <folder> <job.sh>
#                                run a job in one boot with <folder> as its share
#                                (/mnt/share); its output is <folder>/job.log
# The image is made from Debian packages only, from the archive that the
# host's apt sources name, and kept with a prepared Wine prefix under
# YUL_GUEST_CACHE (default ~/.cache/morvex-i686-guest) in a folder named by
# a hash of everything it is made from: the files of i686-guest/ but
# run-tests.sh, the Wine set-up scripts, the apt sources and its size. It
# is made again when one of them changes or it is missing; older ones are
# removed.
# Environment: YUL_GUEST_ACCEL (auto: KVM where the processor offers it,
# else TCG emulation; tcg: always TCG), YUL_GUEST_CPUS (default: YUL_JOBS or
# the cores, at most 4), YUL_GUEST_MEMORY (MiB, default 3072),
# YUL_GUEST_TIMEOUT (seconds a boot may take, default 4800).
set -Eeuo pipefail
trap 'echo "i686-guest: step failed at line $LINENO" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
guest=$here/i686-guest
cache_root=${YUL_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/morvex-i686-guest}
cores=${YUL_JOBS:-$(nproc)}
cpus=${YUL_GUEST_CPUS:-$(( cores < 4 ? cores : 4 ))}
memory=${YUL_GUEST_MEMORY:-3072}
boot_limit=${YUL_GUEST_TIMEOUT:-4800}
image_size=4G
scratch_size=16G
scratch=
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

log() { echo "i686-guest: $*" >&2; }
usage() { sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 2; }

apt_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] && echo "$f"
  done
  return 0
}

# What the image is made from (run-tests.sh is not: it runs from the share).
cache_key() {
  { cat "$guest/make-rootfs.sh" "$guest/vm-init" "$guest/initramfs-modules" "$guest/provision.sh" \
      "$here/test-env.sh" "$here/wine-run"
    echo "image size $image_size"
    local f
    while read -r f; do cat "$f"; done < <(apt_sources)
  } | sha256sum | cut -c1-16
}

image_dir() { echo "$cache_root/$(cache_key)"; }

# KVM where the processor shows hardware virtualisation: a /dev/kvm that
# opens without it has been seen to hang the guest's kernel.
kvm_usable() {
  [ -r /dev/kvm ] && [ -w /dev/kvm ] && grep -qw -E 'vmx|svm' /proc/cpuinfo
}

# Boots the image once with the share holding job.sh:
#   boot <image> <share> <snapshot on|off> [<tag> <folder> ...]
# Each further pair is a 9p share the job mounts itself. With $scratch set,
# that file is the guest's second disk.
boot() {
  local image=$1 share=$2 snapshot=$3 dir
  dir=$(dirname "$image")
  shift 3
  local accel=(-accel "tcg,thread=multi")
  if [ "${YUL_GUEST_ACCEL:-auto}" != tcg ] && kvm_usable; then
    accel=(-accel kvm)
  fi
  local shares=(-virtfs "local,path=$share,mount_tag=share,security_model=none,id=share")
  while [ $# -ge 2 ]; do
    shares+=(-virtfs "local,path=$2,mount_tag=$1,security_model=none,id=$1")
    shift 2
  done
  # smap=off: with SMAP the emulated processor faults on the 32-bit iret of
  # user mode, which 32-bit Wine depends on.
  timeout -k 10 "$boot_limit" qemu-system-x86_64 \
    -machine pc "${accel[@]}" -cpu max,smap=off -smp "$cpus" -m "$memory" \
    -nographic -no-reboot -nic none \
    -kernel "$dir/vmlinuz" -initrd "$dir/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 init=/usr/local/sbin/vm-init panic=-1 quiet loglevel=3" \
    -drive "file=$image,format=raw,if=virtio,cache=unsafe,snapshot=$snapshot" \
    ${scratch:+-drive "file=$scratch,format=raw,if=virtio,cache=unsafe"} \
    "${shares[@]}" < /dev/null > "$share/console.log" 2>&1 || true
  [ "$(cat "$share/job.rc" 2>/dev/null)" = 0 ]
}

make_image() {
  local dir work start
  dir=$(image_dir)
  [ -f "$dir/guest.img" ] && { echo "$dir"; return; }
  "$here/install-deps.sh" >&2
  start=$(date +%s)
  work=$dir.tmp
  "${sudo_cmd[@]}" rm -rf "$work"
  mkdir -p "$work/share"
  log "making the root file system (packages from the host's apt sources)"
  local sources=()
  mapfile -t sources < <(apt_sources)
  [ ${#sources[@]} -gt 0 ] || { log "the host has no apt sources"; return 1; }
  "${sudo_cmd[@]}" "$guest/make-rootfs.sh" "$work/rootfs" "${sources[@]}" >"$work/rootfs.log" 2>&1 ||
    { tail -n 30 "$work/rootfs.log" >&2; log "the root file system failed"; return 1; }
  "${sudo_cmd[@]}" cp -L "$work/rootfs/vmlinuz" "$work/rootfs/initrd.img" "$work/"
  truncate -s "$image_size" "$work/guest.img"
  "${sudo_cmd[@]}" mke2fs -q -t ext4 -L root -E root_owner=0:0 -d "$work/rootfs" "$work/guest.img"
  "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$work/guest.img" "$work/vmlinuz" "$work/initrd.img"
  "${sudo_cmd[@]}" rm -rf "$work/rootfs"
  log "first boot: the i386 packages and the Wine prefix ($(( $(date +%s) - start )) s so far)"
  cp "$guest/provision.sh" "$here/test-env.sh" "$here/wine-run" "$work/share/"
  echo 'exec sh ./provision.sh' > "$work/share/job.sh"
  if ! boot "$work/guest.img" "$work/share" off; then
    tail -n 40 "$work/share/job.log" "$work/share/console.log" >&2 || true
    log "the first boot failed (its files are in $work/share)"
    return 1
  fi
  mv "$work/share/job.log" "$work/first-boot.log"
  rm -rf "$work/share"
  mv "$work" "$dir"
  find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$(basename "$dir")" \
    -exec "${sudo_cmd[@]}" rm -rf {} +
  log "image ready in $(( $(date +%s) - start )) s: $dir"
  echo "$dir"
}

# run <folder> <job>: the job as the share's job.sh, in a throw-away copy of
# the image.
run_job() {
  local share=$1 job=$2 dir
  dir=$(make_image)
  [ "$(realpath "$job")" = "$(realpath -m "$share/job.sh")" ] || cp "$job" "$share/job.sh"
  rm -f "$share/job.rc" "$share/job.log"
  boot "$dir/guest.img" "$share" on
}

# The tests of an i686 build tree, run by ctest inside the guest. The source
# tree is mounted read-only and the folder of the build tree writable (the
# screenshots go beside the build tree), both at their own paths, and both
# with the guest's page cache: without it, Wine found pages of the larger
# programs empty, and they crashed at their first instructions.
run_tests() {
  local build run dir start builds
  build=$(realpath "$1")
  builds=$(dirname "$build")
  [ -f "$build/CTestTestfile.cmake" ] || { log "$build is no configured build tree"; return 1; }
  dir=$(make_image)
  run=$build/i686-guest
  rm -rf "$run"
  mkdir -p "$run" "$build/wine"
  # The tests' scratch space, the guest's /var/tmp: a disk of its own, made
  # empty for the run (sparse, it takes what the tests write).
  scratch=$run/scratch.img
  rm -f "$scratch"
  truncate -s "$scratch_size" "$scratch"
  mke2fs -q -t ext4 -F "$scratch"
  cat > "$run/job.sh" <<EOF
set -e
mount /dev/vdb /var/tmp
mkdir -p '$src' '$builds'
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,cache=loose,ro source '$src'
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,cache=loose,access=any builds '$builds'
exec '$guest/run-tests.sh' '$build' '$run' '$cpus'
EOF
  start=$(date +%s)
  log "testing $build in the guest ($cpus processors, $memory MiB)"
  local status=0
  boot "$dir/guest.img" "$run" on source "$src" builds "$builds" || status=1
  log "the guest's run took $(( $(date +%s) - start )) s"
  rm -f "$scratch"
  [ "$status" -eq 0 ] || { tail -n 40 "$run/job.log" "$run/console.log" >&2 || true; }
  return "$status"
}

case ${1:-}/$# in
  image/1) make_image ;;
  test/2) run_tests "$2" ;;
  run/3) run_job "$2" "$3" ;;
  *) usage ;;
esac
