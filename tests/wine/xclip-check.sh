#!/usr/bin/env bash
# condivo.exe -p under Wine, then the X clipboard read with xclip: it must
# hold exactly the encoded text the program printed.
#   xclip-check.sh RUN_UNDER_WINE CONDIVO_EXE
set -euo pipefail
run=$1 program=$2

# Under CTest the Wine fixture's state names the display.
if [[ -z ${DISPLAY:-} && -f ${CONDIVO_WINE_STATE:-}/env ]]; then source "$CONDIVO_WINE_STATE/env"; fi
[[ -n ${DISPLAY:-} ]] || { echo "DISPLAY is not set: start tests/services/wine-start.sh first" >&2; exit 1; }
command -v xclip >/dev/null || { echo "xclip is missing" >&2; exit 1; }

out=$("$run" "$program" -p "x clip") || { echo "condivo.exe -p failed with status $?" >&2; exit 1; }
encoded=$(printf '%s' "$out" | sed -n '1s/^Password codificata:  \([0-9a-f]*\)\r$/\1/p')
if [[ ${#encoded} -ne 16 ]]; then
  echo "unexpected output:" >&2; printf '%s' "$out" | od -c >&2; exit 1
fi
seen=$(timeout 10 xclip -o -selection clipboard)
if [[ $seen != "$encoded" ]]; then
  echo "printed:        $encoded" >&2
  echo "X clipboard has: $seen" >&2
  exit 1
fi
echo "X clipboard holds $encoded"
