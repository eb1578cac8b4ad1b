#!/usr/bin/env bash
# Load and Update of ship tables held against a plain copy of the same file, side by side in one
# run of bench_tgl from an optimised build: the best of `repeats` runs of each, as elapsed and as
# CPU time, and each as a multiple of the copy of the same size. The machine is shared, so the
# best run is the fairest reading of what the code costs. Usage:
#   bench/tgl_load_update_vs_copy.sh [repeats]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-9}

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_tgl >/dev/null

"$build/bench/bench_tgl" --benchmark_filter='Load|Update|Copy' --benchmark_repetitions="$repeats" \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  NR > 1 && $1 !~ /_(mean|median|stddev|cv)"$/ {
    name = $1; gsub(/"/, "", name)
    if (!(name in wall) || $3 < wall[name]) wall[name] = $3
    if (!(name in cpu) || $4 < cpu[name]) cpu[name] = $4
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
  }
  END {
    printf "%-26s %12s %12s %10s %10s\n", "benchmark (best of runs)", "elapsed ms", "CPU ms", "x copy", "x copy CPU"
    for (i = 1; i <= n; i++) {
      name = order[i]; size = name; sub(/.*\//, "", size)
      copy = "BM_CopyFile/" size
      printf "%-26s %12.2f %12.2f %9.1fx %9.1fx\n", name, wall[name], cpu[name], wall[name] / wall[copy], cpu[name] / cpu[copy]
    }
  }'
