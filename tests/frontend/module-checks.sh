#!/usr/bin/env bash
# Checks on the built modules: each imports only libraries that the system
# maps before it would search the module's own folder (where anyone may have
# put a file of that name), carries its manifest with the matching processor
# architecture, the i686 one (the one
# shipped) has its whole stack committed (its code has no stack probes) and
# stays within its size limit, and neither holds the archive marker (not even
# its first six bytes, at which the catalog scan stops) nor the translation
# block key as contiguous bytes (or the archive search and the catalog scan
# would find the module itself).
#   module-checks.sh <module.exe> <objdump> <architecture>  [more triples...]
set -uo pipefail
# The known system libraries (mapped from the system's own list) and the
# common controls, which the manifest's dependency takes from the
# side-by-side store.
known='^(KERNEL32|USER32|GDI32|COMDLG32|SHELL32|OLE32|OLEAUT32|ADVAPI32|SHLWAPI)\.DLL$'
controls='name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'
shipped_size_limit=122880
failed=0
fail() { echo "FAIL: $*"; failed=1; }

while [ $# -ge 3 ]; do
  module=$1 objdump=$2 arch=$3; shift 3
  [ -f "$module" ] || { fail "$module missing"; continue; }
  mapfile -t imports < <("$objdump" -p "$module" | sed -n 's/^\s*DLL Name: //p')
  echo "$module imports: ${imports[*]}"
  for dll in "${imports[@]}"; do
    if [ "${dll^^}" = COMCTL32.DLL ]; then
      grep -aqF "$controls" "$module" \
        || fail "$module imports $dll without the manifest's dependency on the common controls"
    elif ! [[ ${dll^^} =~ $known ]]; then
      fail "$module imports $dll, which is not a known system library"
    fi
  done
  archs=$(grep -ao 'processorArchitecture="[^"]*"' "$module" | sort | uniq -c | awk '{print $1, $2}')
  [ "$archs" = "2 processorArchitecture=\"$arch\"" ] \
    || fail "$module: manifest architectures are '$archs', expected two of $arch"
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$module" \
    || fail "$module: manifest lacks asInvoker"
  if [ "$arch" = x86 ]; then
    stack=$("$objdump" -p "$module" | awk '$1 == "SizeOfStackReserve" || $1 == "SizeOfStackCommit" {print $2}')
    [ "$(echo "$stack" | uniq | wc -l)" = 1 ] || fail "$module: stack not wholly committed ($stack)"
    size=$(stat -c %s "$module")
    [ "$size" -le "$shipped_size_limit" ] \
      || fail "$module: $size bytes, over the limit of $shipped_size_limit"
  fi
  if LC_ALL=C grep -aqP 'Yul!\x1a\x07' "$module"; then fail "$module holds the archive marker"; fi
  if LC_ALL=C grep -aqF '***messages**' "$module"; then fail "$module holds the translation key"; fi
  echo "checked $module ($arch)"
done
exit $failed
