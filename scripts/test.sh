#!/usr/bin/env bash
# Every test: installs what is missing, builds the Linux and the Windows
# program, starts the services the tests need, runs them all, stops them.
# A step that fails counts as failed and the others still run, so the
# totals at the end are always printed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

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

# Both Linux builds against one set of services: the release build, and
# the sanitizer build's unit, process and GVfs suites.
linux_tests() {
  local services code=0
  services=$(tests/services/linux-start.sh) || {
    # The GVfs tests fail on their own without the services; run them all.
    run_ctest --test-dir build/linux --output-on-failure --timeout 300
    return 1
  }
  CONDIVO_SERVICES=$services run_ctest --test-dir build/linux --output-on-failure --timeout 300 || code=1
  if ((sanitize_built)); then
    echo "== Linux tests, AddressSanitizer + UndefinedBehaviorSanitizer build"
    CONDIVO_SERVICES=$services run_ctest --test-dir build/sanitize -E '^BuildSettings\.' \
      --output-on-failure --timeout 300 || code=1
  fi
  tests/services/linux-stop.sh "$services" || code=1
  return $code
}

# A headless Wayland session (sway) around a command, for the clipboard
# tests; without it they fail on their own.
with_wayland() {
  local session code=0
  session=$(tests/services/sway-start.sh) || code=1
  CONDIVO_WAYLAND=$session "$@" || code=1
  [[ -z $session ]] || tests/services/sway-stop.sh "$session" || code=1
  return $code
}

windows_tests() {
  local state code=0
  state=$(mktemp -d)
  if tests/services/wine-start.sh "$state"; then
    (source "$state/env" && run_ctest --test-dir build/windows --output-on-failure --timeout 300) || code=1
  else
    code=1
  fi
  tests/services/wine-stop.sh "$state" || code=1
  return $code
}

fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONDIVO_FUZZ=ON &&
    cmake --build build/fuzz --target fuzzers &&
    run_ctest --test-dir build/fuzz -R '^Fuzz\.' --output-on-failure
}

echo "== Packages"
scripts/install-packages.sh test || fail_step "packages"

echo "== Linux sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
sanitize_built=0
# -O1 is what the sanitizers are meant for, and compiles much faster.
if cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCONDIVO_SANITIZE=ON &&
  cmake --build build/sanitize; then
  sanitize_built=1
else
  fail_step "sanitizer build"
fi

echo "== Linux build"
linux_built=0
if cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/linux; then
  linux_built=1
else
  fail_step "Linux build"
fi

# The Windows build compiles while the Linux tests mostly wait on their
# services: its output goes to a log, printed when it is done.
echo "== Windows build (MinGW-w64), beside the Linux tests"
windows_log=$(mktemp)
(cmake --preset windows && cmake --build build/windows) >"$windows_log" 2>&1 &
windows_build=$!

if ((linux_built)); then
  echo "== Linux tests (private smbd on 127.0.0.1, private GVfs session)"
  with_wayland linux_tests || fail_step "Linux tests"
fi

echo "== Windows build (MinGW-w64): its output"
windows_built=0
wait "$windows_build" && windows_built=1
cat "$windows_log"
rm -f "$windows_log"
if ((windows_built)); then
  echo "== Windows tests (Wine)"
  windows_tests || fail_step "Windows tests"
else
  fail_step "Windows build"
fi

echo "== Fuzzing (clang, libFuzzer, bounded time per target)"
fuzz || fail_step "fuzzing"

echo "== All suites"
read -r failed total < <(awk '{f += $1; t += $2} END {print f + 0, t + 0}' "$counts")
rm -f "$counts"
echo "total: $((total - failed)) passed, $failed failed"
((${#failed_steps[@]} == 0)) || echo "failed steps: ${failed_steps[*]}"
exit $status
