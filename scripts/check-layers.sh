#!/usr/bin/env bash
# Lists every include under engine/ that reaches a folder above the including
# one, in the layer order declared in engine/CMakeLists.txt (bottom first), and
# fails when there is one. The build refuses such includes too; this names them
# all at once.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t layers < <(sed -n 's/^stridula_engine_layer(\([a-z_]*\)).*/\1/p' engine/CMakeLists.txt)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
while IFS= read -r file; do
  folder=${file#engine/}
  folder=${folder%%/*}
  if [ -z "${rank[$folder]+x}" ]; then
    echo "$file: folder '$folder' is not a declared layer" >&2
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    [ -n "${rank[$target]+x}" ] || continue
    if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
      echo "$file:$line: $folder includes $target, a folder above it" >&2
      status=1
    fi
  done < <(grep -n -o '^#include "[a-z_]*/' "$file" | sed 's/#include "//; s/\/$//')
done < <(find engine -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sort)
[ $status -eq 0 ] && echo "engine layers: ${layers[*]} — no include reaches upwards"
exit $status
