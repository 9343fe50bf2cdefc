#!/usr/bin/env bash
# Ends what tests/services/wine-start.sh STATE_DIR started and removes STATE_DIR.
set -uo pipefail

state=${1:?usage: wine-stop.sh STATE_DIR}
[[ -d $state ]] || exit 0

stop() {  # the process whose id is in file $1
  [[ -s $1 ]] || return 0
  local pid
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
}

if [[ -d $state/prefix ]]; then
  # The wineserver of this prefix takes its Windows processes with it.
  WINEPREFIX=$state/prefix /usr/lib/wine/wineserver -k 2>/dev/null
  WINEPREFIX=$state/prefix /usr/lib/wine/wineserver -w 2>/dev/null
fi
stop "$state/desktop.pid"
stop "$state/xvfb.pid"
rm -rf "$state"
