#!/usr/bin/env bash
# Times `veltro install` of mod archives from an optimised build against unpacking the same
# archive, side by side on generated data:
#   big zip          a zip of `files` files (`megabytes` MB in all, inside a mod folder beside a
#                    readme) into an empty game, against `bsdtar -xf` of the same zip into an
#                    empty folder (goal: at most 1.5x)
#   small files      `small` files of a few KB each (the size of real mods' scripts) from a
#                    package and from a zip, against `tar -xf` of the same files (goal: at most 2x)
#   peak memory      of installing a stored zip of `large` MB in four entries, with the
#                    resident size of `bsdtar -xf` of it beside (goal: under 200 MB)
# Each time is the best of `repeats` runs (the machine is shared: the best run is the fairest
# reading of what the code costs), the disk synced before each; the load is printed with them.
# Usage: bench/install_archive_vs_bsdtar.sh [repeats] [files] [megabytes] [small] [large]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-3}
files=${2:-5000}
megabytes=${3:-200}
small=${4:-2600}
large=${5:-2048}

source "$root/bench/lib.sh"
veltro=$(release_veltro "$root")
command -v bsdtar >/dev/null || { echo "bsdtar is missing: apt-get install libarchive-tools" >&2; exit 1; }
command -v zip >/dev/null || { echo "zip is missing: apt-get install zip" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-archive-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/ShipTGLs"

# zip_mod TREE ZIP: the tree inside a mod folder, with a readme beside it, as mods are shared.
zip_mod() {
  local tree=$1 out=$2 staging="$work/staging"
  rm -rf "$staging"; mkdir -p "$staging"
  mv "$tree" "$staging/Bench Mod"
  printf 'Unpack into your game folder.\r\n' >"$staging/readme.txt"
  (cd "$staging" && zip -q -r "$out" readme.txt "Bench Mod")
  mv "$staging/Bench Mod" "$tree"
}

# ---- the big zip -----------------------------------------------------------------------------
mkdir -p "$work/big"
big_total=$(make_tree "$work/big" "$files" "$megabytes")
zip_mod "$work/big/tree" "$work/Big.zip"

# ---- small files: a package, a zip and a tar of the same tree --------------------------------
mkdir -p "$work/small"
small_total=$(make_tree "$work/small" "$small" $(( small * 4 / 1000 + 1 )))
tar -cf "$work/small.tar" -C "$work/small/tree" .
zip_mod "$work/small/tree" "$work/Small.zip"
# The package holds each file without its closing CR LF: the install adds it.
{
  printf 'Generated for a benchmark\r\n\r\n'
  while read -r path _; do printf '\\%s\r\n' "${path//\//\\}"; done < "$work/small/list"
  printf ';\r\n'
  while read -r path _; do cat "$work/small/tree/$path"; printf '===Next File===\r\n'; done < "$work/small/list"
} > "$work/Small.Veltro"

# ---- timing ----------------------------------------------------------------------------------
game="$work/game" out="$work/out"
fresh_game() { rm -rf "$game" "$out"; mkdir -p "$game" "$out"; : >"$game/stbc.exe"; }
install() { "$veltro" install -q "$1" --game-path "$game" --program-dir "$work/program" --overwrite none; }

big_zip=() big_bsdtar=() small_pkg=() small_zip=() small_tar=()
for _ in $(seq "$repeats"); do
  big_bsdtar+=("$(timed fresh_game bsdtar -xf "$work/Big.zip" -C "$out")")
  big_zip+=("$(timed fresh_game install "$work/Big.zip")")
  small_tar+=("$(timed fresh_game tar -xf "$work/small.tar" -C "$out")")
  small_pkg+=("$(timed fresh_game install "$work/Small.Veltro")")
  small_zip+=("$(timed fresh_game install "$work/Small.zip")")
done
# A check that the installs did what they are timed for.
[ "$(find "$game/data" -type f | wc -l)" -eq "$small" ] || { echo "the zip install did not write every file" >&2; exit 1; }
[ ! -e "$game/readme.txt" ] || { echo "the readme beside the mod folder was installed" >&2; exit 1; }

# ---- peak memory of a large archive ----------------------------------------------------------
mkdir -p "$work/large/Large Mod/data/Movies"
for i in 1 2 3 4; do
  head -c "$(( large / 4 ))M" /dev/urandom >"$work/large/Large Mod/data/Movies/part$i.bik"
done
(cd "$work/large" && zip -q -0 -r "$work/Large.zip" "Large Mod")
rm -rf "$work/large"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
fresh_game
veltro_peak=$(peak "$veltro" install -q "$work/Large.zip" --game-path "$game" --program-dir "$work/program" --overwrite none)
fresh_game
bsdtar_peak=$(peak bsdtar -xf "$work/Large.zip" -C "$out")
fresh_game

b=$(best "${big_bsdtar[@]}") i=$(best "${big_zip[@]}")
t=$(best "${small_tar[@]}") p=$(best "${small_pkg[@]}") z=$(best "${small_zip[@]}")
echo "load: $(uptime)"
echo "big zip: $files files, $big_total bytes; small: $small files, $small_total bytes; best of $repeats runs"
printf '%-44s %9s %12s %8s\n' "run" "ms" "against" "ratio"
printf '%-44s %9s %12s %8s\n' "bsdtar -xf of the big zip" "$b" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install of the big zip" "$i" "bsdtar -xf" "$(ratio "$i" "$b")"
printf '%-44s %9s %12s %8s\n' "tar -xf of the small files" "$t" "" ""
printf '%-44s %9s %12s %8s\n' "veltro install of them as a package" "$p" "tar -xf" "$(ratio "$p" "$t")"
printf '%-44s %9s %12s %8s\n' "veltro install of them as a zip" "$z" "tar -xf" "$(ratio "$z" "$t")"
echo "every run (ms): bsdtar ${big_bsdtar[*]}; big zip ${big_zip[*]}; tar ${small_tar[*]};" \
  "package ${small_pkg[*]}; small zip ${small_zip[*]}"
echo "peak resident memory, installing a $large MB zip of 4 entries: veltro $(( veltro_peak / 1024 )) MB," \
  "bsdtar -xf $(( bsdtar_peak / 1024 )) MB"
