#!/usr/bin/env bash
# avrdude.exe as the Windows packages carry it, under Wine, on the blank
# emulated Uno: from a folder of its own, without -C (so with the conf
# beside it), it syncs with Optiboot on COM4, writes the dimmer sketch and
# reads it back to verify it. Run by the emulator, with its port:
#   uno_emulator --vuota -- wine_upload_test.sh WINDOWS_BUILD_DIR HEX {}
# under scripts/with-wine.
set -euo pipefail
[ $# -eq 3 ] || { echo "uso: $0 CARTELLA_WINDOWS HEX PORTA" >&2; exit 2; }
build=$1 hex=$2 port=$3

work=$(mktemp -d)
key='HKLM\Software\Wine\Ports'
link=$WINEPREFIX/dosdevices/com4
cleanup() {
  wine reg delete "$key" /v COM4 /f >/dev/null 2>&1 || true
  rm -f "$link"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/Brenvale"
cp "$build/avrdude.exe" "$build/avrdude.conf" "$work/Brenvale/"
cp "$hex" "$work/dimmer.hex"

# COM4 onto the port, in the registry and as Wine's link, which its mount
# manager rewrites a moment later: set it until it has stayed for 0.5 s.
wine reg add "$key" /v COM4 /d "$port" /f >/dev/null 2>&1
steady=0
for _ in $(seq 300); do
  if [ "$(readlink "$link" || true)" = "$port" ]; then
    steady=$((steady + 1))
    [ $steady -ge 25 ] && break
  else
    ln -sfn "$port" "$link"
    steady=0
  fi
  sleep 0.02
done
[ $steady -ge 25 ] || { echo "COM4 does not stay on $port"; exit 1; }

cd "$work"
start=$(date +%s%N)
status=0
wine Brenvale/avrdude.exe -v -c arduino -p atmega328p -P COM4 -b 115200 -D \
  -U flash:w:dimmer.hex:i >avrdude.log 2>&1 || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
tr -d '\r' <avrdude.log | grep -E 'configuration file|device signature|bytes of flash (written|verified)|error' || true
[ $status -eq 0 ] || { echo "avrdude.exe ended with $status"; cat avrdude.log; exit 1; }
grep -q "System wide configuration file is .*Brenvale.avrdude\.conf" <(tr -d '\r' <avrdude.log) ||
  { echo "avrdude.exe did not take the conf beside it"; exit 1; }
grep -q "bytes of flash verified" avrdude.log || { echo "avrdude.exe did not verify the flash"; exit 1; }
echo "avrdude.exe wrote and verified the sketch in $elapsed ms"
