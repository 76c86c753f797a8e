#!/usr/bin/env bash
# Start-up time (from exec to the window mapped on the X server) and resident
# memory of the loader's window, brenvale-carica-sketch-finestra, against the
# same controls placed plainly in Qt, release builds, medians of RUNS starts
# each, taken in turn, beside the simulated board on /dev/COM4, where the
# window finds it (and looks at who holds it once it shows).
#   scripts/with-display bench/loader_window_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=build/bench

source bench/startup_common.sh
run_beside_board "$build/tools/simulated_board" "$0" "$runs"

qt_runtime_folder

declare -A times memory
programs=(loader plain)
declare -A title=([loader]="Carica lo sketch su Arduino" [plain]="Plain Qt loader form")
declare -A path=([loader]="$build/sketch_uploader/bin/brenvale-carica-sketch-finestra"
  [plain]="$build/bench/plain_qt_loader_form")
for program in "${programs[@]}"; do  # one start each to warm the caches
  "$build/bench/map_timer" "${title[$program]}" "${path[$program]}" >/dev/null
done
for _ in $(seq "$runs"); do
  for program in "${programs[@]}"; do
    read -r us kib < <("$build/bench/map_timer" "${title[$program]}" "${path[$program]}")
    times[$program]+="$us "
    memory[$program]+="$kib "
  done
done

report "$runs" plain "plain Qt form of its controls (resident memory)" "${programs[@]}"
