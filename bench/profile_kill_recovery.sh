#!/usr/bin/env bash
# Kills `veltro profile use` (kill -9) at random moments while it switches a set of three mods of
# `files` files in all off and on again, and checks what the next command leaves: `veltro list`
# must describe the game truly (an install it calls enabled has every file it wrote, one it calls
# disabled has none of them in the game and its kept copy whole), and the same `profile use` run
# again must give the game byte for byte as the profile had it. Usage:
#   bench/profile_kill_recovery.sh [kills] [files]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kills=${1:-30}
files=${2:-2000}

source "$root/bench/lib.sh"
veltro=$(release_veltro "$root")

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-profile-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
game="$work/game" program="$work/program"
mkdir -p "$game/scripts" "$program/ShipTGLs"
: >"$game/stbc.exe"
# The game's own files, a tenth of which the mods replace.
for i in $(seq 0 10 $((files - 1))); do printf 'the game'"'"'s %d\r\n' "$i" > "$game/scripts/own$i.py"; done
on_game() { "$veltro" "$@" --game-path "$game" --program-dir "$program"; }
snapshot() { (cd "$game" && find . -path ./Veltro -prune -o -type f -print0 | sort -z | xargs -0 sha1sum) | sha1sum; }
pristine=$(snapshot)

# Three mods, each a third of the files: its own new ones, and the game's where i % 10 == 0.
for m in 0 1 2; do
  mkdir -p "$work/Mod$m/scripts"
  for i in $(seq "$m" 3 $((files - 1))); do
    if (( i % 10 == 0 )); then name="own$i.py"; else name="mod$i.py"; fi
    printf 'mod %d file %d\r\n' "$m" "$i" > "$work/Mod$m/scripts/$name"
  done
  on_game install -q "$work/Mod$m" --overwrite all >/dev/null
done
modded=$(snapshot)
on_game profile save three >/dev/null

# What `list` says of each mod must be what the game holds.
check_truth() {
  local listed; listed=$("$veltro" list --json --game-path "$game" 2>/dev/null || true)
  for m in 0 1 2; do
    local state; state=$(printf '%s' "$listed" | tr -d '\n ' | grep -o "\"name\":\"Mod$m\"[^}]*\"state\":\"[a-z]*\"" | grep -o '"state":"[a-z]*"' | cut -d'"' -f4)
    local present=0 absent=0
    for i in $(seq "$m" 3 $((files - 1))); do
      (( i % 10 == 0 )) && continue
      if [ -f "$game/scripts/mod$i.py" ]; then present=$((present + 1)); else absent=$((absent + 1)); fi
    done
    case $state in
      enabled) [ "$absent" -eq 0 ] || { echo "Mod$m listed enabled with $absent files missing"; return 1; } ;;
      disabled) [ "$present" -eq 0 ] && [ -f "$game/Veltro/disabled/Mod$m/record.json" ] ||
        { echo "Mod$m listed disabled with $present files in the game"; return 1; } ;;
      *) echo "Mod$m listed as '$state'"; return 1 ;;
    esac
  done
}

wrong=0 finished=0
for k in $(seq "$kills"); do
  if (( k % 2 )); then target=none expected=$pristine; else target=three expected=$modded; fi
  # The program itself in the background, not a shell around it, so that the kill reaches it.
  "$veltro" profile use "$target" --overwrite all --game-path "$game" --program-dir "$program" >/dev/null 2>&1 &
  pid=$!
  # A switch of the set takes a tenth of a second or so: the kill comes anywhere in it.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", r / 32768 * 0.15 }')"
  if kill -9 "$pid" 2>/dev/null; then :; else finished=$((finished + 1)); fi
  wait "$pid" 2>/dev/null || true
  if ! check_truth; then wrong=$((wrong + 1)); continue; fi
  on_game profile use "$target" --overwrite all >/dev/null 2>&1 || { echo "profile use $target failed after kill $k"; wrong=$((wrong + 1)); continue; }
  [ "$(snapshot)" = "$expected" ] || { echo "the game differs after kill $k and profile use $target again"; wrong=$((wrong + 1)); }
done
echo "profile use of 3 mods, $files files: $kills kills ($finished had already finished), $wrong wrong"
[ "$wrong" -eq 0 ]
