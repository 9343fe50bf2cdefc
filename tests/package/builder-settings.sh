#!/usr/bin/env bash
# The .zip and the MSI of one built tree, made twice: once with plain
# settings, once as another account (a user namespace), with another umask,
# time zone, locale, working folder and SOURCE_DATE_EPOCH in the
# environment. Both packages must be the same bytes both times. Leaves them,
# and what differs, in OUT_DIR.
#
#   builder-settings.sh CPACK BUILD_DIR OUT_DIR BUILD_MSI CMAKE VERSION PUBLISHER SOURCE_DATE_EPOCH SETTINGS
set -euo pipefail
cpack=$1 build=$2 out=$3 build_msi=$4
shift 4
rm -rf "$out"
mkdir -p "$out/plain" "$out/varied"

make_packages() {  # side
  "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$out/$1/zip" >"$out/$1/cpack.log" 2>&1 ||
    { cat "$out/$1/cpack.log" >&2; return 1; }
  "$build_msi" "$2" "$build" "$out/$1/condivo.msi" "${@:3}" >"$out/$1/msi.log" 2>&1 ||
    { cat "$out/$1/msi.log" >&2; return 1; }
}
export -f make_packages
export cpack build out build_msi

env TZ=UTC LC_ALL=C.UTF-8 bash -c 'umask 022 && cd "$out/plain" && make_packages plain "$@"' _ "$@"
# Another account: files the build made are owned by uid and gid 1234 there.
env TZ=Pacific/Kiritimati LC_ALL=POSIX LANG=it_IT.UTF-8 SOURCE_DATE_EPOCH=1 \
  unshare --user --map-user=1234 --map-group=1234 \
  bash -c '[[ $(id -u) == 1234 ]] && umask 077 && cd "$out/varied" && make_packages varied "$@"' _ "$@"

status=0
for a in "$out"/plain/zip/*.zip "$out"/plain/condivo.msi; do
  b=$out/varied/${a#"$out/plain/"}
  if cmp -s "$a" "$b"; then
    echo "builder-settings: $(basename "$a") the same both times ($(sha256sum <"$a" | cut -c1-64))"
  else
    echo "builder-settings: $(basename "$a") differs in $(cmp -l "$a" "$b" | wc -l) bytes" >&2
    status=1
  fi
done
exit $status
