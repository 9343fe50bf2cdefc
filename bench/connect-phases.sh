#!/usr/bin/env bash
# Where the time of condivo -c goes, beside gio mount's: each traced with
# strace -f (system calls of a few kinds only, stopped on by seccomp, so
# the rest of the run goes at its own speed), in turn round by round on
# running services (tests/services/linux-start.sh), in the network where
# their smbd listens on 127.0.0.1. Each mount is followed by a -d, untimed.
# The marks, from the first execve:
#
#   layer     the connection layer opened (condivo: libcondivo-net.so;
#             gio: libgio)
#   bus       the first connect() of a Unix socket: the session bus
#   mount     the message asking gvfsd for the mount (MountLocation)
#   listed    condivo: the last mount list asked for before the folder's
#             first look (the list that finds the new mount's folder)
#   folder    the first look at the new mount's FUSE folder
#   answered  its first look that gvfsd-fuse answers (the mount usable)
#   exit      exit_group of the program
#
# and the count of each bus message the program sends before the mount and
# after it (ListMounts2, RequestName, ...).
#
# gio mount has no folder marks: the floor's lookup until the folder
# answers runs after it, in the same round, timed from gio's exit.
# Prints each phase's median and quartiles in ms.
#
#   bench/connect-phases.sh SERVICES CONDIVO [ROUNDS]   # ROUNDS: default 15
set -euo pipefail
source "$(dirname "$0")/common.sh"
services=$1 condivo=$2 rounds=${3:-15}
source "$services/env.sh"
fail() { echo "connect-phases: $*" >&2; exit 1; }

password=$("$condivo" -p s3cret 2>/dev/null | tr -d '\r' | sed -n 's/^Password codificata:  //p') || true
[[ -n $password ]] || fail "no encoding from condivo -p"
printf 'WORKGROUP\ns3cret\n' >"$services/answers"
folder="$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=docs,user=alice"
phases=$(mktemp -d /tmp/condivo-connect-phases.XXXXXX)
trap 'rm -rf "$phases"' EXIT

traced() {  # TRACE COMMAND...
  local trace=$1
  shift
  strace -f --seccomp-bpf -ttt -s 400 -e trace=execve,openat,connect,newfstatat,statx,sendmsg,exit_group \
    -o "$trace" "$@"
}
# marks TRACE GIO: "layer bus mount listed folder answered exit" in seconds since
# the first execve; - where a mark is missing.
marks() {
  awk -v folder="$folder" '
    function t() { return $2 + 0 }
    $0 ~ /execve\(/ && !start { start = t() }
    /openat\(.*libcondivo-net\.so/ && !layer { layer = t() }
    /openat\(.*libgio-2\.0\.so/ && !layer && gio { layer = t() }
    /connect\(.*AF_UNIX/ && !bus { bus = t() }
    /sendmsg\(.*MountLocation/ && !mount { mount = t() }
    /sendmsg\(.*ListMounts2/ && mount && !look { listed = t() }
    index($0, folder) && /O_PATH|statx|newfstatat/ && !look { look = t() }
    index($0, folder) { looks++ }
    index($0, "condivo|probe") && / = 0$| EINVAL | ENOENT / && !answered { answered = t() }
    /exit_group\(/ { done = t() }
    function at(x) { return x ? sprintf("%.6f", x - start) : "-" }
    END { print at(layer), at(bus), at(mount), at(listed), at(look), at(answered), at(done), looks + 0 }' gio="$2" "$1"
}
# messages TRACE: the bus methods the run called, in order, with counts.
messages() {
  grep 'sendmsg(' "$1" |
    grep -o -E 'Hello|NameHasOwner|ListMounts2|RequestName|ReleaseName|AddMatch|RemoveMatch|MountLocation|GetNameOwner|LookupMount' |
    uniq -c | awk '{ printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1 } END { print "" }'
}
say() { bash -c "$1" >/dev/null 2>&1; }
connect="$condivo -c '\\\\127.0.0.1\\docs' alice $password"
disconnect="$condivo -d '\\\\127.0.0.1\\docs'"
say "$disconnect" || true
for name in condivo gio lookup; do : >"$phases/$name"; done
for ((round = 0; round < rounds; round++)); do
  for which in $( ((round % 2)) && echo "gio condivo" || echo "condivo gio"); do
    if [[ $which == condivo ]]; then
      said=$(traced "$phases/trace" bash -c "exec $connect" 2>&1 | tr -d '\r') || fail "condivo -c: $said"
      [[ $said == "Connesso a"* ]] || fail "condivo -c printed: $said"
      marks "$phases/trace" 0 >>"$phases/condivo"
      messages "$phases/trace" >"$phases/condivo.messages"
    else
      traced "$phases/trace" bash -c 'exec gio mount smb://alice@127.0.0.1/docs <"$0"' "$services/answers" \
        >/dev/null 2>&1 || fail "gio mount failed"
      marks "$phases/trace" 1 >>"$phases/gio"
      messages "$phases/trace" >"$phases/gio.messages"
      t0=${EPOCHREALTIME/./}
      for ((i = 0; i < 2000; i++)); do stat -c %i "$folder/hello.txt" >/dev/null 2>&1 && break; sleep 0.005; done
      echo $((${EPOCHREALTIME/./} - t0)) >>"$phases/lookup"
    fi
    say "$disconnect" || fail "no -d after $which"
  done
done

# phase FILE FROM TO: the quartiles, in ms, of mark TO less mark FROM
# (0: the start), rounds missing either left out.
phase() {
  awk -v a="$2" -v b="$3" '{ x = a ? $a : 0; y = $b; if (x != "-" && y != "-") print (y - x) * 1000 }' "$1" >"$phases/p"
  [[ -s $phases/p ]] || { echo "- (no rounds)"; return; }
  quartiles "$phases/p" | awk '{ printf "%.1f ms (%.1f-%.1f)", $2, $1, $3 }'
}
echo "$rounds rounds each, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| phase | condivo -c | gio mount |"
echo "|---|---|---|"
echo "| start to the layer's (GIO's) libraries opened | $(phase "$phases/condivo" 0 1) | $(phase "$phases/gio" 0 1) |"
echo "| to the session bus's connect | $(phase "$phases/condivo" 1 2) | $(phase "$phases/gio" 1 2) |"
echo "| bus to the mount asked for | $(phase "$phases/condivo" 2 3) | $(phase "$phases/gio" 2 3) |"
echo "| the mount asked for to exit | | $(phase "$phases/gio" 3 7) |"
echo "| the mount asked for to the mount list after it | $(phase "$phases/condivo" 3 4) | |"
echo "| that list to the folder's first look | $(phase "$phases/condivo" 4 5) | |"
echo "| the first look to the folder answering | $(phase "$phases/condivo" 5 6) | |"
echo "| the folder answering to exit | $(phase "$phases/condivo" 6 7) | |"
echo "| after gio's exit, one name looked up until it answers | | $(awk '{ print $1 / 1000 }' "$phases/lookup" >"$phases/p"; quartiles "$phases/p" | awk '{ printf "%.1f ms (%.1f-%.1f)", $2, $1, $3 }') |"
echo "| whole | $(phase "$phases/condivo" 0 7) | $(phase "$phases/gio" 0 7) |"
echo "| the mount asked for to the folder answering | $(phase "$phases/condivo" 3 6) | |"
echo "| looks at the folder (condivo's probe), median | $(cut -d' ' -f8 "$phases/condivo" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') | |"
echo
echo "bus messages of the last round: condivo $(cat "$phases/condivo.messages"); gio $(cat "$phases/gio.messages")"
