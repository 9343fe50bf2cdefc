#!/usr/bin/env bash
# Prepares what the Windows tests run in: a fresh Wine prefix, an X server
# (Xvfb) on a free display, a long-lived Wine process that keeps Wine's
# desktop, and with it the clipboard, alive between test programs, and the
# tests' stand-in file server registered as the prefix's network provider.
#
#   tests/services/wine-start.sh STATE_DIR [PROVIDER_DLL]
#
# PROVIDER_DLL is the built test_server_provider.dll (default: the one of
# the windows preset's build, build/windows/tests/wine).
# STATE_DIR must be an empty directory; STATE_DIR/env is written with the
# variables the tests need (source it). tests/services/wine-stop.sh STATE_DIR
# ends everything started here.
set -euo pipefail

state=${1:?usage: wine-start.sh STATE_DIR [PROVIDER_DLL]}
root=$(cd "$(dirname "$0")/../.." && pwd)
provider=${2:-$root/build/windows/tests/wine/test_server_provider.dll}
mkdir -p "$state"
state=$(cd "$state" && pwd)
source "$(dirname "$0")/wine-settings.sh"
loader=$wine_loader
for tool in "$loader" /usr/bin/Xvfb /usr/bin/xclip; do
  [[ -x $tool ]] || { echo "wine-start: $tool is missing (scripts/install-packages.sh)" >&2; exit 1; }
done
[[ -f $provider ]] || { echo "wine-start: $provider is missing (build the windows preset first)" >&2; exit 1; }
provider=$(cd "$(dirname "$provider")" && pwd)/$(basename "$provider")

display=$("$(dirname "$0")/xvfb-start.sh" "$state")

export WINEPREFIX=$state/prefix
wine_tmpdir_in_prefix
# The desktop is started with the display already set: one started without
# it would be reused and never reach X.
export DISPLAY=$display
"$loader" wineboot -i >"$state/wineboot.log" 2>&1 || { cat "$state/wineboot.log" >&2; exit 1; }

# Wine's desktop ends about a second after the last Windows process, and
# the clipboard with it; this one lives until wine-stop.sh.
# Its input is a FIFO it holds open itself, so it waits for ever without a
# helper process.
mkfifo "$state/desktop.input"
"$loader" cmd.exe /k <>"$state/desktop.input" >/dev/null 2>&1 &
echo $! >"$state/desktop.pid"
# The desktop is up once another program can run next to it.
"$loader" cmd.exe /c exit >/dev/null 2>&1

# The network service routes every connection to the stand-in server; Wine
# shows the Unix root as drive Z:.
reg() { "$loader" reg add "$@" /f >>"$state/reg.log" 2>&1 || { cat "$state/reg.log" >&2; exit 1; }; }
reg 'HKLM\System\CurrentControlSet\Control\NetworkProvider\Order' /v ProviderOrder /t REG_SZ /d CondivoTestServer
key='HKLM\System\CurrentControlSet\Services\CondivoTestServer\NetworkProvider'
reg "$key" /v ProviderPath /t REG_SZ /d "Z:${provider//\//\\}"
reg "$key" /v Name /t REG_SZ /d 'Condivo test server'

cat >"$state/env" <<ENV
export WINEPREFIX='$WINEPREFIX'
export TMPDIR='$TMPDIR'
export DISPLAY='$display'
ENV
echo "wine-start: prefix $WINEPREFIX, display $display"
