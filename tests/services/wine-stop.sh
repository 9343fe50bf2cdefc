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
  source "$(dirname "$0")/wine-settings.sh"
  export WINEPREFIX=$state/prefix
  wine_tmpdir_in_prefix
  /usr/lib/wine/wineserver -k 2>/dev/null
  /usr/lib/wine/wineserver -w 2>/dev/null
  # A Windows process that was still starting then (seen: winedevice.exe)
  # outlives its wineserver: find what is left of this prefix, among Wine's
  # own programs only, by its environment.
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}; pid=${pid%/environ}
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == /usr/lib/wine/* ]] || continue
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$state/prefix"; then
      kill -9 "$pid" 2>/dev/null
    fi
  done
fi
stop "$state/desktop.pid"
stop "$state/xvfb.pid"
rm -rf "$state"
