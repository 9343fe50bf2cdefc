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
  local state=$1 _
  exec {display_fd}>"$state/display"
  Xvfb -displayfd "$display_fd" -nolisten tcp -noreset -screen 0 1024x768x24 >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  exec {display_fd}>&-
  for _ in $(seq 100); do
    [[ -s $state/display ]] && break
    kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || { cat "$state/xvfb.log" >&2; return 1; }
    sleep 0.1
  done
  [[ -s $state/display ]] || { echo "bench: Xvfb reported no display" >&2; return 1; }
  echo ":$(tr -d '[:space:]' <"$state/display")"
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
