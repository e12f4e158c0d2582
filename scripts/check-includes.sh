#!/usr/bin/env bash
# Checks the dependency rule from the includes: each product folder includes
# only itself and the folders below it (see CONTRIBUTING.md), and the core
# includes no system header. Prints every
# include that breaks the rule; exits 1 if there is one.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
declare -A allowed=(
  [platform]="platform resources"
  [crypto]="crypto platform resources"
  [decompress]="decompress platform resources"
  [archive]="archive crypto decompress platform resources"
  [extract]="extract archive crypto decompress platform resources"
  [viewer]="viewer platform resources"
  [script]="script extract archive crypto decompress platform resources"
  [frontend]="frontend script viewer extract archive crypto decompress platform resources"
  [resources]="resources"
)
status=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $folder/ may not include $target/"; status=1 ;;
    esac
  done < <(git grep -n -E '^#include "[a-z]+/' -- "$folder/*.cpp" "$folder/*.h" "$folder/*.rc" \
             ':!*/generator/*')
done
# The core reaches the operating system only through platform/.
while IFS=: read -r file line _; do
  echo "$file:$line: the core calls the system through platform/ only"; status=1
done < <(git grep -n -E '^#include <(windows|win[a-z0-9]*|sh[a-z]*|ole[a-z0-9]*|comm[a-z]*)\.h>' \
           -- 'archive/*' 'crypto/*' 'decompress/*' 'extract/*')
[ "$status" -eq 0 ] && echo "includes: clean"
exit "$status"
