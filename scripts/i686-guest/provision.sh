#!/bin/sh
# The guest's first boot, once per image: installs the i386 packages that
# the image holds (their maintainer scripts need a kernel that runs 32-bit
# code), then makes the tests' Wine set-up with the project's own script,
# so that each test boot starts with a ready prefix.
set -e
start=$(date +%s)
DEBIAN_FRONTEND=noninteractive dpkg -i --force-unsafe-io /var/cache/i386-packages/*.deb \
  > dpkg.log 2>&1 || { tail -n 40 dpkg.log; exit 1; }
rm -rf /var/cache/i386-packages
echo "i386 packages installed in $(( $(date +%s) - start )) s"
export YUL_WINE_BITS=32
./test-env.sh start /var/lib/yul-wine
./test-env.sh stop /var/lib/yul-wine
echo "Wine set-up made in $(( $(date +%s) - start )) s"
df -h /
