#!/usr/bin/env bash
# Start-up time (from CreateProcess to the window shown) and working set of
# the loader's Windows window, brenvale-carica-sketch-finestra.exe, under
# Wine, against the same controls placed plainly with Win32 controls, medians
# of RUNS starts each, taken in turn. COM4 of the prefix is a pseudo-terminal
# held by the simulated board. After the windows and linux presets are built:
#   scripts/with-display scripts/with-wine bench/loader_windows_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
win=build/windows

source bench/startup_common.sh
run_beside_board build/linux/tools/simulated_board "$0" "$runs"

wine_com4_on_board

declare -A caption=([loader]="Carica lo sketch su Arduino" [plain]="Plain Win32 loader form")
declare -A program=([loader]="$win/brenvale-carica-sketch-finestra.exe"
  [plain]="$win/bench/plain_win32_loader_form.exe")
declare -A times memory
for name in loader plain; do  # one start each to warm the caches
  wine "$win/bench/startup_timer.exe" "${caption[$name]}" "${program[$name]}" >/dev/null 2>&1
done
for _ in $(seq "$runs"); do
  for name in loader plain; do
    read -r us kib < <(wine "$win/bench/startup_timer.exe" "${caption[$name]}" \
      "${program[$name]}" 2>/dev/null | tr -d '\r')
    times[$name]+="$us "
    memory[$name]+="$kib "
  done
done

report "$runs" plain "plain Win32 form of its controls under Wine (working set)" loader plain
