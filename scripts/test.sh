#!/usr/bin/env bash
# Every test: installs what is missing, checks the format, builds the Linux
# and the Windows program, runs every suite; CTest starts and stops the
# services each needs (tests/services/Fixtures.cmake). A step that fails
# counts as failed and the others still run, so the totals at the end are
# always printed.
#
#   scripts/test.sh            # every step, in the order below
#   scripts/test.sh STEP...    # only those, one after the other
#
# Each step is one command, printed before it runs, that can be run alone
# and in any order: a step that tests builds what it tests first (a no-op
# when that build is done). Every build is a CMake preset and every suite
# of a build its workflow preset (CMakePresets.json): `cmake --workflow
# --preset linux` alone configures, builds and tests what linux-tests does.
# Every build fails on a warning.
#
#   packages        scripts/install-packages.sh test
#   format          clang-format --dry-run -Werror over the tracked C++
#   linux-build     the Linux build (build/linux)
#   linux-tests     every suite of that build, eight tests at a time
#   sanitize-build  the AddressSanitizer + UndefinedBehaviorSanitizer build
#   sanitize-tests  its unit, process, gvfs and wayland suites
#   windows-build   the MinGW-w64 build (build/windows)
#   windows-tests   its suites under Wine, four tests at a time
#   fuzz            each libFuzzer target for a bounded time (clang)
#   tidy            the program built with clang-tidy (bugprone, performance;
#                   .clang-tidy) in build/tidy; not in the full run: it adds
#                   minutes
#   unit, process, gvfs, wayland, package, build-settings
#                   one suite of the Linux build
#
# The totals are CTest's JUnit files (junit.xml in each build folder), read
# test by test: a test that did not run (its fixture failed) counts as
# failed, and so does a step that failed with no failed test to show for
# it (a build that broke before CTest ran counts as one).
#
# The full run puts side by side what mostly waits beside what computes:
# each build's tests start when that build is done, beside the other
# builds and tests; the tests mostly wait on their services. (A lower
# priority for the shorter lanes made them the longest on a machine that
# others kept busy.) Each line's output is printed when all of its steps
# are done.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The command of each step.
step_command() {
  case $1 in
    packages) echo "scripts/install-packages.sh test" ;;
    format) echo "git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror" ;;
    linux-build | sanitize-build | windows-build)
      local preset=${1%-build}
      echo "cmake --preset $preset && cmake --build --preset $preset" ;;
    linux-tests | sanitize-tests | windows-tests) echo "cmake --workflow --preset ${1%-tests}" ;;
    fuzz | tidy) echo "cmake --workflow --preset $1" ;;
    unit | process | gvfs | wayland | package | build-settings)
      echo "cmake --preset linux && cmake --build --preset linux && ctest --preset linux -L '^$1\$'" ;;
    *) return 1 ;;
  esac
}

# The JUnit file a step's CTest writes (the test presets' outputJUnitFile),
# none for a step that runs no tests.
step_junit() {
  case $1 in
    linux-tests | unit | process | gvfs | wayland | package | build-settings) echo build/linux/junit.xml ;;
    sanitize-tests) echo build/sanitize/junit.xml ;;
    windows-tests) echo build/windows/junit.xml ;;
    fuzz) echo build/fuzz/junit.xml ;;
  esac
}

# The full run, line after line. A line's lanes run side by side; a lane
# is steps joined by "+", one after the other, so that the tests of a
# build start as soon as that build is done.
full_run=(
  "packages"
  "format"
  "linux-build+linux-tests sanitize-build+sanitize-tests windows-build+windows-tests fuzz"
)

records=$(mktemp)
logs=$(mktemp -d)
trap 'rm -rf "$records" "$logs"' EXIT

# One step's command, between two lines that name it and say how it ended.
run_command() {
  local step=$1 command=$2 start=$SECONDS code=0
  echo "== $step: $command"
  bash -o pipefail -c "$command" || code=$?
  if ((code == 0)); then
    echo "== $step: done in $((SECONDS - start)) s"
  else
    echo "== $step: FAILED (status $code) after $((SECONDS - start)) s"
  fi
  return $code
}

# junit_counts FILE: "passed failed" of CTest's JUnit file, test by test
# (scripts/junit-counts.sh says what counts as failed); an unreadable file
# is one failed.
junit_counts() {
  "$root/scripts/junit-counts.sh" "$1" || echo 0 1
}

# Runs one step, its output to the terminal and its log (to the log alone
# when quiet is set), and records "step status passed failed what" for the
# totals.
run_step() {
  local step=$1 command code junit passed=0 failed=0 what=""
  local log=$logs/$step
  command=$(step_command "$step")
  junit=$(step_junit "$step")
  [[ -z $junit ]] || rm -f "$junit"
  if [[ -n ${quiet:-} ]]; then
    run_command "$step" "$command" >"$log" 2>&1
    code=$?
  else
    run_command "$step" "$command" 2>&1 | tee "$log"
    code=${PIPESTATUS[0]}
  fi
  if [[ -n $junit && -s $junit ]]; then
    read -r passed failed < <(junit_counts "$junit")
    what="$passed passed, $failed failed ($junit)"
    if ((code != 0 && failed == 0)); then
      failed=1 what="$what, and FAILED (status $code) with no failed test: counted as one failed"
    fi
  elif ((code != 0)) && [[ -n $junit ]]; then
    failed=1 what="FAILED (status $code) before CTest ran: no $junit, counted as one failed"
  elif [[ -n $junit ]]; then
    code=1 failed=1 what="no $junit after CTest: counted as one failed"
  elif ((code != 0)); then
    failed=1 what="FAILED (status $code): counted as one failed"
  fi
  echo "$step $code $passed $failed $what" >>"$records"
  return $code
}

# One lane: its steps one after the other, their output to their logs
# alone.
run_lane() {
  local step code=0
  for step in ${1//+/ }; do
    quiet=1 run_step "$step" || code=1
  done
  return $code
}

# Lanes side by side, in the background; their steps' logs are printed in
# order once all have ended. A line of one step runs in the foreground.
run_together() {
  local lanes=("$@") pids=() k step
  if ((${#lanes[@]} == 1)) && [[ ${lanes[0]} != *+* ]]; then
    run_step "${lanes[0]}"
    return
  fi
  echo "== side by side: ${lanes[*]}"
  for k in "${!lanes[@]}"; do
    run_lane "${lanes[k]}" &
    pids[k]=$!
  done
  for k in "${!lanes[@]}"; do
    wait "${pids[k]}"
    for step in ${lanes[k]//+/ }; do
      [[ ! -e $logs/$step ]] || cat "$logs/$step"
    done
  done
}

if (($#)); then
  for step in "$@"; do
    step_command "$step" >/dev/null || { echo "test.sh: unknown step '$step' (see the top of $0)" >&2; exit 2; }
  done
  for step in "$@"; do run_together "$step"; done
else
  for line in "${full_run[@]}"; do
    read -ra together <<<"$line"
    run_together "${together[@]}"
  done
fi

echo "== All suites"
failed_steps=()
while read -r step code passed failed what; do
  [[ -z $what ]] || echo "$step: $what"
  ((code == 0)) || failed_steps+=("$step")
done <"$records"
read -r passed failed < <(awk '{p += $3; f += $4} END {print p + 0, f + 0}' "$records")
echo "total: $passed passed, $failed failed"
((${#failed_steps[@]} == 0)) || { echo "failed steps: ${failed_steps[*]}"; exit 1; }
