#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix that
# tests/services/wine-start.sh prepared (WINEPREFIX, and DISPLAY for the
# X clipboard). CTest uses this as the emulator of the Windows build.
set -euo pipefail

if [[ -z "${WINEPREFIX:-}" || ! -d "$WINEPREFIX/dosdevices" ]]; then
  echo "run-under-wine: WINEPREFIX does not name a prepared prefix; run tests/services/wine-start.sh first" >&2
  exit 125
fi
loader=/usr/lib/wine/wine64
if [[ ! -x $loader ]]; then
  echo "run-under-wine: $loader not found (package wine64)" >&2
  exit 125
fi

export WINEARCH=win64
# -all also keeps Debian's "wine32 is missing" hint away.
export WINEDEBUG=-all
# Arguments and file names reach Windows intact only under a UTF-8 locale;
# this one also makes the ANSI code page 1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No Mono/Gecko prompts; a crash exits with one line instead of a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
exec "$loader" "$@"
