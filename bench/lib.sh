# What the timing scripts share: an optimised veltro, a generated folder of many files, and
# timing by the best of several runs. Sourced, not run.

# Builds veltro in build/release below `root` and prints its path.
release_veltro() {
  local build="$1/build/release"
  cmake -S "$1" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target veltro >/dev/null
  echo "$build/program/veltro"
}

# make_tree WORK FILES MEGABYTES: WORK/list holds "path size" per file and WORK/tree the files:
# sizes spread evenly around the mean (a quarter to seven quarters of it), random contents, each
# ending in CR LF as the installer writes a file. Prints the total of the sizes.
make_tree() {
  local work=$1 files=$2 megabytes=$3
  local mean=$(( megabytes * 1000000 / files ))
  awk -v n="$files" -v mean="$mean" 'BEGIN {
    srand(1)
    for (i = 0; i < n; i++) printf "data/Bench/Set%03d/file%04d.bin %d\n", int(i / 100), i, int(mean / 4 + rand() * mean * 1.5)
  }' > "$work/list"
  local total; total=$(awk '{ s += $2 } END { print s }' "$work/list")
  head -c "$total" /dev/urandom > "$work/pool"
  mkdir -p "$work/tree"
  local path size
  exec 3<"$work/pool"
  while read -r path size; do
    mkdir -p "$work/tree/$(dirname "$path")"
    { dd bs="$((size - 2))" count=1 iflag=fullblock status=none <&3; printf '\r\n'; } > "$work/tree/$path"
  done < "$work/list"
  exec 3<&-
  rm "$work/pool"
  echo "$total"
}

now() { date +%s%N; }
# Runs `prepare` (not timed), syncs, then times the command; prints milliseconds.
timed() {
  local prepare=$1; shift
  $prepare
  sync
  local start; start=$(now)
  "$@" >/dev/null
  echo $(( ($(now) - start) / 1000000 ))
}
best() { printf '%s\n' "$@" | sort -n | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }
