#!/usr/bin/env bash
# The whole road on a fresh machine: installs what is missing, builds the
# Linux program (the preset demo), starts a throwaway Samba share on
# 127.0.0.1 and a private GVfs session in a network namespace of their own,
# as the tests do, and a throwaway X server for the clipboard; encodes a
# password with condivo -p, connects with -c, lists the share through the
# connection, disconnects with -d, and cleans up. Its own namespace keeps
# it off the machine's 127.0.0.1:445, so it runs beside a test run.
#
#   scripts/demo.sh                            # builds into build/demo
#   CONDIVO_BUILD_DIR=FOLDER scripts/demo.sh   # the same preset, another folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CONDIVO_BUILD_DIR:-$root/build/demo}
say() { printf '\n== %s\n' "$*"; }

say "Installing missing packages (scripts/install-packages.sh)"
"$root/scripts/install-packages.sh" demo

say "Building into $build (cmake --preset demo)"
(cd "$root" && cmake --preset demo -B "$build" >/dev/null)
cmake --build "$build" --target condivo
condivo=$build/app/condivo

say "Starting a throwaway Samba server (share docs, user alice, password s3cret) and a private session bus with gvfsd, in a network namespace of their own"
services=$("$root/tests/services/linux-start.sh" --netns)
cleanup() {
  say "Cleaning up: stopping Xvfb, smbd, the session bus, gvfsd and its FUSE view; removing $services"
  [[ ! -s $services/xvfb.pid ]] || kill "$(cat "$services/xvfb.pid")" 2>/dev/null || true
  "$root/tests/services/linux-stop.sh" "$services"
}
trap cleanup EXIT
[[ -e $services/netns ]] || { echo "no network namespace for the services: run as root" >&2; exit 1; }
echo "everything lives under $services"
# The session's environment, as a desktop session would provide it.
source "$services/env.sh"
cd "$services"
# The bus's socket and the server are reached inside the namespace.
here() { nsenter --net="$services/netns" "$@"; }

say "Starting a throwaway X server (Xvfb) for the clipboard"
DISPLAY=$(here "$root/tests/services/xvfb-start.sh" "$services")
export DISPLAY
unset WAYLAND_DISPLAY
echo "DISPLAY=$DISPLAY"

say "Encoding the password: condivo -p s3cret"
encoded_output=$(here "$condivo" -p s3cret)
printf '%s\n' "$encoded_output" | tr -d '\r'
encoded=$(printf '%s\n' "$encoded_output" | tr -d '\r' | sed -n 's/^Password codificata:  //p')
[[ -n $encoded ]] || { echo "no encoded password in the output" >&2; exit 1; }
echo "the clipboard now holds: $(here xclip -o -selection clipboard)"

say "Connecting: condivo -c '\\\\127.0.0.1\\docs' alice $encoded"
here "$condivo" -c '\\127.0.0.1\docs' alice "$encoded" | tr -d '\r'

say "Listing the share through the connection: gio list smb://alice@127.0.0.1/docs"
here gio list smb://alice@127.0.0.1/docs
echo "and through its FUSE view, as any program can read it:"
ls -l "$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=docs,user=alice"

say "Connecting again: the connection is already there"
here "$condivo" -c '\\127.0.0.1\docs' alice "$encoded" | tr -d '\r'

say "Disconnecting: condivo -d '\\\\127.0.0.1\\docs'"
here "$condivo" -d '\\127.0.0.1\docs' | tr -d '\r'

say "Disconnecting again: nothing is left to disconnect"
here "$condivo" -d '\\127.0.0.1\docs' | tr -d '\r'
