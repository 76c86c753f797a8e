#!/usr/bin/env bash
# The sketch loader's upload against bare avrdude with the same arguments,
# each on a blank emulated Uno started anew: medians of RUNS uploads each,
# taken in turn, from exec to the end, and the loader's ratio. After the
# linux preset is built:
#   bench/loader_upload.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=$PWD/build/linux
emulator=$build/emulator/uno_emulator
loader=$build/sketch_uploader/bin/brenvale-carica-sketch
hex=$build/sketch_uploader/share/brenvale/dimmer.hex

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT

# timed NAME COMMAND...: one upload on a fresh blank board, {} its port; the
# microseconds it took go to the samples of NAME; a run that fails shows
# what it said.
timed() {
  local name=$1
  shift
  BENCH_OUT="$samples/$name" "$emulator" --vuota -- bash -c \
    't0=${EPOCHREALTIME/./}; "$@" >"$BENCH_OUT.log" 2>&1 || { echo "failed: $*" >&2; cat "$BENCH_OUT.log" >&2; exit 1; }
     echo $((${EPOCHREALTIME/./} - t0)) >>"$BENCH_OUT"' - "$@" >/dev/null
}
loader_run() { timed loader "$loader" --porta {}; }
bare_run() {
  LC_ALL=C timed avrdude avrdude -c arduino -p atmega328p -b 115200 -P {} -x attempts=3 -D \
    -U flash:w:-:i <"$hex"
}

# one each to warm the caches
loader_run
bare_run
rm -f "$samples"/*
for _ in $(seq "$runs"); do
  loader_run
  bare_run
done

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
loader=$(median <"$samples/loader")
bare=$(median <"$samples/avrdude")
printf '%-40s %8.1f ms\n' "brenvale-carica-sketch (median of $runs)" "$(bc -l <<<"$loader / 1000")"
printf '%-40s %8.1f ms\n' "avrdude, same arguments (median of $runs)" "$(bc -l <<<"$bare / 1000")"
printf 'brenvale-carica-sketch / bare avrdude: %.3fx\n' "$(bc -l <<<"$loader / $bare")"
