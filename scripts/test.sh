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
# when that build is done). Every build is a CMake preset (CMakePresets.json)
# and fails on a warning.
#
#   packages        scripts/install-packages.sh test
#   format          clang-format --dry-run -Werror over the tracked C++
#   linux-build     the Linux build (build/linux)
#   linux-tests     every suite of that build, two tests at a time
#   sanitize-build  the AddressSanitizer + UndefinedBehaviorSanitizer build
#   sanitize-tests  its unit, process, gvfs and wayland suites
#   windows-build   the MinGW-w64 build (build/windows)
#   windows-tests   its suites under Wine
#   fuzz            each libFuzzer target for a bounded time (clang)
#   tidy            clang-tidy (bugprone, performance; .clang-tidy) over the
#                   tracked sources of the Linux build (not PasswordText.cpp,
#                   which the build-settings tests compile with refused
#                   settings too); not in the full run: it adds minutes
#   unit, process, gvfs, wayland, package, build-settings
#                   one suite of the Linux build
#
# The full run puts side by side what mostly waits beside what computes:
# the sanitizer build beside the Linux tests, the Windows build and its
# tests and the fuzzing build beside the sanitizer tests. Their output is
# printed when all of a line are done.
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
    linux-tests | sanitize-tests | windows-tests)
      local preset=${1%-tests}
      echo "cmake --preset $preset && cmake --build --preset $preset && ctest --preset $preset" ;;
    fuzz) echo "cmake --preset fuzz && cmake --build --preset fuzz && ctest --preset fuzz" ;;
    tidy) echo "cmake --preset linux && git ls-files -z 'app/*.cpp' 'lib/*.cpp' 'platform/linux/*.cpp' ':!app/PasswordText.cpp' | xargs -0 -P 2 -n 4 clang-tidy -p build/linux --quiet" ;;
    unit | process | gvfs | wayland | package | build-settings)
      echo "cmake --preset linux && cmake --build --preset linux && ctest --preset linux -L '^$1\$'" ;;
    *) return 1 ;;
  esac
}

# The full run: each line's steps side by side, the lines one after the other.
full_run=(
  "packages"
  "format"
  "linux-build"
  "linux-tests sanitize-build"
  "sanitize-tests windows-tests fuzz"
)

status=0
failed_steps=()
counts=$(mktemp)
logs=$(mktemp -d)
trap 'rm -rf "$counts" "$logs"' EXIT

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

# Runs one step, its output to the terminal and its log (to the log alone
# when quiet is set), and notes its test counts (failed, total) from CTest's
# summary.
run_step() {
  local step=$1 log=$2 command code summary
  command=$(step_command "$step")
  if [[ -n ${quiet:-} ]]; then
    run_command "$step" "$command" >"$log" 2>&1
    code=$?
  else
    run_command "$step" "$command" 2>&1 | tee "$log"
    code=${PIPESTATUS[0]}
  fi
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}" >>"$counts"
  fi
  return $code
}

# Steps side by side: each in the background with its own log, printed in
# order once all have ended.
run_together() {
  local steps=("$@") pids=() k
  if ((${#steps[@]} == 1)); then
    run_step "${steps[0]}" "$logs/${steps[0]}" || { status=1; failed_steps+=("${steps[0]}"); }
    return
  fi
  echo "== side by side: ${steps[*]}"
  for k in "${!steps[@]}"; do
    quiet=1 run_step "${steps[k]}" "$logs/${steps[k]}" &
    pids[k]=$!
  done
  for k in "${!steps[@]}"; do
    wait "${pids[k]}" || { status=1; failed_steps+=("${steps[k]}"); }
    cat "$logs/${steps[k]}"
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
read -r failed total < <(awk '{f += $1; t += $2} END {print f + 0, t + 0}' "$counts")
echo "total: $((total - failed)) passed, $failed failed"
((${#failed_steps[@]} == 0)) || echo "failed steps: ${failed_steps[*]}"
exit $status
