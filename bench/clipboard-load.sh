#!/usr/bin/env bash
# condivo -p x to a real X clipboard beside printf x | xclip, timed in turn
# round by round (each round starts with the other one, so that a change
# of load falls on both alike), on a private Xvfb; optionally with extra
# busy processes to load the machine. Prints each one's median, their
# ratio, and the load average before and after.
#
#   bench/clipboard-load.sh [CONDIVO] [ROUNDS] [BUSY]
#   bench/clipboard-load.sh build/linux/app/condivo 200 8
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
# One warm-up each: the page cache holds both programs and their libraries.
run_condivo
run_xclip
load_before=$(cut -d' ' -f1 /proc/loadavg)
: >"$state/condivo" && : >"$state/xclip"
for ((round = 0; round < rounds; round++)); do
  if ((round % 2)); then order=(xclip condivo); else order=(condivo xclip); fi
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
c=$(median "$state/condivo") x=$(median "$state/xclip")
c90=$(p90 "$state/condivo") x90=$(p90 "$state/xclip")
awk -v c="$c" -v x="$x" -v c90="$c90" -v x90="$x90" -v s="$shell_us" -v n="$rounds" -v busy="$busy" \
  -v lb="$load_before" -v la="$load_after" 'BEGIN {
  printf "rounds %d, %d busy processes added, load average %s before, %s after\n", n, busy, lb, la
  printf "condivo -p x                        median %.2f ms, 90th %.2f ms\n", (c - s) / 1000, (c90 - s) / 1000
  printf "printf x | xclip -selection clipboard median %.2f ms, 90th %.2f ms\n", (x - s) / 1000, (x90 - s) / 1000
  printf "ratio of the medians %.2f, of the 90th %.2f\n", (c - s) / (x - s), (c90 - s) / (x90 - s)
}'
