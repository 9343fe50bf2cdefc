#!/usr/bin/env bash
# Starts a private X server (Xvfb) on a display it picks itself, with no TCP
# listener, and prints that display (":N"). Its pid goes to STATE_DIR/xvfb.pid;
# end it by that pid. Further arguments go to Xvfb.
#
#   display=$(tests/services/xvfb-start.sh STATE_DIR [XVFB_ARGUMENT...])
set -euo pipefail

state=${1:?usage: xvfb-start.sh STATE_DIR [XVFB_ARGUMENT...]}
shift
exec 3>"$state/display"
Xvfb -displayfd 3 -nolisten tcp "$@" -screen 0 1024x768x24 >"$state/xvfb.log" 2>&1 &
echo $! >"$state/xvfb.pid"
exec 3>&-
for _ in $(seq 100); do
  [[ -s $state/display ]] && break
  kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || { cat "$state/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[[ -s $state/display ]] || { echo "xvfb-start: Xvfb reported no display" >&2; exit 1; }
echo ":$(tr -d '[:space:]' <"$state/display")"
