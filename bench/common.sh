# What bench/run.sh and the row scripts share; sourced, not run.

# quartiles FILE: the first quartile, median and third quartile of the
# numbers in FILE, one a line (linear between ranks, as R's default).
quartiles() {
  sort -g "$1" | awk '
    { v[NR] = $1 }
    function at(p,   h, l) { h = 1 + (NR - 1) * p; l = int(h); return v[l] + (h - l) * (v[l + 1] - v[l]) }
    END { if (NR == 0) exit 1; v[NR + 1] = v[NR]; printf "%.6g %.6g %.6g\n", at(0.25), at(0.5), at(0.75) }'
}

# less_round A B: each line of A less the same line of B (B's round's
# shell time, say); B empty: A as it is.
less_round() {
  if [[ -z $2 ]]; then cat "$1"; else paste -d' ' "$1" "$2" | awk '{ print $1 - $2 }'; fi
}

# round_ratios A B [SHELL]: A's value over B's, round by round, each less
# its round's SHELL time when given.
round_ratios() {
  local shell=${3:-}
  paste -d' ' <(less_round "$1" "$shell") <(less_round "$2" "$shell") |
    awk '$2 > 0 { printf "%.6g\n", $1 / $2 } $2 <= 0 { print "inf" }'
}

# start_xvfb STATE_DIR: a private X server that keeps its state when its last
# client goes (-noreset: else every serving process that ends resets it and
# the next run pays for the reset); prints the display, the pid in
# STATE_DIR/xvfb.pid.
start_xvfb() {
  "$(dirname "${BASH_SOURCE[0]}")/../tests/services/xvfb-start.sh" "$1" -noreset
}

# running PID: whether the process has not ended; a zombie has, whenever
# its new parent gets round to reaping it.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

# clipboard_servers HOME: the pids of the processes serving a selection
# (condivo-clipboard, xclip) whose environment has this HOME, zombies left
# out.
clipboard_servers() {
  local pid
  # The kernel keeps 15 characters of a name: condivo-clipboard's is cut.
  for pid in $(pgrep -x condivo-clipboa; pgrep -x xclip); do
    running "$pid" && { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "HOME=$1" && echo "$pid"
  done
  return 0
}

# end_clipboard_servers HOME: ends them by pid and waits, at most 5 s, until
# they are gone, so that no timed copy makes the previous owner exit.
end_clipboard_servers() {
  local pids pid _
  pids=$(clipboard_servers "$1")
  [[ -z $pids ]] && return 0
  kill $pids 2>/dev/null || true
  for _ in $(seq 500); do
    for pid in $pids; do running "$pid" && break; pid=""; done
    [[ -z $pid ]] && return 0
    sleep 0.01
  done
  echo "bench: serving processes $pids outlived 5 s after SIGTERM" >&2
  return 1
}

# The two ways of timing a row's commands in turn. Both write each
# command's time a round, in µs, to $out/NAME.K (K from 0), and end the
# run through fail (defined by the caller, as log_what) when a round goes
# wrong; each command runs under "${row_env[@]}" (may be empty).

# side_by_side NAME ROUNDS [PREPARE COMMAND STATUS EXPECTED]...: ROUNDS
# rounds after one not counted; each round runs every COMMAND once after its
# PREPARE (not timed), each round starting with the next command, so that
# load drift falls on all of them alike and none always follows another. A
# COMMAND must exit with STATUS and print EXPECTED, or its time means
# nothing. Each round also times the shell alone, taken off every median
# as hyperfine does. Every command runs under "${row_env[@]}" (may be
# empty), the shell too.
row_env=()
side_by_side() {
  local name=$1 rounds=$2; shift 2
  local -a prepare=() command=() status=() expected=()
  while (($#)); do prepare+=("$1") command+=("$2") status+=("$3") expected+=("$4"); shift 4; done
  local count=${#command[@]} round i k t0 t1 said code
  log_what "$name: $rounds rounds of ${#command[@]} commands"
  : >"$out/$name.shell"
  for ((k = 0; k < count; k++)); do : >"$out/$name.$k"; done
  for ((round = 0; round <= rounds; round++)); do
    t0=${EPOCHREALTIME/./}; said=$("${row_env[@]}" bash -c true 2>&1); t1=${EPOCHREALTIME/./}
    ((round == 0)) || echo $((t1 - t0)) >>"$out/$name.shell"
    for ((i = 0; i < count; i++)); do
      k=$(((round + i) % count))
      "${row_env[@]}" bash -c "${prepare[k]}" >/dev/null 2>&1 || true
      code=0
      t0=${EPOCHREALTIME/./}
      said=$("${row_env[@]}" bash -c "${command[k]}" 2>&1) || code=$?
      t1=${EPOCHREALTIME/./}
      ((code == status[k])) || fail "$name: ${command[k]} ended with status $code: $said"
      said=${said//$'\r'/}
      [[ $said == *"${expected[k]}"* ]] || fail "$name: ${command[k]} printed: $said"
      ((round == 0)) || echo $((t1 - t0)) >>"$out/$name.$k"
    done
  done
}
# fast_rounds NAME ROUNDS SHELL [COMMAND STATUS]...: for the rows of a few
# ms, where a shell's own start would swamp the figure: ROUNDS rounds after
# one not counted, each one hyperfine run of every COMMAND, in turn, each
# round starting with the next. SHELL none: no shell (hyperfine -N);
# default: each COMMAND through the shell, whose spawning time hyperfine
# takes off. hyperfine records each run's exit status and goes on (-i);
# a round whose COMMAND did not end with its STATUS fails the row. With
# fast_prepare set, hyperfine runs it (untimed) before each command.
fast_prepare=""
fast_rounds() {
  local name=$1 rounds=$2 shell=$3; shift 3
  local -a command=() status=() order mode=() prepare=() said
  while (($#)); do command+=("$1") status+=("$2"); shift 2; done
  local count=${#command[@]} round i k
  [[ $shell == none ]] && mode=(-N)
  [[ -n $fast_prepare ]] && prepare=(--prepare "$fast_prepare")
  log_what "$name: $rounds rounds of $count commands"
  for ((i = 0; i < count; i++)); do : >"$out/$name.$i"; done
  for ((round = 0; round <= rounds; round++)); do
    order=()
    for ((i = 0; i < count; i++)); do order+=("${command[(round + i) % count]}"); done
    "${row_env[@]}" hyperfine --style none "${mode[@]}" -i "${prepare[@]}" --runs 1 --export-json "$out/$name.json" \
      "${order[@]}" >"$out/$name.txt" 2>&1 || { cat "$out/$name.txt" >&2; fail "$name: hyperfine failed"; }
    mapfile -t said < <(jq -r '.results[] | "\(.exit_codes[0]) \(.times[0] * 1000000 | floor)"' "$out/$name.json")
    ((${#said[@]} == count)) || fail "$name: hyperfine reported ${#said[@]} of $count commands"
    for ((i = 0; i < count; i++)); do
      k=$(((round + i) % count))
      [[ ${said[i]%% *} == "${status[k]}" ]] ||
        fail "$name: round $round: ${command[k]} ended with status ${said[i]%% *}, not ${status[k]}"
      ((round == 0)) || echo "${said[i]#* }" >>"$out/$name.$k"
    done
  done
}
