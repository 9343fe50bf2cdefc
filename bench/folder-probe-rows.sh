#!/usr/bin/env bash
# The folder probe's row: condivo -c of a share whose root holds 30,000
# files against one whose root holds one, in turn, run by run (medians).
# The two shares are added to running services (tests/services/linux-start.sh),
# in the network where their smbd listens on 127.0.0.1; each -c is followed
# by a -d, not timed. Prints the row in bench/run.sh's table form.
#
#   bench/folder-probe-rows.sh SERVICES CONDIVO [RUNS]   # RUNS: default 10
set -euo pipefail
services=$1 condivo=$2 runs=${3:-10}
source "$services/env.sh"
fail() { echo "folder-probe-rows: $*" >&2; exit 1; }

conf=$services/samba/smb.conf
for share in probe-one:1 probe-many:30000; do
  name=${share%%:*} files=${share##*:}
  folder=$services/share/$name
  if [[ ! -d $folder ]]; then
    mkdir -p "$folder"
    seq -f "$folder/file-%05g" 1 "$files" | xargs touch
    chmod -R a+rwX "$folder"
  fi
  grep -q "^\[$name\]" "$conf" || printf '[%s]\n    path = %s\n    valid users = alice\n' "$name" "$folder" >>"$conf"
done
kill -HUP "$(cat "$services/samba/pid/smbd.pid")"

password=$("$condivo" -p s3cret 2>/dev/null | tr -d '\r' | sed -n 's/^Password codificata:  //p') || true
[[ -n $password ]] || fail "no encoding from condivo -p"
connect() { "$condivo" -c "\\\\127.0.0.1\\$1" alice "$password" | tr -d '\r'; }
disconnect() { "$condivo" -d "\\\\127.0.0.1\\$1" >/dev/null; }
# smbd reads the new shares a moment after SIGHUP.
for name in probe-one probe-many; do
  for ((try = 0; try < 50; try++)); do
    [[ $(connect "$name") == "Connesso a"* ]] && break
    sleep 0.1
  done
  ((try < 50)) || fail "no connection to $name"
  disconnect "$name"
done

declare -A times=([probe-one]="" [probe-many]="")
for ((round = 0; round < runs; round++)); do
  order=(probe-one probe-many)
  ((round % 2)) && order=(probe-many probe-one)
  for name in "${order[@]}"; do
    t0=${EPOCHREALTIME/./}
    said=$(connect "$name")
    t1=${EPOCHREALTIME/./}
    [[ $said == "Connesso a"* ]] || fail "-c of $name printed: $said"
    disconnect "$name"
    times[$name]+="$((t1 - t0)) "
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.0f", m / 1000 }'; }
many=$(median "${times[probe-many]}") one=$(median "${times[probe-one]}")
ratio=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.2f", a / b }')
echo "| \`-c\`, a share root of 30,000 files ($runs runs) | $many ms | \`-c\`, a root of one file | $one ms | $ratio | at most 1.2 |"
