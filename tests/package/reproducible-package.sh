#!/usr/bin/env bash
# Two builds of this source in two folders, one after the other, with
# another umask (077, which takes every bit from group and others), then
# their packages side by side: they must be the same bytes. Leaves both
# packages and what differs in OUT_DIR.
#
#   reproducible-package.sh CMAKE CPACK CMAKE_GENERATOR DEB|ZIP SOURCE_DIR OUT_DIR [--debian-hardening] [CMAKE ARGUMENTS...]
#
# --debian-hardening: both builds with Debian's hardening flags, as the
# README's recipe sets them.
set -euo pipefail
cmake=$1 cpack=$2 cmake_generator=$3 generator=$4 source=$5 out=$6
shift 6
if [[ ${1-} == --debian-hardening ]]; then
  shift
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  set -- -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
         -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
         -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@"
fi

rm -rf "$out"
mkdir -p "$out"
build() {  # folder umask cmake-arguments...
  local folder=$out/$1 mask=$2
  shift 2
  if ! (umask "$mask" && "$cmake" -S "$source" -B "$folder/build" -G "$cmake_generator" -DCMAKE_BUILD_TYPE=Release \
          -DCONDIVO_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "$@" && "$cmake" --build "$folder/build" &&
        cd "$folder/build" && "$cpack" -G "$generator" -B "$folder/package") >"$folder.log" 2>&1; then
    cat "$folder.log" >&2
    exit 1
  fi
  rm -rf "$folder/package/_CPack_Packages"
}
build first 022 "$@"
build second-build-folder 077 "$@"

shopt -s nullglob
packages=("$out"/first/package/*.* "$out"/second-build-folder/package/*.*)
if ((${#packages[@]} != 2)); then
  echo "reproducible-package: expected one package from each build, found: ${packages[*]}" >&2
  exit 1
fi
a=${packages[0]} b=${packages[1]}
if [[ $(basename "$a") != "$(basename "$b")" ]]; then
  echo "reproducible-package: the builds named their packages $a and $b" >&2
  exit 1
fi
if cmp -s "$a" "$b"; then
  echo "reproducible-package: $(basename "$a") is the same in both builds ($(sha256sum <"$a" | cut -c1-64))"
  exit 0
fi

# What differs, for whoever reads the failure.
echo "reproducible-package: $a and $b differ" >&2
for side in a b; do
  mkdir -p "$out/unpacked-$side"
  package=${!side}
  case $generator in
    DEB) dpkg-deb --contents "$package" >"$out/listing-$side"
         dpkg-deb --info "$package" >>"$out/listing-$side"
         dpkg-deb -x "$package" "$out/unpacked-$side" ;;
    ZIP) unzip -Z -l -v "$package" >"$out/listing-$side"
         unzip -q "$package" -d "$out/unpacked-$side" ;;
  esac
done
diff "$out/listing-a" "$out/listing-b" >&2 || true
diff -r "$out/unpacked-a" "$out/unpacked-b" >&2 || true
exit 1
