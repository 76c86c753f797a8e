#!/usr/bin/env bash
# Start-up time (from exec to the window mapped on the X server) and resident
# memory of brenvale against the same controls placed plainly in Qt, release
# builds, medians of RUNS starts each, taken in turn. All run in one private
# namespace in which /dev/COM4 is a pseudo-terminal, so that no start pays
# for setting it up.
#   scripts/with-display bench/window_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=build/bench

source bench/startup_common.sh
run_beside_board "$build/tools/simulated_board" "$0" "$runs"

qt_runtime_folder

declare -A times memory
programs=(brenvale plain bare)
declare -A title=([brenvale]="Invia Duty Cycle a Arduino Uno" [plain]="Plain Qt form" [bare]="Bare Qt window")
declare -A path=([brenvale]="$build/brenvale" [plain]="$build/bench/plain_qt_form"
  [bare]="$build/bench/bare_qt_window")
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

report "$runs" plain "plain Qt form (resident memory)" "${programs[@]}"
