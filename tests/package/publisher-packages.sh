#!/usr/bin/env bash
# The MSI of one built tree with each publisher of a table, plain to
# hostile (each kind of letter of code page 1252 a site may write): every
# one builds, and OUT_DIR/publishers.txt lists "file<TAB>publisher" for the
# tests that read them back. An empty publisher is refused by name.
#
#   publisher-packages.sh BUILD_MSI CMAKE BUILD_DIR OUT_DIR VERSION SOURCE_DATE_EPOCH SETTINGS
set -euo pipefail
build_msi=$1 cmake=$2 build=$3 out=$4 version=$5 epoch=$6 settings=$7
rm -rf "$out"
mkdir -p "$out"
publishers=(
  'Müller; Søn'
  "Müller & Søn <AG> \"Zürich\" 'CH'"
  'Version $(var.Version) $(x € Œuvres™ Società Città'
)
: >"$out/publishers.txt"
n=0
for publisher in "${publishers[@]}"; do
  n=$((n + 1))
  "$build_msi" "$cmake" "$build" "$out/publisher-$n.msi" "$version" "$publisher" "$epoch" "$settings" \
    >"$out/publisher-$n.log" 2>&1 || { cat "$out/publisher-$n.log" >&2; echo "publisher-packages: '$publisher' failed" >&2; exit 1; }
  printf 'publisher-%s.msi\t%s\n' "$n" "$publisher" >>"$out/publishers.txt"
  echo "publisher-packages: $out/publisher-$n.msi: $publisher"
done
if "$build_msi" "$cmake" "$build" "$out/empty.msi" "$version" "" "$epoch" "$settings" >"$out/empty.log" 2>&1; then
  echo "publisher-packages: built an MSI with no publisher" >&2
  exit 1
fi
grep -q 'build-msi: no publisher' "$out/empty.log" || { cat "$out/empty.log" >&2; exit 1; }
echo "publisher-packages: an empty publisher refused"
