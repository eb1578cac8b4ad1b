#!/usr/bin/env bash
# Times `veltro install` of a mod unpacked into a folder, from an optimised build, against
# `cp -r` of the same folder, side by side on generated data:
#   big folder     `files` files, `megabytes` MB in all, into an empty game (goal: at most 1.3x)
#   small files    `small` files of a few KB each, the size of real mods' scripts (goal: at most 1.5x)
# Each time is the best of `repeats` runs, the disk synced before each; the load is printed with them.
# Usage: bench/install_folder_vs_cp.sh [repeats] [files] [megabytes] [small]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-3}
files=${2:-5000}
megabytes=${3:-200}
small=${4:-2600}

source "$root/bench/lib.sh"
veltro=$(release_veltro "$root")

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-folder-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/ShipTGLs"

mkdir -p "$work/big" "$work/small"
big_total=$(make_tree "$work/big" "$files" "$megabytes")
small_total=$(make_tree "$work/small" "$small" $(( small * 4 / 1000 + 1 )))

game="$work/game" out="$work/out"
fresh_game() { rm -rf "$game" "$out"; mkdir -p "$game"; : >"$game/stbc.exe"; }
install() { "$veltro" install -q "$1" --game-path "$game" --program-dir "$work/program" --overwrite none; }

big_folder=() big_cp=() small_folder=() small_cp=()
for _ in $(seq "$repeats"); do
  big_cp+=("$(timed fresh_game cp -r "$work/big/tree" "$out")")
  big_folder+=("$(timed fresh_game install "$work/big/tree")")
  small_cp+=("$(timed fresh_game cp -r "$work/small/tree" "$out")")
  small_folder+=("$(timed fresh_game install "$work/small/tree")")
done
# A check that the installs did what they are timed for.
[ "$(find "$game/data" -type f | wc -l)" -eq "$small" ] || { echo "the folder install did not write every file" >&2; exit 1; }

c=$(best "${big_cp[@]}") f=$(best "${big_folder[@]}") sc=$(best "${small_cp[@]}") sf=$(best "${small_folder[@]}")
echo "load: $(uptime)"
echo "big folder: $files files, $big_total bytes; small: $small files, $small_total bytes; best of $repeats runs"
printf '%-44s %9s %12s %8s\n' "run" "ms" "against" "ratio"
printf '%-44s %9s %12s %8s\n' "cp -r of the big folder" "$c" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install of the big folder" "$f" "cp -r" "$(ratio "$f" "$c")"
printf '%-44s %9s %12s %8s\n' "cp -r of the small files" "$sc" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install of the small files" "$sf" "cp -r" "$(ratio "$sf" "$sc")"
echo "every run (ms): big cp ${big_cp[*]}; big folder ${big_folder[*]}; small cp ${small_cp[*]}; small folder ${small_folder[*]}"
