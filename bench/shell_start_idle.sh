#!/usr/bin/env bash
# Start-to-main-window time and idle CPU of the desktop program under Xvfb, in a throwaway home
# (settings and file-type entries never touch the real ones). Needs Xvfb and xwininfo.
#   bench/shell_start_idle.sh [PROGRAM_FOLDER] [SECONDS]
# PROGRAM_FOLDER defaults to build/run/program (scripts/run builds it); SECONDS to 60.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$root/build/run/program}
seconds=${2:-60}
[ -x "$program/veltro-installer" ] || { echo "no veltro-installer in $program" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || { echo "needs Xvfb and xwininfo (xvfb, x11-utils)" >&2; exit 1; }

sandbox=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$sandbox"' EXIT
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data WINEPREFIX=$sandbox/wine
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# A game with its plugin framework in place, so the start asks nothing.
mkdir -p "$sandbox/game/scripts/Custom"
: > "$sandbox/game/stbc.exe"
: > "$sandbox/game/scripts/Custom/FoundationConfig.py"
"$program/veltro" settings set GamePath "$sandbox/game" >/dev/null

caption='Veltro Installer (BETA v1.3)'
for run in 1 2 3 4; do
    start=$(date +%s%N)
    "$program/veltro-installer" >/dev/null 2>&1 & app=$!
    until xwininfo -root -tree 2>/dev/null | grep -qF "$caption"; do sleep 0.002; done
    shown=$(date +%s%N)
    echo "run $run: start to main window shown $(( (shown - start) / 1000000 )) ms$([ $run = 1 ] && echo ' (first start: builds the desktop caches)')"
    kill $app; wait $app 2>/dev/null || true
done

"$program/veltro-installer" >/dev/null 2>&1 & app=$!
sleep 3
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' /proc/$app/stat)
sleep "$seconds"
after=$(awk '{print $14 + $15}' /proc/$app/stat)
awk -v d=$((after - before)) -v h="$ticks" -v s="$seconds" \
    'BEGIN { printf "idle with every animation running: %.2f s CPU in %d s = %.2f %% of one core\n", d / h, s, d / h / s * 100 }'
