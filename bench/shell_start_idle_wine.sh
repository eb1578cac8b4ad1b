#!/usr/bin/env bash
# Start-to-main-window time and idle CPU of veltro-installer.exe under Wine, beside the same
# figures of the Linux program (bench/shell_start_idle.sh), both under Xvfb in throwaway homes
# and a Wine prefix made for the run. Needs Wine, Xvfb and xwininfo.
#   bench/shell_start_idle_wine.sh [WINDOWS_PROGRAM_FOLDER] [LINUX_PROGRAM_FOLDER] [SECONDS]
# WINDOWS_PROGRAM_FOLDER defaults to build/windows/program (scripts/build-windows builds it),
# LINUX_PROGRAM_FOLDER to build/run/program (scripts/run), SECONDS to 60.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
windows=${1:-$root/build/windows/program}
linux=${2:-$root/build/run/program}
seconds=${3:-60}
[ -f "$windows/veltro-installer.exe" ] && [ -f "$windows/veltro.exe" ] \
  || { echo "no veltro-installer.exe and veltro.exe in $windows" >&2; exit 1; }
command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v xwininfo >/dev/null \
  || { echo "needs wine, Xvfb and xwininfo (wine, xvfb, x11-utils)" >&2; exit 1; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "--- Linux: $linux"
"$root/bench/shell_start_idle.sh" "$linux" "$seconds"

sandbox=$(mktemp -d)
cleanup() {
  kill ${app:-} 2>/dev/null || true
  WINEPREFIX=$sandbox/prefix wineserver -k 2>/dev/null || true
  kill ${xvfb:-} 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox/home" "$sandbox/prefix"
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/home/.config XDG_DATA_HOME=$sandbox/home/.local/share
export XDG_CACHE_HOME=$sandbox/home/.cache WINEPREFIX=$sandbox/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
wineserver -p >/dev/null 2>&1 || true
wineboot -i >/dev/null 2>&1

# A game with its plugin framework in place, so the start asks nothing.
mkdir -p "$sandbox/game/scripts/Custom"
: > "$sandbox/game/stbc.exe"
: > "$sandbox/game/scripts/Custom/FoundationConfig.py"
wine "$windows/veltro.exe" settings set GamePath "Z:${sandbox//\//\\}\\game" >/dev/null 2>&1

echo "--- Windows under Wine 8: $windows"
caption='Veltro Installer (BETA v1.3)'
for run in 1 2 3 4; do
    start=$(date +%s%N)
    wine "$windows/veltro-installer.exe" >/dev/null 2>&1 & app=$!
    until xwininfo -root -tree 2>/dev/null | grep -qF "$caption"; do sleep 0.002; done
    shown=$(date +%s%N)
    echo "run $run: start to main window shown $(( (shown - start) / 1000000 )) ms$([ $run = 1 ] && echo ' (first start of the program in this prefix)')"
    kill $app; wait $app 2>/dev/null || true
done

wine "$windows/veltro-installer.exe" >/dev/null 2>&1 & app=$!
sleep 3
# This prefix's Wine server, which does part of the program's work.
server=
for pid in $(pgrep wineserver || true); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && server=$pid
done
ticks=$(getconf CLK_TCK)
cpu() { [ -n "$1" ] && awk '{print $14 + $15}' "/proc/$1/stat" || echo 0; }
before=$(cpu $app) server_before=$(cpu "$server")
sleep "$seconds"
after=$(cpu $app) server_after=$(cpu "$server")
awk -v d=$((after - before)) -v w=$((server_after - server_before)) -v h="$ticks" -v s="$seconds" \
    'BEGIN { printf "idle with every animation running: %.2f s CPU in %d s = %.2f %% of one core (and the Wine server %.2f %%)\n", d / h, s, d / h / s * 100, w / h / s * 100 }'
echo "machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
