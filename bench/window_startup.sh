#!/usr/bin/env bash
# Start-up time (from exec to the window mapped on the X server) and resident
# memory of brenvale, against a bare Qt 6 window in the same run. Both start
# through the simulated board, so both pay for the same launcher.
#   xvfb-run -a bench/window_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=build/bench

measure() {  # name title program
  local name=$1 title=$2 program=$3 total=0 rss=0
  for _ in $(seq "$runs"); do
    local start end pid
    start=$(date +%s%N)
    "$build/tools/simulated_board" "$program" >/dev/null 2>&1 &
    until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    sleep 0.3
    pid=$(pgrep -n -f "^$program\$")
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait
    total=$((total + (end - start) / 1000))
  done
  printf '%-18s %8.1f ms to the mapped window   %6d KiB resident (last run)\n' \
    "$name" "$(echo "$total / $runs / 1000" | bc -l)" "$rss"
}

launcher() {  # what the simulated board's namespace alone costs
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do scripts/with-com4 --missing true; done
  end=$(date +%s%N)
  printf '%-18s %8.1f ms (included in both figures below)\n' "launcher alone" \
    "$(echo "($end - $start) / $runs / 1000000" | bc -l)"
}

launcher
measure "bare Qt window" "Bare Qt window" "$PWD/$build/bench/bare_qt_window"
measure "brenvale" "Invia Duty Cycle a Arduino Uno" "$PWD/$build/brenvale"
