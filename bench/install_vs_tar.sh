#!/usr/bin/env bash
# Times `veltro install` and `veltro uninstall` from an optimised build against `tar -xf` of the
# same tree, side by side on generated data:
#   new install      a package of `files` files (`megabytes` MB in all) into an empty game
#   replacing        the same package over a game that holds all its files (--overwrite all)
#   uninstall        of each of those two installs
#   ship packages    100 ship packages in one `veltro install`, into tables of 10 000 entries
# Each figure is the best of `repeats` runs (the machine is shared; the best run is the fairest
# reading of what the code costs); the disk is synced before each timed run. Removing synced
# files is slow on a file system mounted with `discard` (each freed extent is trimmed at once),
# so the uninstalls are also held against `rm -r` of the same tree; TMPDIR=/dev/shm measures
# without the disk. Usage:
#   bench/install_vs_tar.sh [repeats] [files] [megabytes] [ships] [table-entries]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-3}
files=${2:-5000}
megabytes=${3:-200}
ships=${4:-100}
entries=${5:-10000}

source "$root/bench/lib.sh"
veltro=$(release_veltro "$root")

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-install-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/ShipTGLs"

# ---- a package of many files and the same tree as a tar -------------------------------------
total=$(make_tree "$work" "$files" "$megabytes")
tar -cf "$work/tree.tar" -C "$work/tree" .

{
  printf 'Generated for a benchmark\r\n\r\n'
  while read -r path _; do printf '\\%s\r\n' "${path//\//\\}"; done < "$work/list"
  printf ';\r\n'
  while read -r path _; do cat "$work/tree/$path"; printf '===Next File===\r\n'; done < "$work/list"
} > "$work/Bench.Veltro"

# ---- ship packages and big tables ---------------------------------------------------------
# A table of `entries` entries in the shape of the game's: names, long descriptions, sounds.
table_json() {
  awk -v n="$1" -v prefix="$2" 'BEGIN {
    d = " is a ship of the line, with phaser arrays along the saucer and torpedo launchers fore and aft."
    printf "{\"entries\":["
    for (i = 0; i < n; i++) {
      id = prefix int(i / 2)
      e = (i % 2 == 0) ? "{\"name\":\"" id "\",\"text\":\"" id "\",\"sound\":\"" id ".wav\"}" \
                       : "{\"name\":\"" id " Description\",\"text\":\"The " id d "\"}"
      printf "%s%s", (i ? "," : ""), e
    }
    printf "]}\n"
  }'
}
table_json "$entries" "Stock" > "$work/ships.json"
"$veltro" tgl build "$work/ships.json" "$work/Ships.TGL" --overwrite
awk -v n="$entries" 'BEGIN {
  printf "{\"entries\":["
  for (i = 0; i < n; i++) printf "%s{\"name\":\"Stock%d\",\"text\":\"Stock%d\",\"sound\":\"sfx/QB%d.mp3\"}", (i ? "," : ""), i, i, i
  printf "]}\n"
}' > "$work/qb.json"
"$veltro" tgl build "$work/qb.json" "$work/QuickBattle.TGL" --overwrite

mkdir -p "$work/ships"
ship_packages=()
for i in $(seq "$ships"); do
  id="BenchShip$i"
  printf '{"entries":[{"name":"%s","text":"%s","sound":"%s.wav"},{"name":"%s Description","text":"About %s"},{"name":"QB%s","text":"%s","sound":"sfx/%s.mp3"}]}\n' \
    "$id" "$id" "$id" "$id" "$id" "$id" "$id" "$id" > "$work/ship.json"
  "$veltro" tgl build "$work/ship.json" "$work/ship.TGL" --overwrite
  {
    printf 'Ship %s\r\n\r\n\\ShipTGLs\\%s.TGL\r\n\\scripts\\Ships\\%s.py\r\n;\r\n' "$id" "$id" "$id"
    cat "$work/ship.TGL"
    printf '\r\n===Next File===\r\nShip = "%s"\r\n===Next File===\r\n' "$id"
  } > "$work/ships/$id.Veltro"
  ship_packages+=("$work/ships/$id.Veltro")
done

# ---- timing ----------------------------------------------------------------------------------
game="$work/game"
fresh_game() { rm -rf "$game" "$work/program/ShipTGLs"; mkdir -p "$game" "$work/program/ShipTGLs"; : >"$game/stbc.exe"; }
game_with_tree() { fresh_game; tar -xf "$work/tree.tar" -C "$game"; }
game_with_tables() {
  fresh_game
  mkdir -p "$game/data/TGL/QuickBattle" "$game/scripts/Ships"
  cp "$work/Ships.TGL" "$game/data/TGL/Ships.TGL"
  cp "$work/QuickBattle.TGL" "$game/data/TGL/QuickBattle/QuickBattle.TGL"
}
nothing() { :; }

install_new=() tar_new=() install_over=() tar_over=() uninstall_new=() uninstall_over=() rm_tree=() ship_install=() tables_cp=()
for _ in $(seq "$repeats"); do
  tar_new+=("$(timed fresh_game tar -xf "$work/tree.tar" -C "$game")")
  rm_tree+=("$(timed nothing rm -r "$game/data")")
  install_new+=("$(timed fresh_game "$veltro" install "$work/Bench.Veltro" --game-path "$game" --program-dir "$work/program" --overwrite none)")
  uninstall_new+=("$(timed nothing "$veltro" uninstall Bench --game-path "$game" --program-dir "$work/program")")
  tar_over+=("$(timed game_with_tree tar -xf "$work/tree.tar" -C "$game")")
  install_over+=("$(timed game_with_tree "$veltro" install "$work/Bench.Veltro" --game-path "$game" --program-dir "$work/program" --overwrite all)")
  uninstall_over+=("$(timed nothing "$veltro" uninstall Bench --game-path "$game" --program-dir "$work/program")")
  tables_cp+=("$(timed game_with_tables cp "$work/Ships.TGL" "$work/QuickBattle.TGL" "$game/")")
  ship_install+=("$(timed game_with_tables "$veltro" install "${ship_packages[@]}" --game-path "$game" --program-dir "$work/program" --overwrite none)")
done

# A check that the runs did what they are timed for.
[ "$("$veltro" list --game-path "$game" | wc -l)" -eq "$ships" ] || { echo "the ship install did not install every package" >&2; exit 1; }

tn=$(best "${tar_new[@]}") in=$(best "${install_new[@]}") un=$(best "${uninstall_new[@]}")
to=$(best "${tar_over[@]}") io=$(best "${install_over[@]}") uo=$(best "${uninstall_over[@]}")
tc=$(best "${tables_cp[@]}") si=$(best "${ship_install[@]}") rt=$(best "${rm_tree[@]}")
echo "package: $files files, $total bytes; tables: $entries entries each; best of $repeats runs"
printf '%-44s %9s %12s %8s\n' "run" "ms" "against" "ratio"
printf '%-44s %9s %12s %8s\n' "tar -xf into an empty game" "$tn" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install, new files" "$in" "tar -xf" "$(ratio "$in" "$tn")"
printf '%-44s %9s %12s %8s\n' "tar -xf over the existing tree" "$to" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install --overwrite all, replacing" "$io" "tar -xf over" "$(ratio "$io" "$to")"
printf '%-44s %9s %12s %8s\n' "rm -r of the extracted tree" "$rt" "" ""
printf '%-44s %9s %12s %8s\n' "veltro uninstall of the new install" "$un" "its install" "$(ratio "$un" "$in")"
printf '%-44s %9s %12s %8s\n' "" "" "rm -r" "$(ratio "$un" "$rt")"
printf '%-44s %9s %12s %8s\n' "veltro uninstall of the replacing install" "$uo" "its install" "$(ratio "$uo" "$io")"
printf '%-44s %9s %12s %8s\n' "cp of both tables" "$tc" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install of $ships ship packages" "$si" "cp tables" "$(ratio "$si" "$tc")"
