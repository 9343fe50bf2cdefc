#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix that
# tests/services/wine-start.sh prepared (WINEPREFIX, and DISPLAY for the
# X clipboard). CTest uses this as the emulator of the Windows build.
set -euo pipefail

# Under CTest the Wine fixture's state names the prefix and the display.
if [[ -z ${WINEPREFIX:-} && -f ${CONDIVO_WINE_STATE:-}/env ]]; then source "$CONDIVO_WINE_STATE/env"; fi
source "$(dirname "$0")/../services/wine-settings.sh"
# Another locale, and with it another ANSI code page, for one test program.
if [[ -n ${CONDIVO_WINE_LOCALE:-} ]]; then
  export LANG=$CONDIVO_WINE_LOCALE LC_ALL=$CONDIVO_WINE_LOCALE
fi
# CTest lists a program's tests before any fixture has run: that needs a
# prefix but nothing of the fixture's, so a scratch one, kept between runs,
# whose Wine processes end with the listing.
if [[ -z ${WINEPREFIX:-} && " $* " == *" --gtest_list_tests "* ]]; then
  export WINEPREFIX=${TMPDIR:-/tmp}/condivo-wine-listing-$(id -u)
  wine_tmpdir_in_prefix
  status=0
  "$wine_loader" "$@" || status=$?
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  exit $status
fi

if [[ -z "${WINEPREFIX:-}" || ! -d "$WINEPREFIX/dosdevices" ]]; then
  echo "run-under-wine: WINEPREFIX does not name a prepared prefix; run tests/services/wine-start.sh first" >&2
  exit 125
fi
if [[ ! -x $wine_loader ]]; then
  echo "run-under-wine: $wine_loader not found (package wine64)" >&2
  exit 125
fi
exec "$wine_loader" "$@"
