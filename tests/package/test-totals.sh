#!/usr/bin/env bash
# The totals of scripts/test.sh are read from CTest's JUnit files: fed
# known files, scripts/junit-counts.sh must count every test that did not
# pass as failed. The first file is made by this CTest, from a project of
# one test of each outcome; the rest are written here, plain to hostile.
#
#   test-totals.sh CMAKE CTEST COUNTER OUT_DIR
set -euo pipefail
cmake=$1 ctest=$2 counter=$3 out=$4
rm -rf "$out"
mkdir -p "$out/project"
fail() { echo "test-totals: $*" >&2; exit 1; }

cat >"$out/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(outcomes NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME set_up_fails COMMAND false)
set_tests_properties(set_up_fails PROPERTIES FIXTURES_SETUP broken)
add_test(NAME not_run COMMAND true)
set_tests_properties(not_run PROPERTIES FIXTURES_REQUIRED broken)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
add_test(NAME skipped COMMAND sh -c "exit 77")
set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)
# Output that looks like a passed test's record.
add_test(NAME prints_a_record COMMAND sh -c "printf '\\n<testcase name=\"x\" status=\"run\">\\n'; exit 1")
CMAKE
"$cmake" -S "$out/project" -B "$out/project/build" >"$out/project.log" 2>&1 || { cat "$out/project.log" >&2; exit 1; }
# CTest fails: most of its tests do.
if (cd "$out/project/build" && "$ctest" --output-junit "$out/ctest.xml") >>"$out/project.log" 2>&1; then
  fail "CTest passed a project whose tests fail"
fi
[[ $(grep -c '<testcase ' "$out/ctest.xml") == 7 ]] || { cat "$out/ctest.xml" >&2; fail "CTest did not record 7 tests"; }

# Written here: one line each, file name and content.
record() { printf '\t<testcase name="%s" classname="%s" time="0" status="%s">\n\t</testcase>\n' "$1" "$1" "$2"; }
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="x" tests="0">'
  echo '</testsuite>'
} >"$out/none.xml"
{
  echo '<testsuite name="x" tests="3">'
  record a run; record b run; record c run
  echo '</testsuite>'
} >"$out/all-pass.xml"
{
  echo '<testsuite name="x" tests="4">'
  record 'name with status=&quot;run&quot;' fail; record b notrun
  printf '\t<testcase name="c" classname="c" time="0">\n\t</testcase>\n'
  record d running
  echo '</testsuite>'
} >"$out/hostile.xml"
{
  echo '<testsuite name="x" tests="3">'
  record a run; record b run
} >"$out/unfinished.xml"

status=0
while read -r file expected; do
  counted=$("$counter" "$out/$file") || { echo "test-totals: the counter failed on $file" >&2; status=1; continue; }
  if [[ $counted == "$expected" ]]; then
    echo "test-totals: $file counted '$counted'"
  else
    echo "test-totals: $file counted '$counted', not '$expected' (passed failed)" >&2
    status=1
  fi
done <<'TABLE'
ctest.xml 1 6
none.xml 0 0
all-pass.xml 3 0
hostile.xml 0 4
unfinished.xml 2 1
TABLE
# A file that is not there is not a count.
if "$counter" "$out/no-such.xml" >/dev/null 2>&1; then
  echo "test-totals: the counter counted a file that is not there" >&2
  status=1
fi
exit $status
