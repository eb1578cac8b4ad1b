#!/usr/bin/env bash
# Times `veltro tgl build` of a generated 100 000-entry ship table and `veltro tgl dump` of it
# against `cp` of the written file, side by side, from an optimised build. Usage:
#   bench/tgl_vs_copy.sh [entries] [repeats]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
entries=${1:-100000}
repeats=${2:-5}

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target veltro >/dev/null
veltro="$build/program/veltro"

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-tgl-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Ships of three entries each: name, a description of a few hundred characters, quick battle.
awk -v n="$entries" 'BEGIN {
  d = " is a ship of the line: long-range explorer and flagship, with phaser arrays along the saucer and the engineering hull, photon torpedo launchers fore and aft, and a crew of about a thousand. Her shields hold against most raiders, and her warp engines carry her across the quadrant in days."
  printf "{\"entries\":["
  for (i = 0; i < n; i++) {
    id = "Galaxy" int(i / 3)
    if (i % 3 == 0) e = "{\"name\":\"" id "\",\"text\":\"" id "\"}"
    else if (i % 3 == 1) e = "{\"name\":\"" id " Description\",\"text\":\"The " id d "\"}"
    else e = "{\"name\":\"QB" id "\",\"text\":\"" id "\",\"sound\":\"sfx/QuickBattle/" id ".mp3\"}"
    printf "%s%s", (i ? "," : ""), e
  }
  printf "]}\n"
}' > "$work/table.json"

now() { date +%s%N; }
# The median of `repeats` runs of a command, in milliseconds.
median_ms() {
  local times=() start
  for _ in $(seq "$repeats"); do
    start=$(now)
    "$@" >/dev/null
    times+=($(( ($(now) - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

"$veltro" tgl build "$work/table.json" "$work/table.TGL" --overwrite
size=$(stat -c %s "$work/table.TGL")

build_ms=$(median_ms "$veltro" tgl build "$work/table.json" "$work/table.TGL" --overwrite)
dump_ms=$(median_ms "$veltro" tgl dump "$work/table.TGL")
json_ms=$(median_ms "$veltro" tgl dump --json "$work/table.TGL")
cp_ms=$(median_ms cp "$work/table.TGL" "$work/copy.TGL")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }'; }
echo "table: $entries entries, $size bytes; median of $repeats runs"
printf '%-28s %10s %8s\n' "command" "ms" "vs cp"
printf '%-28s %10s %8s\n' "cp table.TGL" "$cp_ms" "1.0x"
printf '%-28s %10s %8s\n' "veltro tgl build (JSON in)" "$build_ms" "$(ratio "$build_ms" "$cp_ms")"
printf '%-28s %10s %8s\n' "veltro tgl dump" "$dump_ms" "$(ratio "$dump_ms" "$cp_ms")"
printf '%-28s %10s %8s\n' "veltro tgl dump --json" "$json_ms" "$(ratio "$json_ms" "$cp_ms")"
