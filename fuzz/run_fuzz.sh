#!/usr/bin/env bash
# Builds the TGL Load fuzzer with clang, libFuzzer, ASan and UBSan, and runs it for a while
# (60 seconds unless told otherwise) from a small seed corpus. Not part of the tests.
#   fuzz/run_tgl_fuzz.sh [seconds]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

ensure_packages clang
build="$VELTRO_ROOT/build/fuzz"
cmake -S "$VELTRO_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DVELTRO_SANITIZE=ON -DVELTRO_BUILD_FUZZ=ON -DVELTRO_BUILD_TESTS=OFF -DVELTRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_tgl_load

corpus="$build/fuzz/tgl_load_corpus"
mkdir -p "$corpus"
# Two entries 'B' and 'A', as the program writes them; and the same with a blank-named first entry.
printf '\x01\x17\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00''\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00''\x02\x00\x00\x00\x03\x00\x00\x00\x06\x00\x00\x00''\x04\x00\x00\x00\x42\x00\x41\x00''\x06\x00\x00\x00\x59\x00\x6F\x00\x00\x00\x48\x00\x69\x00\x00\x00''\x0C\x00\x00\x00\x42\x2E\x77\x61\x76\x00\x41\x2E\x77\x61\x76\x00' > "$corpus/two-entries.TGL"
printf '\x01\x17\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00''\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00''\x01\x00\x00\x00\x00''\x02\x00\x00\x00\x20\x00\x00\x00''\x05\x00\x00\x00\x2E\x77\x61\x76\x00' > "$corpus/blank-name.TGL"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The target writes its inputs to a file; keep that inside the build folder.
export TMPDIR="$build/fuzz/tmp"
mkdir -p "$TMPDIR"
cd "$build/fuzz"
./fuzz_tgl_load -max_total_time="${1:-60}" -max_len=4096 -timeout=10 "$corpus"
