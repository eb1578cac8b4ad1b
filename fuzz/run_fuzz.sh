#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan (optimised, as the program is
# shipped), seeds each from a small corpus and runs it for a number of inputs (10 million unless
# told otherwise). Not part of the tests: a run of both takes hours on a small machine.
#   fuzz/run_fuzz.sh [runs] [target...]      targets: tgl_load package_cut (default: both)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

runs=${1:-10000000}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tgl_load package_cut)

ensure_packages clang
build="$VELTRO_ROOT/build/fuzz"
cmake -S "$VELTRO_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER=clang -DVELTRO_SANITIZE=ON -DVELTRO_BUILD_FUZZ=ON -DVELTRO_BUILD_TESTS=OFF \
  -DVELTRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

seed_tgl_load() {
  # Two entries 'B' and 'A', as the program writes them; and one with a blank name.
  printf '\x01\x17\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00''\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00''\x02\x00\x00\x00\x03\x00\x00\x00\x06\x00\x00\x00''\x04\x00\x00\x00\x42\x00\x41\x00''\x06\x00\x00\x00\x59\x00\x6F\x00\x00\x00\x48\x00\x69\x00\x00\x00''\x0C\x00\x00\x00\x42\x2E\x77\x61\x76\x00\x41\x2E\x77\x61\x76\x00' > "$1/two-entries.TGL"
  printf '\x01\x17\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00''\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00''\x01\x00\x00\x00\x00''\x02\x00\x00\x00\x20\x00\x00\x00''\x05\x00\x00\x00\x2E\x77\x61\x76\x00' > "$1/blank-name.TGL"
}

seed_package_cut() {
  # A file and a ship table; a package whose second section lacks its marker; hostile names.
  printf 'Made by hand\r\n\r\n\\scripts\\Custom\\Ships\\Scout.py\r\n\\ShipTGLs\\Scout.TGL\r\n;\r\nimport App\r\n===Next File===\r\nTGL bytes\r\n===Next File===\r\n' > "$1/ship.Veltro"
  printf 'Header\r\n\r\n\\a.txt\r\n\\b.txt\r\n;\r\nA\r\n===Next File===\r\nB' > "$1/cut-short.Veltro"
  printf 'Header\r\n\r\n\\..\\..\\x.py\r\n\\CON\r\n\\a\\.\\b.py.\r\n\\ShipTGLs\\..\\x.TGL\r\n\\c\x1b[2J.py\r\n;\r\n1\r\n===Next File===\r\n2\r\n===Next File===\r\n3\r\n===Next File===\r\n4\r\n===Next File===\r\n5\r\n===Next File===\r\n' > "$1/hostile.Veltro"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build/fuzz"
for target in "${targets[@]}"; do
  corpus="$build/fuzz/${target}_corpus"
  mkdir -p "$corpus"
  "seed_$target" "$corpus"
  echo "== $target: $runs inputs"
  # Entropic scheduling costs a third of the speed on these small, fast targets. Every input
  # takes milliseconds; the long timeout only keeps a starved run on a busy machine going.
  "./fuzz_$target" -runs="$runs" -max_len=4096 -timeout=60 -entropic=0 -print_final_stats=1 "$corpus"
done
