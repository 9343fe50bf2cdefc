#!/usr/bin/env bash
# condivo.exe may import only DLLs every Windows has.
#   imports-check.sh OBJDUMP CONDIVO_EXE
set -euo pipefail
dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$dlls"
[[ -n $dlls ]] || { echo "no import table found" >&2; exit 1; }
status=0
while read -r dll; do
  case ${dll,,} in
    kernel32.dll | user32.dll | mpr.dll | msvcrt.dll) ;;
    *) echo "not a system DLL: $dll" >&2; status=1 ;;
  esac
done <<<"$dlls"
exit $status
