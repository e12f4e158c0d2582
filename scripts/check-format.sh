#!/usr/bin/env bash
# Checks that every C++ file of the tree is in the format of .clang-format and
# that the shell scripts pass shellcheck. Prints the offenders; exits 1 if any.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${sources[@]}" 2>/tmp/check-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/check-format.$$ | cut -d: -f1 | sort -u \
    | sed 's/^/not formatted: /'
  status=1
fi
rm -f /tmp/check-format.$$
mapfile -t scripts < <(git ls-files 'scripts/*.sh' scripts/wine-run scripts/wine-test \
  scripts/wine-test-once scripts/i686-guest/vm-init scripts/i686-guest/initramfs-modules .ci/run)
shellcheck "${scripts[@]}" || status=1
[ "$status" -eq 0 ] && echo "format: clean"
exit "$status"
