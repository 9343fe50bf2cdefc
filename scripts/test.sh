#!/usr/bin/env bash
# Every test: installs what is missing, builds the Linux and the Windows
# program, starts the services the tests need, runs them all, stops them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/install-packages.sh"

status=0

echo "== Linux build"
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/linux
echo "== Linux tests (private smbd on 127.0.0.1, private GVfs session)"
if linux_services=$(tests/services/linux-start.sh); then
  trap 'tests/services/linux-stop.sh "$linux_services"' EXIT
  CONDIVO_SERVICES=$linux_services ctest --test-dir build/linux --output-on-failure --timeout 300 || status=1
  tests/services/linux-stop.sh "$linux_services" || status=1
  trap - EXIT
else
  # The GVfs tests fail on their own without the services; run them all.
  status=1
  ctest --test-dir build/linux --output-on-failure --timeout 300 || true
fi

echo "== Windows build (MinGW-w64)"
if cmake --preset windows && cmake --build build/windows; then
  echo "== Windows tests (Wine)"
  wine_state=$(mktemp -d)
  trap 'tests/services/wine-stop.sh "$wine_state"' EXIT
  if tests/services/wine-start.sh "$wine_state"; then
    (source "$wine_state/env" && ctest --test-dir build/windows --output-on-failure --timeout 300) || status=1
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
ctest --test-dir build/fuzz -R '^Fuzz\.' --output-on-failure || status=1

exit $status
