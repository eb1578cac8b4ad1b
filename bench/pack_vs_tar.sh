#!/usr/bin/env bash
# Times `veltro pack` against `tar -cf` of the same folder, and `veltro check --game-path`
# against the install it foresees, side by side on generated data from an optimised build:
#   pack             a folder of `files` files (`megabytes` MB in all, random bytes, each ending
#                    in CR LF) into one package, against tar -cf of the folder
#   check, new       the package against an empty game, against its install there
#   check, over      the package against a game that holds it all (every file compared), against
#                    the install that replaces it (--overwrite all)
# Each figure is the best of `repeats` runs (the machine is shared; the best run is the fairest
# reading of what the code costs); the disk is synced before each timed run. TMPDIR=/dev/shm
# measures without the disk. Usage:
#   bench/pack_vs_tar.sh [repeats] [files] [megabytes]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-3}
files=${2:-5000}
megabytes=${3:-200}

source "$root/bench/lib.sh"
veltro=$(release_veltro "$root")

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-pack-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/ShipTGLs"

# ---- a folder of many files ------------------------------------------------------------------
total=$(make_tree "$work" "$files" "$megabytes")
# Random bytes may hold the section marker by chance; such a file could not be packed.
{ grep -rlF -- '===Next File===' "$work/tree" || true; } | while read -r hit; do printf 'x\r\n' > "$hit"; done

# ---- timing ----------------------------------------------------------------------------------
game="$work/game"
package="$work/Bench.Veltro"
nothing() { :; }
no_tar() { rm -f "$work/tree.tar"; }
no_package() { rm -f "$package"; }
fresh_game() { rm -rf "$game" "$work/program/ShipTGLs"; mkdir -p "$game" "$work/program/ShipTGLs"; : >"$game/stbc.exe"; }
installed_game() { fresh_game; "$veltro" install "$package" --game-path "$game" --program-dir "$work/program" --overwrite none -q; }
on_game=(--game-path "$game" --program-dir "$work/program")

tar_c=() pack=() check_new=() install_new=() check_over=() install_over=()
for _ in $(seq "$repeats"); do
  tar_c+=("$(timed no_tar tar -cf "$work/tree.tar" -C "$work/tree" .)")
  pack+=("$(timed no_package "$veltro" pack "$work/tree" -o "$package")")
  check_new+=("$(timed fresh_game "$veltro" check "$package" "${on_game[@]}")")
  install_new+=("$(timed fresh_game "$veltro" install "$package" "${on_game[@]}" --overwrite none -q)")
  check_over+=("$(timed installed_game "$veltro" check "$package" "${on_game[@]}")")
  install_over+=("$(timed nothing "$veltro" install "$package" "${on_game[@]}" --overwrite all -q)")
done

# A check that the runs did what they are timed for.
fresh_game
"$veltro" install "$package" "${on_game[@]}" --overwrite none -q
[ "$("$veltro" check "$package" "${on_game[@]}" | grep -c 'identical to what is there')" -eq "$files" ] ||
  { echo "the package does not install the folder" >&2; exit 1; }

tc=$(best "${tar_c[@]}") pk=$(best "${pack[@]}") cn=$(best "${check_new[@]}") in=$(best "${install_new[@]}")
co=$(best "${check_over[@]}") io=$(best "${install_over[@]}")
echo "folder: $files files, $total bytes; package: $(stat -c %s "$package") bytes; best of $repeats runs; in ${TMPDIR:-/tmp}"
printf '%-48s %9s %16s %8s\n' "run" "ms" "against" "ratio"
printf '%-48s %9s %16s %8s\n' "tar -cf of the folder" "$tc" "" ""
printf '%-48s %9s %16s %8s\n' "veltro pack of the folder" "$pk" "tar -cf" "$(ratio "$pk" "$tc")"
printf '%-48s %9s %16s %8s\n' "veltro install into an empty game" "$in" "" ""
printf '%-48s %9s %16s %8s\n' "veltro check --game-path, empty game" "$cn" "its install" "$(ratio "$cn" "$in")"
printf '%-48s %9s %16s %8s\n' "veltro install --overwrite all, replacing" "$io" "" ""
printf '%-48s %9s %16s %8s\n' "veltro check --game-path, all identical" "$co" "its install" "$(ratio "$co" "$io")"
