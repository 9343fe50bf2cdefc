#!/usr/bin/env bash
# Whole-process condivo -c + condivo -d against gio mount + gio mount -u of
# the same share, side by side with hyperfine, on a private smbd and GVfs
# session. Prints the ratio condivo/gio of the mean times (goal: at most 1.0).
# Usage: bench/connect-cycle.sh [BUILD_DIR] (default build/linux)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
condivo=$build/app/condivo
[[ -x $condivo ]] || { echo "no $condivo: build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (scripts/install-packages.sh)" >&2; exit 1; }

services=$("$root/tests/services/linux-start.sh")
trap '"$root/tests/services/linux-stop.sh" "$services"' EXIT
source "$services/env.sh"
cd "$services"

encoded=$("$condivo" -p s3cret 2>/dev/null | tr -d '\r' | sed -n 's/^Password codificata:  //p') || true
[[ -n $encoded ]] || { echo "no encoding from condivo -p" >&2; exit 1; }
# gio mount reads the answers to its questions from standard input.
printf 'alice\nWORKGROUP\ns3cret\n' >answers

cycle_condivo="$condivo -c '\\\\127.0.0.1\\docs' alice $encoded && $condivo -d '\\\\127.0.0.1\\docs'"
cycle_gio="gio mount smb://127.0.0.1/docs <answers >/dev/null && gio mount -u smb://127.0.0.1/docs"
# Each cycle must really connect and disconnect, or the numbers mean nothing.
out=$(bash -c "$cycle_condivo" | tr -d '\r')
[[ $out == *"Connesso a"*"Disconnesso da"* ]] || { echo "condivo cycle failed: $out" >&2; exit 1; }
bash -c "$cycle_gio" || { echo "gio cycle failed" >&2; exit 1; }

hyperfine --warmup 3 --runs "${RUNS:-30}" --export-csv results.csv \
  -n "condivo -c + -d" "$cycle_condivo" -n "gio mount + gio mount -u" "$cycle_gio"
# results.csv: command,mean,stddev,median,... in seconds, condivo first.
awk -F, 'NR == 2 { cm = $2; cmed = $4 } NR == 3 { gm = $2; gmed = $4 }
  END {
    printf "condivo cycle: mean %.1f ms, median %.1f ms\n", cm * 1000, cmed * 1000
    printf "gio cycle:     mean %.1f ms, median %.1f ms\n", gm * 1000, gmed * 1000
    printf "ratio condivo/gio: %.2f on the means, %.2f on the medians (goal: at most 1.0)\n", cm / gm, cmed / gmed
  }' results.csv
