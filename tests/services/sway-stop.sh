#!/usr/bin/env bash
# Ends the compositor sway-start.sh started in FOLDER, then removes FOLDER.
# Clients still serving a selection (wl-copy) end with their compositor.
set -uo pipefail
R=${1:?usage: sway-stop.sh FOLDER}
[[ -d $R ]] || exit 0
R=$(cd "$R" && pwd)

alive() { kill -0 "$1" 2>/dev/null && [[ $(ps -o stat= -p "$1" 2>/dev/null) != Z* ]]; }
for file in "$R/xdg/sway.pid" "$R/runuser.pid"; do
  [[ -f $file ]] || continue
  pid=$(cat "$file")
  alive "$pid" || continue
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < 100; i++)); do alive "$pid" || break; sleep 0.02; done
  alive "$pid" && kill -KILL "$pid" 2>/dev/null
done
rm -rf "$R"
