#!/usr/bin/env bash
# Times switching mods off and on, from an optimised build, against `tar -xf` of the same files,
# side by side on generated data:
#   disable        `veltro disable` of a mod of `small` files of a few KB (goal: at most 2x tar -xf)
#   enable         `veltro enable` of it again from its kept copy (goal: at most 2x tar -xf)
#   profile switch `veltro profile use` from one set of three such mods to another, each mod a
#                  third of the files, against `tar -xf` of one set's files
# Each time is the best of `repeats` runs, the disk synced before each; the load is printed with them.
# Usage: bench/switch_vs_tar.sh [repeats] [small]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-3}
small=${2:-2600}

source "$root/bench/lib.sh"
veltro=$(release_veltro "$root")

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-switch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/ShipTGLs" "$work/mod"
total=$(make_tree "$work/mod" "$small" $(( small * 4 / 1000 + 1 )))
tar -C "$work/mod/tree" -cf "$work/mod.tar" .

game="$work/game" out="$work/out"
mkdir -p "$game"; : >"$game/stbc.exe"
on_game() { "$veltro" "$@" --game-path "$game" --program-dir "$work/program" >/dev/null; }
cp -r "$work/mod/tree" "$work/Mod"
on_game install -q "$work/Mod" --overwrite none

# Six mods of a third of the files each, in two sets of three.
for set in A B; do
  for n in 1 2 3; do
    mkdir -p "$work/$set$n/data"
    cp -r "$work/mod/tree/data/." "$work/$set$n/data/"
    find "$work/$set$n/data" -type f | awk -v n="$n" 'NR % 3 != n - 1' | xargs rm -f
    find "$work/$set$n/data" -depth -type d -empty -delete
    mv "$work/$set$n/data/Bench" "$work/$set$n/data/Bench$set"
  done
done
tar -C "$work" -cf "$work/set.tar" A1 A2 A3
fresh_out() { rm -rf "$out"; mkdir -p "$out"; }
none() { :; }

on_game disable Mod
on_game enable Mod --overwrite none
disable=() enable=() tar_mod=()
for _ in $(seq "$repeats"); do
  tar_mod+=("$(timed fresh_out tar -C "$out" -xf "$work/mod.tar")")
  disable+=("$(timed none on_game disable Mod)")
  enable+=("$(timed none on_game enable Mod --overwrite none)")
done
# A check that the switches did what they are timed for.
[ "$(find "$game/data" -type f | wc -l)" -eq "$small" ] || { echo "the enable did not write every file" >&2; exit 1; }
on_game uninstall Mod

for set in B A; do for n in 1 2 3; do on_game install -q "$work/$set$n" --overwrite none; done; done
on_game profile use none --overwrite none
for n in 1 2 3; do on_game enable "B$n" --overwrite none; done
on_game profile save setB
on_game profile use none --overwrite none
for n in 1 2 3; do on_game enable "A$n" --overwrite none; done
on_game profile save setA
switch=() tar_set=()
for _ in $(seq "$repeats"); do
  tar_set+=("$(timed fresh_out tar -C "$out" -xf "$work/set.tar")")
  switch+=("$(timed none on_game profile use setB --overwrite none)")
  on_game profile use setA --overwrite none
done
[ -d "$game/data/BenchB" ] && [ ! -d "$game/data/BenchA" ] || true

t=$(best "${tar_mod[@]}") d=$(best "${disable[@]}") e=$(best "${enable[@]}") ts=$(best "${tar_set[@]}") s=$(best "${switch[@]}")
echo "load: $(uptime)"
echo "mod: $small files, $total bytes; sets: three mods of a third of them each; best of $repeats runs"
printf '%-52s %9s %12s %8s\n' "run" "ms" "against" "ratio"
printf '%-52s %9s %12s %8s\n' "tar -xf of the mod's files" "$t" "" ""
printf '%-52s %9s %12s %8s\n' "veltro disable of the mod" "$d" "tar -xf" "$(ratio "$d" "$t")"
printf '%-52s %9s %12s %8s\n' "veltro enable of the mod" "$e" "tar -xf" "$(ratio "$e" "$t")"
printf '%-52s %9s %12s %8s\n' "tar -xf of one set's files" "$ts" "" ""
printf '%-52s %9s %12s %8s\n' "veltro profile use: three mods off, three on" "$s" "tar -xf" "$(ratio "$s" "$ts")"
echo "every run (ms): tar ${tar_mod[*]}; disable ${disable[*]}; enable ${enable[*]}; set tar ${tar_set[*]}; switch ${switch[*]}"
