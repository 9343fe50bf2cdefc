#!/usr/bin/env bash
# Runs scripts/demo.sh in a network namespace of this test's own in which a
# listener already holds 127.0.0.1:445, as another run's server would: the
# demo must keep its services off that loopback, show every step, and
# leave nothing behind.
#
#   demo-beside-a-server.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
fail() { echo "demo test: $*" >&2; exit 1; }
if [[ ${1:-} != --inside ]]; then
  ((EUID == 0)) || fail "needs root (network namespaces, the demo's services)"
  exec unshare --net "$0" --inside "$@"
fi
shift
source_dir=${1:?usage: demo-beside-a-server.sh SOURCE_DIR BUILD_DIR} build=${2:?}
ip link set lo up
listening() { (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null; }

perl -MIO::Socket::INET -e 'my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 445,
  Listen => 5, ReuseAddr => 1) or die "cannot listen on 127.0.0.1:445: $!\n"; sleep' &
holder=$!
trap 'kill "$holder" 2>/dev/null || true' EXIT
for _ in $(seq 100); do listening && break; sleep 0.05; done
listening || fail "the stand-in server does not listen on 127.0.0.1:445"

out=$(mktemp)
trap 'kill "$holder" 2>/dev/null || true; rm -f "$out"' EXIT
status=0
CONDIVO_BUILD_DIR=$build "$source_dir/scripts/demo.sh" >"$out" 2>&1 || status=$?
cat "$out"
((status == 0)) || fail "scripts/demo.sh ended with status $status"

# Each step's line, in the demo's order.
encoded=$(sed -n 's/^Password codificata:  \([0-9a-f]\{1,\}\)$/\1/p' "$out")
[[ -n $encoded ]] || fail "no encoded password printed"
expected=(
  "the clipboard now holds: $encoded"
  'Connesso a  "\\127.0.0.1\docs"'
  "hello.txt"
  "hello.txt"
  'Connessione "\\127.0.0.1\docs" gia'"'"' esistente.'
  'Disconnesso da  \\127.0.0.1\docs'
  "Non c'era connessione presente per \\\\127.0.0.1\\docs"
)
line=0
for text in "${expected[@]}"; do
  # (ENVIRON: awk -v would read the backslashes as escapes.)
  found=$(text=$text awk -v after="$line" 'NR > after && index($0, ENVIRON["text"]) { print NR; exit }' "$out")
  [[ -n $found ]] || fail "after line $line, no line with: $text"
  line=$found
done

# Nothing left: the services' folder gone, no process still in its
# session (the clipboard's serving process ends with the X server, in at
# most a few seconds on a loaded machine).
services=$(sed -n 's/^everything lives under //p' "$out")
[[ -n $services ]] || fail "the demo did not say where its services live"
[[ ! -e $services ]] || fail "$services is still there"
# By what grep prints: a process that ends while it reads makes its status 2.
in_session() { grep -lsF -- "$services" /proc/[0-9]*/environ 2>/dev/null | grep -v "^/proc/$$/" || true; }
for _ in $(seq 100); do [[ -n $(in_session) ]] || break; sleep 0.1; done
left=$(in_session)
[[ -z $left ]] || fail "processes of the demo's session still run: $(echo $left)"
listening || fail "the stand-in server on 127.0.0.1:445 is gone"
echo "demo test: every step shown, nothing left"
