#!/usr/bin/env bash
# Every test: installs what is missing, builds the Linux and the Windows
# program, runs every suite; CTest starts and stops the services each needs
# (tests/services/Fixtures.cmake). A step that fails counts as failed and
# the others still run, so the totals at the end are always printed.
#
#   scripts/test.sh                   # every step: packages sanitize linux windows fuzz
#   scripts/test.sh STEP...           # only those, in the order given
#
# Steps: packages (the Debian packages), linux (the Linux build and all its
# suites), sanitize (the AddressSanitizer + UndefinedBehaviorSanitizer
# build and its unit, process, gvfs and wayland suites), windows (the MinGW
# build and its suites under Wine), fuzz (each libFuzzer target for a
# bounded time), or one suite of the Linux build by its label: unit,
# process, gvfs, wayland, package, build-settings.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

all_steps=(packages sanitize linux windows fuzz)
suites=(unit process gvfs wayland package build-settings)
steps=("${@:-${all_steps[@]}}")
for step in "${steps[@]}"; do
  case " ${all_steps[*]} ${suites[*]} " in
    *" $step "*) ;;
    *) echo "test.sh: unknown step '$step' (${all_steps[*]} ${suites[*]})" >&2; exit 2 ;;
  esac
done

status=0
counts=$(mktemp)
failed_steps=()
fail_step() { status=1; failed_steps+=("$1"); echo "!! step failed: $1" >&2; }

# ctest, noting its counts (failed, total) for the totals printed at the end;
# a file, so that runs in a subshell count too.
run_ctest() {
  local log code=0 summary
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log" || code=$?
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}" >>"$counts"
  fi
  return $code
}
ctest_options=(--output-on-failure --timeout 300)
# Two at a time in the Linux builds: the suites that share a service or the
# build tree say so (RESOURCE_LOCK), and the GVfs tests mostly wait.
linux_ctest_options=("${ctest_options[@]}" --parallel 2)

linux_build=untried
build_linux() {
  [[ $linux_build == untried ]] || { [[ $linux_build == built ]]; return; }
  echo "== Linux build"
  if cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/linux; then
    linux_build=built
  else
    linux_build=failed
    fail_step "Linux build"
    return 1
  fi
}

sanitize_built=0 linux_done=0
sanitize() {
  echo "== Linux sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
  # -O1 is what the sanitizers are meant for, and compiles much faster.
  if ! cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCONDIVO_SANITIZE=ON ||
    ! cmake --build build/sanitize; then
    fail_step "sanitizer build"
    return
  fi
  sanitize_built=1
  # With a Linux step still to come its tests come after the Linux tests,
  # beside the Windows build.
  ((!linux_done)) && [[ " ${steps[*]} " == *" linux "* ]] && return
  sanitize_tests || fail_step "sanitizer tests"
}
sanitize_tests() {
  echo "== Linux tests, AddressSanitizer + UndefinedBehaviorSanitizer build"
  run_ctest --test-dir build/sanitize -L '^(unit|process|gvfs|wayland)$' "${linux_ctest_options[@]}"
}
# With the Windows tests to come, the sanitizer build's tests run beside
# them (their services are their own, and they mostly wait on them); their
# output goes to a log, printed when they are done.
sanitize_pid=
start_sanitize_tests() {
  sanitize_log=$(mktemp)
  sanitize_tests >"$sanitize_log" 2>&1 &
  sanitize_pid=$!
}
finish_sanitize_tests() {
  [[ -n $sanitize_pid ]] || return 0
  wait "$sanitize_pid" || fail_step "sanitizer tests"
  cat "$sanitize_log"
  rm -f "$sanitize_log"
  sanitize_pid=
}

linux() {
  if build_linux; then
    echo "== Linux tests (private smbd and GVfs session in a network namespace, headless sway)"
    run_ctest --test-dir build/linux "${linux_ctest_options[@]}" || fail_step "Linux tests"
  fi
  linux_done=1
  ((sanitize_built)) || return 0
  if [[ " ${steps[*]} " == *" windows "* ]]; then
    start_sanitize_tests
  else
    sanitize_tests || fail_step "sanitizer tests"
  fi
}

suite() {
  build_linux || return
  echo "== Linux tests: $1"
  run_ctest --test-dir build/linux -L "^$1\$" "${linux_ctest_options[@]}" || fail_step "$1 tests"
}

# The Windows build compiles while the Linux tests mostly wait on their
# services: its output goes to a log, printed when it is done.
windows_build=
start_windows_build() {
  echo "== Windows build (MinGW-w64), beside the Linux tests"
  windows_log=$(mktemp)
  (cmake --preset windows && cmake --build build/windows) >"$windows_log" 2>&1 &
  windows_build=$!
}
windows() {
  [[ -n $windows_build ]] || start_windows_build
  echo "== Windows build (MinGW-w64): its output"
  local built=0
  wait "$windows_build" && built=1
  cat "$windows_log"
  rm -f "$windows_log"
  if ((built)); then
    echo "== Windows tests (Wine)"
    run_ctest --test-dir build/windows "${ctest_options[@]}" || fail_step "Windows tests"
  else
    fail_step "Windows build"
  fi
}

fuzz() {
  echo "== Fuzzing (clang, libFuzzer, bounded time per target)"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONDIVO_FUZZ=ON &&
    cmake --build build/fuzz --target fuzzers &&
    run_ctest --test-dir build/fuzz -L '^fuzz$' --output-on-failure || fail_step "fuzzing"
}

for step in "${steps[@]}"; do
  case $step in
    packages) echo "== Packages"; scripts/install-packages.sh test || fail_step "packages" ;;
    sanitize) sanitize ;;
    linux)
      # The Windows build, if asked for, compiles beside these tests.
      [[ " ${steps[*]} " == *" windows "* && -z $windows_build ]] && build_linux && start_windows_build
      linux ;;
    windows) windows; finish_sanitize_tests ;;
    fuzz) fuzz ;;
    *) suite "$step" ;;
  esac
done

finish_sanitize_tests
echo "== All suites"
read -r failed total < <(awk '{f += $1; t += $2} END {print f + 0, t + 0}' "$counts")
rm -f "$counts"
echo "total: $((total - failed)) passed, $failed failed"
((${#failed_steps[@]} == 0)) || echo "failed steps: ${failed_steps[*]}"
exit $status
