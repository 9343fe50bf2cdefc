#!/usr/bin/env bash
# Every test: installs what is missing, builds the Linux and the Windows
# program, starts the services the tests need, runs them all, stops them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/install-packages.sh"

status=0
counts=$(mktemp)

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

echo "== Linux build"
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/linux
echo "== Linux tests (private smbd on 127.0.0.1, private GVfs session)"
if linux_services=$(tests/services/linux-start.sh); then
  trap 'tests/services/linux-stop.sh "$linux_services"' EXIT
  CONDIVO_SERVICES=$linux_services run_ctest --test-dir build/linux --output-on-failure --timeout 300 || status=1
  tests/services/linux-stop.sh "$linux_services" || status=1
  trap - EXIT
else
  # The GVfs tests fail on their own without the services; run them all.
  status=1
  run_ctest --test-dir build/linux --output-on-failure --timeout 300 || true
fi

echo "== Windows build (MinGW-w64)"
if cmake --preset windows && cmake --build build/windows; then
  echo "== Windows tests (Wine)"
  wine_state=$(mktemp -d)
  trap 'tests/services/wine-stop.sh "$wine_state"' EXIT
  if tests/services/wine-start.sh "$wine_state"; then
    (source "$wine_state/env" && run_ctest --test-dir build/windows --output-on-failure --timeout 300) || status=1
  else
    status=1
  fi
  tests/services/wine-stop.sh "$wine_state"
  trap - EXIT
else
  status=1
fi

echo "== Fuzzing the text edges (clang, bounded)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONDIVO_FUZZ=ON
cmake --build build/fuzz --target text_edges_fuzzer
run_ctest --test-dir build/fuzz -R '^Fuzz\.' --output-on-failure || status=1

echo "== All suites"
read -r failed total < <(awk '{f += $1; t += $2} END {print f + 0, t + 0}' "$counts")
rm -f "$counts"
echo "total: $((total - failed)) passed, $failed failed"
exit $status
