# What the start-up benchmarks share, sourced by them: the pseudo-terminal
# they run beside, the medians of the runs and the ratios of the program
# measured to the reference.

# run_beside_board SIMULATED_BOARD SCRIPT ARG...: runs the script again
# through the simulated board, in the namespace in which /dev/COM4 is its
# pseudo-terminal, unless it already runs there.
run_beside_board() {
  local board=$1
  shift
  if [ "${BRENVALE_STARTUP_INSIDE:-}" != 1 ]; then
    export BRENVALE_STARTUP_INSIDE=1
    exec "$board" "$@" >/dev/null
  fi
  exec 1>&2  # the simulated board keeps standard output for the line
}

# Qt wants a private runtime folder, which a root shell without a login has
# not: one for this run, removed at its end.
qt_runtime_folder() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
  fi
}

# Wine's COM4 on the simulated board. Wine's server opens the device outside
# this namespace: it is given the pseudo-terminal itself, not /dev/COM4.
wine_com4_on_board() {
  local pts
  pts=/dev/pts/$((0x$(stat -c %T /dev/COM4)))
  wine reg add 'HKLM\Software\Wine\Ports' /v COM4 /d "$pts" /f >/dev/null 2>&1
  ln -sfn "$pts" "$WINEPREFIX/dosdevices/com4"
  sleep 1
}

# The caller fills the associative arrays times (microseconds) and memory
# (KiB) with space-separated samples for each name.
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# report RUNS REFERENCE "REFERENCE'S DESCRIPTION" NAME...: the first NAME is
# the one measured against the reference.
report() {
  local runs=$1 reference=$2 description=$3 name subject=$4
  shift 3
  declare -A t m
  for name in "$@"; do
    t[$name]=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)
    m[$name]=$(tr ' ' '\n' <<<"${memory[$name]}" | grep . | median)
    printf '%-32s %7.1f ms to the window shown  %8.0f KiB in memory\n' \
      "$name (median of $runs)" "$(bc -l <<<"${t[$name]} / 1000")" "${m[$name]}"
  done
  printf '%s / %s: start-up %.3fx, memory %.3fx\n' "$subject" "$description" \
    "$(bc -l <<<"${t[$subject]} / ${t[$reference]}")" \
    "$(bc -l <<<"${m[$subject]} / ${m[$reference]}")"
}
