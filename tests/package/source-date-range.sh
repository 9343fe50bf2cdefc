#!/usr/bin/env bash
# SOURCE_DATE_EPOCH is the builder's: every date the packages carry comes
# from it. One outside what their formats hold stops the configure, naming
# the range; one at either end of the range, or with leading zeros, is
# taken (read by cmake/SourceDate.cmake alone, which is what configure
# runs first).
#
#   source-date-range.sh CMAKE CMAKE_GENERATOR SOURCE_DIR OUT_DIR [CMAKE ARGUMENTS...]
set -euo pipefail
cmake=$1 generator=$2 source=$3 out=$4
shift 4
rm -rf "$out"
mkdir -p "$out"
range='from 315532800 \(1980-01-01 00:00:00 UTC, the first date of a .zip\) to 4294967295 \(2106-02-07 06:28:15 UTC'
status=0
n=0
for epoch in 0 315532799 4294967296 4354819200 12345678901234567890; do
  n=$((n + 1))
  if SOURCE_DATE_EPOCH=$epoch "$cmake" -S "$source" -B "$out/refused-$n" -G "$generator" -DCONDIVO_BUILD_TESTS=OFF "$@" \
       >"$out/refused-$n.log" 2>&1; then
    echo "source-date-range: configured with SOURCE_DATE_EPOCH=$epoch" >&2
    status=1
  elif ! tr -s ' \n' ' ' <"$out/refused-$n.log" | grep -qE "SOURCE_DATE_EPOCH is $epoch, outside what the packages' dates can hold: $range"; then
    cat "$out/refused-$n.log" >&2
    echo "source-date-range: SOURCE_DATE_EPOCH=$epoch refused without naming the range" >&2
    status=1
  else
    echo "source-date-range: SOURCE_DATE_EPOCH=$epoch refused"
  fi
done
printf 'set(PROJECT_SOURCE_DIR "%s")\ninclude("%s/cmake/SourceDate.cmake")\nmessage("taken: ${CONDIVO_SOURCE_DATE_EPOCH}")\n' \
  "$source" "$source" >"$out/read.cmake"
while read -r epoch taken; do
  got=$(SOURCE_DATE_EPOCH=$epoch "$cmake" -P "$out/read.cmake" 2>&1) || true
  if [[ $got == "taken: $taken" ]]; then
    echo "source-date-range: SOURCE_DATE_EPOCH=$epoch taken as $taken"
  else
    printf 'source-date-range: SOURCE_DATE_EPOCH=%s: %s\n' "$epoch" "$got" >&2
    status=1
  fi
done <<'TABLE'
315532800 315532800
4294967295 4294967295
0001700000000 1700000000
TABLE
exit $status
