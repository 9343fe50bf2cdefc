#!/usr/bin/env bash
# Signing against a time-stamping server that takes the connection and
# never answers: sign.sh gives up at its bound (a few seconds here, set by
# CONDIVO_SIGNING_TIMEOUT_SECONDS), says which server did not answer and
# leaves the program as it was.
#
#   signing-timeout.sh SIGN_SCRIPT PROGRAM OUT_DIR
set -euo pipefail
sign=$1 program=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
fail() { echo "signing-timeout: $*" >&2; exit 1; }
export CONDIVO_SIGNING_PASSWORD="throwaway"
"$(dirname "$0")/signing-certificate.sh" "$out/certificate"

# The listener on a free loopback port: it accepts and holds every
# connection, and ends with this script.
perl -MIO::Socket::INET -e '
  my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 8) or die "listen: $!\n";
  open(my $port, ">", "$ARGV[0].new") or die "$!\n";
  print $port $server->sockport, "\n";
  close $port;
  rename("$ARGV[0].new", $ARGV[0]) or die "$!\n";
  my @held;
  while (my $client = $server->accept) { push @held, $client }
' "$out/port" &
listener=$!
trap 'kill "$listener" 2>/dev/null || true' EXIT
for ((tries = 0; tries < 100; ++tries)); do
  [[ -s $out/port ]] && break
  kill -0 "$listener" 2>/dev/null || fail "the listener did not start"
  sleep 0.1
done
[[ -s $out/port ]] || fail "the listener named no port within 10 s"
url=http://127.0.0.1:$(cat "$out/port")/

cp "$program" "$out/condivo.exe"
start=$SECONDS
status=0
CONDIVO_SIGNING_TIMEOUT_SECONDS=3 "$sign" "$out/certificate/site.p12" "$url" "$out/condivo.exe" 2>"$out/stderr" ||
  status=$?
cat "$out/stderr"
((status == 1)) || fail "sign.sh ended with status $status, not 1"
expected="sign: could not sign $out/condivo.exe: the time-stamping server $url did not answer within 3 s"
[[ $(cat "$out/stderr") == "$expected" ]] || fail "expected: $expected"
cmp "$program" "$out/condivo.exe" || fail "the program was changed"
[[ -z $(find "$out" -maxdepth 1 -name 'condivo.exe.signing-*') ]] || fail "sign.sh left its scratch files"
echo "signing-timeout: stopped after $((SECONDS - start)) s with the server's URL named"
