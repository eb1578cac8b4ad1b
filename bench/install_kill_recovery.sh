#!/usr/bin/env bash
# Kills an install (kill -9) at random moments and checks what the next command leaves: after
# each kill, `veltro list` on the game must leave either the whole package installed or the game
# folder and the program folder's ShipTGLs byte-identical to before, and no temporary or lock
# file anywhere. The package writes `files` game files (a quarter of them over files the game
# has, in new and existing folders) and `ships` ship tables (half of the ships registered
# already, some of their tables in ShipTGLs) into tables of `entries` entries. With `source`
# "zip" the same files and ship tables come as a mod's zip (inside a mod folder, beside a readme)
# instead of a package. Usage:
#   bench/install_kill_recovery.sh [kills] [files] [ships] [entries] [package|zip]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kills=${1:-40}
files=${2:-2000}
ships=${3:-50}
entries=${4:-10000}
source=${5:-package}
case $source in package | zip) ;; *) echo "the source is package or zip, not $source" >&2; exit 2 ;; esac
if [ "$source" = zip ]; then command -v zip >/dev/null || { echo "zip is missing: apt-get install zip" >&2; exit 1; }; fi

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target veltro >/dev/null
veltro="$build/program/veltro"

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
pristine="$work/pristine" game="$work/game" program="$work/program"
mkdir -p "$pristine/game/data/TGL/QuickBattle" "$pristine/program/ShipTGLs"
: >"$pristine/game/stbc.exe"

# ---- the game before: big tables, files the package replaces, a ShipTGLs folder -----------------
awk -v n="$entries" -v ships="$ships" 'BEGIN {
  printf "{\"entries\":["
  for (i = 0; i < n; i++) {
    # The first entries are the package ships registered earlier (every other one).
    id = (i / 2 < ships / 2) ? "KillShip" (int(i / 2) * 2) : "Stock" int(i / 2)
    if (i % 2 == 0) printf "%s{\"name\":\"%s\",\"text\":\"%s of old\",\"sound\":\"%s.wav\"}", (i ? "," : ""), id, id, id
    else printf ",{\"name\":\"%s Description\",\"text\":\"The %s, as the game had it.\"}", id, id
  }
  printf "]}\n"
}' > "$work/ships.json"
"$veltro" tgl build "$work/ships.json" "$pristine/game/data/TGL/Ships.TGL"
awk -v n="$entries" 'BEGIN {
  printf "{\"entries\":["
  for (i = 0; i < n; i++) printf "%s{\"name\":\"Stock%d\",\"text\":\"Stock%d\",\"sound\":\"sfx/QB%d.mp3\"}", (i ? "," : ""), i, i, i
  printf "]}\n"
}' > "$work/qb.json"
"$veltro" tgl build "$work/qb.json" "$pristine/game/data/TGL/QuickBattle/QuickBattle.TGL"

# Target i: folder Set(i/100) under scripts (existing) or data (new); every fourth file exists.
targets=()
for i in $(seq 0 $((files - 1))); do
  if (( i % 2 == 0 )); then folder="scripts/Kill/Set$((i / 100))"; else folder="data/Kill/Set$((i / 100))/Deep"; fi
  target="$folder/file$i.py"
  targets+=("$target")
  if (( i % 4 == 0 )); then
    mkdir -p "$pristine/game/$folder"
    printf 'the game'"'"'s own file %d\r\n' "$i" > "$pristine/game/$target"
  fi
done
chmod a-w "$pristine/game/${targets[0]}"  # a read-only file comes back read-only

for i in $(seq 0 $((ships - 1))); do
  id="KillShip$i"
  printf '{"entries":[{"name":"%s","text":"%s new","sound":"%s.wav"},{"name":"%s Description","text":"About %s"},{"name":"QB%s","text":"%s","sound":"sfx/%s.mp3"}]}\n' \
    "$id" "$id" "$id" "$id" "$id" "$id" "$id" "$id" > "$work/ship.json"
  "$veltro" tgl build "$work/ship.json" "$work/$id.TGL"
  if (( i % 3 == 0 )); then printf 'an older table\r\n' > "$pristine/program/ShipTGLs/$id.TGL"; fi
done

# ---- the package ------------------------------------------------------------------------------
{
  printf 'Kill test\r\n\r\n'
  for target in "${targets[@]}"; do printf '\\%s\r\n' "${target//\//\\}"; done
  for i in $(seq 0 $((ships - 1))); do printf '\\ShipTGLs\\KillShip%d.TGL\r\n' "$i"; done
  printf ';\r\n'
  n=0
  for target in "${targets[@]}"; do
    # A few kilobytes each, so the write phase is long enough to be hit.
    printf 'print("%s")\r\n%s\r\n===Next File===\r\n' "$target" "$(head -c $(( (n % 7 + 1) * 1500 )) /dev/zero | tr '\0' '#')"
    n=$((n + 1))
  done
  for i in $(seq 0 $((ships - 1))); do cat "$work/KillShip$i.TGL"; printf '\r\n===Next File===\r\n'; done
} > "$work/Kill.Veltro"
kill_source="$work/Kill.Veltro"
if [ "$source" = zip ]; then
  # The same files, with the line end the package install adds, and the same ship tables.
  mod="$work/staging/Kill Mod"
  mkdir -p "$mod/ShipTGLs"
  n=0
  for target in "${targets[@]}"; do
    mkdir -p "$mod/$(dirname "$target")"
    printf 'print("%s")\r\n%s\r\n' "$target" "$(head -c $(( (n % 7 + 1) * 1500 )) /dev/zero | tr '\0' '#')" > "$mod/$target"
    n=$((n + 1))
  done
  for i in $(seq 0 $((ships - 1))); do cp "$work/KillShip$i.TGL" "$mod/ShipTGLs/"; done
  printf 'Unpack into your game folder.\r\n' > "$work/staging/readme.txt"
  (cd "$work/staging" && zip -q -r "$work/Kill.zip" readme.txt "Kill Mod")
  rm -rf "$work/staging"
  kill_source="$work/Kill.zip"
fi

# ---- what the two allowed states look like ---------------------------------------------------
# Every folder and file (type, mode, path) and every file's bytes; our own folder left out.
manifest() {
  (cd "$1" && find . -path ./Veltro -prune -o -printf '%y %m %p\n' | sort &&
    find . -path ./Veltro -prune -o -type f -print0 | sort -z | xargs -0 -r md5sum)
}
state() { manifest "$game"; echo "--- ShipTGLs"; manifest "$program/ShipTGLs"; }
reset() { rm -rf "$game" "$program"; cp -a "$pristine/game" "$game"; cp -a "$pristine/program" "$program"; }
install() { exec "$veltro" install "$kill_source" --game-path "$game" --program-dir "$program" --overwrite all; }

reset
state > "$work/before"
# The longest of three installs: the kills land all over one, and past its end now and then.
duration_ms=0
for _ in 1 2 3; do
  reset
  start=$(date +%s%N)
  (install >/dev/null)
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  (( took > duration_ms )) && duration_ms=$took
done
state > "$work/installed"
"$veltro" list --game-path "$game" | grep -q '^Kill ' || { echo "the install itself failed" >&2; exit 1; }
echo "$source: $files files and $ships ships; tables of $entries entries; an install takes $duration_ms ms"

# ---- the kills -------------------------------------------------------------------------------
rolled_back=0 whole=0 finished_first=0 bad=0
for round in $(seq "$kills"); do
  reset
  delay_ms=$(( RANDOM % (duration_ms * 13 / 10 + 1) ))
  # exec: the pid killed is the installer's own.
  install >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  if kill -9 "$pid" 2>/dev/null; then killed=1; else killed=0; fi
  wait "$pid" 2>/dev/null || true
  # How far the install had come, from its record.
  record="$game/Veltro/installed/Kill.json"
  if [ ! -e "$record" ]; then phase="no record yet"
  else phase=$(grep -o '"state": *"[a-z]*"' "$record" | grep -o '[a-z]*"$' | tr -d '"'); fi

  said=$("$veltro" list --game-path "$game" 2>&1 >"$work/list") || said="veltro list failed: $said"
  state > "$work/after"
  leftovers=$(find "$game" "$program" -name '.*' -o -name '*.lock' -o -name 'lock' -o -name '*.veltro-new')
  verdict=""
  if [ -n "$leftovers" ]; then
    verdict="left temporary files: $(echo "$leftovers" | head -3 | tr '\n' ' ')"
  elif cmp -s "$work/after" "$work/before" && [ ! -e "$game/Veltro" ] && ! grep -q '^Kill ' "$work/list"; then
    rolled_back=$((rolled_back + 1)); verdict="as before"
  elif cmp -s "$work/after" "$work/installed" && grep -q '^Kill ' "$work/list"; then
    if (( killed )); then whole=$((whole + 1)); verdict="wholly installed"; else finished_first=$((finished_first + 1)); verdict="finished before the kill"; fi
  else
    verdict="NEITHER: $(diff "$work/before" "$work/after" | head -5 | tr "\n" " " || true)"
  fi
  case $verdict in as\ before|wholly*|finished*) ;; *) bad=$((bad + 1)) ;; esac
  printf '%2d  kill at %4d ms  record: %-14s after list: %-26s %s\n' "$round" "$delay_ms" "$phase" "$verdict" "$(echo "$said" | head -1 | cut -c1-50)"
done

echo "kills: $kills; game as before: $rolled_back; package wholly in: $whole; install done before the kill: $finished_first; wrong: $bad"
[ "$bad" -eq 0 ]
