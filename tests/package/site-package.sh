#!/usr/bin/env bash
# What a site does to roll out its own build: configure with its codec
# settings, build, make the .deb; then unpack it into OUT_DIR/deb/root.
#
#   site-package.sh CMAKE CPACK GENERATOR SOURCE_DIR OUT_DIR -DCONDIVO_...=... ...
set -euo pipefail
cmake=$1 cpack=$2 generator=$3 source=$4 out=$5
shift 5

mkdir -p "$out"
if ! { "$cmake" -S "$source" -B "$out/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
         -DCONDIVO_BUILD_TESTS=OFF "$@" && "$cmake" --build "$out/build"; } >"$out/build.log" 2>&1; then
  cat "$out/build.log" >&2
  exit 1
fi
"$(dirname "$0")/unpack-package.sh" "$cpack" DEB "$out/build" "$out/deb"
