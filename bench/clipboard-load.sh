#!/usr/bin/env bash
# condivo -p x to a real X clipboard beside xclip copying x from a file,
# timed in turn round by round (each round starts with the next command,
# so that a change of load falls on all alike), on a private Xvfb that
# keeps its state between clients; optionally with extra busy processes to
# load the machine, and optionally a second build of condivo in the same
# rotation (BASELINE). Before each timed copy the previous one's serving
# process is ended by its pid, untimed. A copy that fails ends the run.
# Prints each one's median and quartiles, the ratio of its median to
# xclip's with the quartiles of the round-by-round ratios, and the load
# average before and after.
#
#   bench/clipboard-load.sh [CONDIVO] [ROUNDS] [BUSY]
#   bench/clipboard-load.sh build/linux/app/condivo 200 8
#   BASELINE=/tmp/old/build/linux/app/condivo bench/clipboard-load.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/common.sh"
condivo=${1:-$root/build/linux/app/condivo}
rounds=${2:-200}
busy=${3:-0}

state=$(mktemp -d /tmp/condivo-clipboard-load.XXXXXX)
spinners=()
cleanup() {
  ((${#spinners[@]})) && kill "${spinners[@]}" 2>/dev/null
  end_clipboard_servers "$state" 2>/dev/null
  [[ -s $state/xvfb.pid ]] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  rm -rf "$state"
  return 0
}
trap cleanup EXIT
# The serving processes are told apart from others by this HOME.
export HOME=$state
display=$(start_xvfb "$state")
export DISPLAY=$display
unset WAYLAND_DISPLAY
printf x >"$state/x.txt"
for ((i = 0; i < busy; i++)); do
  (while :; do :; done) &
  spinners+=($!)
done
sleep 1

now_us() { echo "${EPOCHREALTIME/./}"; }
run_condivo() { "$condivo" -p x >/dev/null; }
run_xclip() { xclip -selection clipboard "$state/x.txt"; }
run_baseline() { "$BASELINE" -p x >/dev/null; }
names=(condivo xclip)
[[ -n ${BASELINE:-} ]] && names+=(baseline)
# One warm-up each: the page cache holds the programs and their libraries.
for name in "${names[@]}"; do
  end_clipboard_servers "$state"
  "run_$name" || { echo "clipboard-load: $name failed" >&2; exit 1; }
  : >"$state/$name"
done
load_before=$(cut -d' ' -f1 /proc/loadavg)
for ((round = 0; round < rounds; round++)); do
  # Each round starts with the next command.
  order=("${names[@]:round % ${#names[@]}}" "${names[@]:0:round % ${#names[@]}}")
  for name in "${order[@]}"; do
    end_clipboard_servers "$state"
    start=$(now_us)
    "run_$name" || { echo "clipboard-load: round $round: $name failed" >&2; exit 1; }
    echo $(($(now_us) - start)) >>"$state/$name"
  done
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
# The shell's own cost of a round's bookkeeping, taken off all alike.
start=$(now_us)
for ((i = 0; i < 100; i++)); do
  s=$(now_us)
  echo $(($(now_us) - s)) >/dev/null
done
shell_us=$((($(now_us) - start) / 100))
for name in "${names[@]}"; do awk -v s="$shell_us" '{ print $1 - s }' "$state/$name" >"$state/$name.net"; done

echo "rounds $rounds, $busy busy processes added, load average $load_before before, $load_after after"
x=$(quartiles "$state/xclip.net")
for name in "${names[@]}"; do
  q=$(quartiles "$state/$name.net") r=$(quartiles <(round_ratios "$state/$name.net" "$state/xclip.net"))
  awk -v name="$name" -v q="$q" -v x="$x" -v r="$r" 'BEGIN {
    split(q, v, " "); split(x, w, " "); split(r, t, " ")
    printf "%-8s median %6.2f ms (%.2f-%.2f); to xclip FILE %.2f (%.2f-%.2f)\n", name, v[2] / 1000, v[1] / 1000,
      v[3] / 1000, v[2] / w[2], t[1], t[3]
  }'
done
