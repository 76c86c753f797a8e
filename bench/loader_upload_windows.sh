#!/usr/bin/env bash
# brenvale-carica-sketch.exe against avrdude.exe alone with the same
# arguments, under Wine, each on a blank emulated Uno started anew with COM4
# of the prefix on its pseudo-terminal: medians of RUNS uploads each, taken
# in turn, from exec to the end, and the loader's ratio. After the windows
# and linux presets are built:
#   scripts/with-display scripts/with-wine bench/loader_upload_windows.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
win=$PWD/build/windows
emulator=$PWD/build/linux/emulator/uno_emulator

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT

# timed NAME COMMAND...: one upload on a fresh blank board whose port COM4
# then is; the microseconds it took go to the samples of NAME.
timed() {
  local name=$1
  shift
  BENCH_OUT="$samples/$name" "$emulator" --vuota -- bash -c \
    'wine reg add "HKLM\Software\Wine\Ports" /v COM4 /d "$0" /f >/dev/null 2>&1
     ln -sfn "$0" "$WINEPREFIX/dosdevices/com4"
     t0=${EPOCHREALTIME/./}; "$@" >"$BENCH_OUT.log" 2>&1 || { echo "failed: $*" >&2; cat "$BENCH_OUT.log" >&2; exit 1; }
     echo $((${EPOCHREALTIME/./} - t0)) >>"$BENCH_OUT"' {} "$@" >/dev/null
}
loader_run() { timed loader wine "$win/brenvale-carica-sketch.exe"; }
bare_run() {
  (cd "$win" && timed avrdude wine avrdude.exe -C avrdude.conf -c arduino -p atmega328p \
    -b 115200 -P COM4 -x attempts=2 -D -U flash:w:-:i <dimmer.hex)
}

# Once with a server started anew, so that Wine knows COM4, and one each to
# warm the caches.
wine reg add 'HKLM\Software\Wine\Ports' /v COM4 /d /dev/null /f >/dev/null 2>&1
(wineserver --kill && wineserver --wait) >/dev/null 2>&1 || true
wineserver --persistent >/dev/null 2>&1
wineboot >/dev/null 2>&1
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
printf '%-44s %8.1f ms\n' "brenvale-carica-sketch.exe (median of $runs)" "$(bc -l <<<"$loader / 1000")"
printf '%-44s %8.1f ms\n' "avrdude.exe, same arguments (median of $runs)" "$(bc -l <<<"$bare / 1000")"
printf 'brenvale-carica-sketch.exe / bare avrdude.exe under Wine: %.3fx\n' "$(bc -l <<<"$loader / $bare")"
