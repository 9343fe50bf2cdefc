#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix that
# tests/services/wine-start.sh prepared (WINEPREFIX, and DISPLAY for the
# X clipboard). CTest uses this as the emulator of the Windows build.
set -euo pipefail

if [[ -z "${WINEPREFIX:-}" || ! -d "$WINEPREFIX/dosdevices" ]]; then
  echo "run-under-wine: WINEPREFIX does not name a prepared prefix; run tests/services/wine-start.sh first" >&2
  exit 125
fi
source "$(dirname "$0")/../services/wine-settings.sh"
# Another locale, and with it another ANSI code page, for one test program.
if [[ -n ${CONDIVO_WINE_LOCALE:-} ]]; then
  export LANG=$CONDIVO_WINE_LOCALE LC_ALL=$CONDIVO_WINE_LOCALE
fi
if [[ ! -x $wine_loader ]]; then
  echo "run-under-wine: $wine_loader not found (package wine64)" >&2
  exit 125
fi
exec "$wine_loader" "$@"
