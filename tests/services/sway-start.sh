#!/usr/bin/env bash
# Starts a headless Wayland compositor (sway) for the clipboard tests, as
# the unprivileged user condivo-desktop (sway will not run as root). Prints
# the folder it keeps its state in; sway-stop.sh FOLDER ends it.
#
#   FOLDER/user      the user that owns the session
#   FOLDER/xdg       that user's XDG_RUNTIME_DIR (mode 700)
#   FOLDER/display   the WAYLAND_DISPLAY to use, a socket name in FOLDER/xdg
set -euo pipefail

user=condivo-desktop
R=${1:-$(mktemp -d /tmp/condivo-wayland.XXXXXX)}
mkdir -p "$R"
R=$(cd "$R" && pwd)
chmod 755 "$R"
log() { echo "sway-start: $*" >&2; }
trap 'status=$?; ((status == 0)) || "$(dirname "$0")/sway-stop.sh" "$R"; exit $status' EXIT
fail() { log "$*"; exit 1; }

for tool in sway wl-copy wl-paste runuser useradd; do
  command -v "$tool" >/dev/null || fail "missing $tool (scripts/install-packages.sh installs it)"
done
id -u "$user" >/dev/null 2>&1 ||
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
echo "$user" >"$R/user"

mkdir -m 700 "$R/xdg"
chown "$user:" "$R/xdg"
printf 'xwayland disable\n' >"$R/sway.config"
chmod 644 "$R/sway.config"

# sh writes sway's own pid before it becomes sway, for sway-stop.sh.
runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$R/xdg" XDG_RUNTIME_DIR="$R/xdg" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sh -c 'echo $$ >"$XDG_RUNTIME_DIR/sway.pid"; exec sway -c "$0"' "$R/sway.config" \
  </dev/null >"$R/sway.log" 2>&1 &
echo $! >"$R/runuser.pid"

# The socket appears in about a second.
for ((i = 0; i < 200; i++)); do
  socket=$(find "$R/xdg" -maxdepth 1 -type s -name 'wayland-[0-9]*' -printf '%f\n' | head -n 1)
  [[ -n $socket ]] && break
  kill -0 "$(cat "$R/runuser.pid")" 2>/dev/null || { cat "$R/sway.log" >&2; fail "sway ended at start"; }
  sleep 0.05
done
[[ -n $socket ]] || { cat "$R/sway.log" >&2; fail "no Wayland socket after 10 s"; }
echo "$socket" >"$R/display"
log "sway as $user on $R/xdg/$socket"
echo "$R"
