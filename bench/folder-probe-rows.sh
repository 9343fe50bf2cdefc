#!/usr/bin/env bash
# The folder probe's rows: condivo -c of a share whose root holds 30,000
# files against one whose root holds one, and against its floor, gio mount
# of the same share and one name of its root looked up until the FUSE
# folder answers (what "Connesso a" waits for); in turn, each round
# starting with the next. The two shares are added to running services
# (tests/services/linux-start.sh), in the network where their smbd listens
# on 127.0.0.1; each mount is followed by a -d, not timed, and a round
# that fails ends the run. Prints the rows in bench/run.sh's table form:
# medians with quartiles, ratios with the quartiles of the round-by-round
# ratios.
#
#   bench/folder-probe-rows.sh SERVICES CONDIVO [RUNS]   # RUNS: default 10
set -euo pipefail
source "$(dirname "$0")/common.sh"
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

# gio mount reads the domain and password from its standard input.
printf 'WORKGROUP\ns3cret\n' >"$services/answers"
floor() {
  gio mount smb://alice@127.0.0.1/probe-many <"$services/answers" >/dev/null || return 1
  local i
  for ((i = 0; i < 2000; i++)); do
    stat -c %i "$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=probe-many,user=alice/file-00001" \
      >/dev/null 2>&1 && return 0
    sleep 0.005
  done
  return 1
}
names=(one many floor)
times=$(mktemp -d /tmp/condivo-probe-rows.XXXXXX)
trap 'rm -rf "$times"' EXIT
for name in "${names[@]}"; do : >"$times/$name"; done
for ((round = 0; round < runs; round++)); do
  for ((i = 0; i < ${#names[@]}; i++)); do
    name=${names[(round + i) % ${#names[@]}]}
    t0=${EPOCHREALTIME/./}
    case $name in
      one) said=$(connect probe-one) ;;
      many) said=$(connect probe-many) ;;
      floor) floor && said="Connesso a (gio)" || said="gio mount failed" ;;
    esac
    t1=${EPOCHREALTIME/./}
    [[ $said == "Connesso a"* ]] || fail "round $round, $name: $said"
    case $name in one) disconnect probe-one ;; *) disconnect probe-many ;; esac
    echo $((t1 - t0)) >>"$times/$name"
  done
done
cell() { quartiles "$times/$1" | awk '{ printf "%.0f ms (%.0f-%.0f)", $2 / 1000, $1 / 1000, $3 / 1000 }'; }
ratio() {
  local a b r
  a=$(quartiles "$times/$1") b=$(quartiles "$times/$2") r=$(quartiles <(round_ratios "$times/$1" "$times/$2"))
  awk -v a="$a" -v b="$b" -v r="$r" 'BEGIN { split(a, x, " "); split(b, y, " "); split(r, t, " ")
    printf "%.2f (%.2f-%.2f)", x[2] / y[2], t[1], t[3] }'
}
echo "| \`-c\`, a share root of 30,000 files ($runs rounds) | $(cell many) | \`-c\`, a root of one file | $(cell one) | $(ratio many one) |  |"
echo "| \`-c\`, a share root of 30,000 files ($runs rounds) | $(cell many) | \`gio mount\`, then one name of the root looked up until it answers (the floor) | $(cell floor) | $(ratio many floor) | at most 1 |"
