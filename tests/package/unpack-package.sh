#!/usr/bin/env bash
# Makes the package of a built tree with CPack and unpacks it, as a user
# would, into OUT_DIR/root.
#
#   unpack-package.sh CPACK DEB|ZIP BUILD_DIR OUT_DIR
set -euo pipefail
cpack=$1 generator=$2 build=$3 out=$4

rm -rf "$out"
mkdir -p "$out/root"
if ! "$cpack" -G "$generator" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"
shopt -s nullglob
case $generator in
  DEB) packages=("$out"/*.deb) ;;
  ZIP) packages=("$out"/*.zip) ;;
  *) echo "unpack-package: unknown generator $generator" >&2; exit 2 ;;
esac
if ((${#packages[@]} != 1)); then
  echo "unpack-package: expected one package in $out, found ${#packages[@]}" >&2
  exit 1
fi
case $generator in
  DEB) dpkg -x "${packages[0]}" "$out/root" ;;
  ZIP) unzip -q "${packages[0]}" -d "$out/root" ;;
esac
ln -s "$(basename "${packages[0]}")" "$out/package.${generator,,}"
echo "unpack-package: ${packages[0]}"
