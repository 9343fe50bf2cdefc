#!/usr/bin/env bash
# condivo -p x to a real X clipboard beside printf x | xclip, timed in turn
# round by round (each round starts with the other one, so that a change
# of load falls on both alike), on a private Xvfb; optionally with extra
# busy processes to load the machine, and optionally a second build of
# condivo in the same rotation (BASELINE). Prints each one's median and
# 90th percentile, the ratios to xclip, and the load average before and
# after.
#
#   bench/clipboard-load.sh [CONDIVO] [ROUNDS] [BUSY]
#   bench/clipboard-load.sh build/linux/app/condivo 200 8
#   BASELINE=/tmp/old/build/linux/app/condivo bench/clipboard-load.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
condivo=${1:-$root/build/linux/app/condivo}
rounds=${2:-200}
busy=${3:-0}

state=$(mktemp -d /tmp/condivo-clipboard-load.XXXXXX)
spinners=()
cleanup() {
  ((${#spinners[@]})) && kill "${spinners[@]}" 2>/dev/null
  [[ -s $state/xvfb.pid ]] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  rm -rf "$state"
  return 0
}
trap cleanup EXIT
display=$("$root/tests/services/xvfb-start.sh" "$state")
export DISPLAY=$display
unset WAYLAND_DISPLAY
for ((i = 0; i < busy; i++)); do
  (while :; do :; done) &
  spinners+=($!)
done
sleep 1

now_us() { echo "${EPOCHREALTIME/./}"; }
run_condivo() { "$condivo" -p x >/dev/null; }
run_xclip() { printf x | xclip -selection clipboard; }
run_baseline() { "$BASELINE" -p x >/dev/null; }
names=(condivo xclip)
[[ -n ${BASELINE:-} ]] && names+=(baseline)
# One warm-up each: the page cache holds the programs and their libraries.
for name in "${names[@]}"; do "run_$name"; : >"$state/$name"; done
load_before=$(cut -d' ' -f1 /proc/loadavg)
for ((round = 0; round < rounds; round++)); do
  # Each round starts with the next command.
  order=("${names[@]:round % ${#names[@]}}" "${names[@]:0:round % ${#names[@]}}")
  for name in "${order[@]}"; do
    start=$(now_us)
    "run_$name"
    echo $(($(now_us) - start)) >>"$state/$name"
  done
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
# The shell's own cost of a round's bookkeeping, taken off both alike.
start=$(now_us)
for ((i = 0; i < 100; i++)); do
  s=$(now_us)
  echo $(($(now_us) - s)) >/dev/null
done
shell_us=$((($(now_us) - start) / 100))

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p90() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int(NR * 0.9)] }'; }
x=$(median "$state/xclip") x90=$(p90 "$state/xclip")
echo "rounds $rounds, $busy busy processes added, load average $load_before before, $load_after after"
for name in "${names[@]}"; do
  m=$(median "$state/$name") m90=$(p90 "$state/$name")
  awk -v name="$name" -v m="$m" -v m90="$m90" -v x="$x" -v x90="$x90" -v s="$shell_us" 'BEGIN {
    printf "%-8s median %6.2f ms, 90th %6.2f ms; to xclip %.2f, 90th %.2f\n", name, (m - s) / 1000, (m90 - s) / 1000,
      (m - s) / (x - s), (m90 - s) / (x90 - s)
  }'
done
