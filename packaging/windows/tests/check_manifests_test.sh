#!/usr/bin/env bash
# check-manifests takes the program's exe and refuses each exe whose
# manifest Windows would refuse, naming why.
#   check_manifests_test.sh CHECK_MANIFESTS GOOD.exe OTHER_PROCESSOR.exe NOT_XML.exe
set -uo pipefail
check=$1 good=$2
failures=0
"$check" "$good" >/dev/null || { echo "FAILED: $(basename "$good") refused: $("$check" "$good" | tail -n 1)"; failures=1; }
for case in "$3|its manifest names processorArchitecture=" "$4|is not well-formed XML"; do
  exe=${case%%|*} said=${case#*|}
  if output=$("$check" "$exe" 2>&1); then
    echo "FAILED: $(basename "$exe") taken"
    failures=1
  elif [[ $output != *"$said"* ]]; then
    echo "FAILED: $(basename "$exe") refused without saying '$said': $output"
    failures=1
  else
    echo "$(basename "$exe"): refused, $(tail -n 1 <<<"$output")"
  fi
done
exit $failures
