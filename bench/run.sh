#!/usr/bin/env bash
# Every figure of condivo side by side with its peer, measured in one run
# with hyperfine (medians) and /usr/bin/time (peak memory), on a private
# smbd, GVfs session and X server that it starts and stops itself. Prints
# the microbenchmarks, then one table (Markdown, for the README); the raw
# outputs stay in build/linux/bench-results/.
#
#   bench/run.sh            # as root, from a clone after scripts/test.sh's set-up
#   RUNS=5 bench/run.sh     # fewer runs of the connection rows (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Loopback only, and a port 445 of our own: go on in a private network
# namespace where 127.0.0.1 is ours alone.
if [[ ${CONDIVO_BENCH_PRIVATE_NET:-} != 1 ]]; then
  exec unshare -n env CONDIVO_BENCH_PRIVATE_NET=1 \
    bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

runs=${RUNS:-10}
fast_runs=${FAST_RUNS:-300}
"$root/scripts/install-packages.sh" bench >&2
(cd "$root" && cmake --preset linux >/dev/null && cmake --build build/linux -j2 --target condivo codec_bench machine_load >&2)
build=$root/build/linux
condivo=$build/app/condivo

out=$build/bench-results/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$out"
log() { echo "bench: $*" >&2; }
fail() { log "$*"; exit 1; }

services="" holder="" load_PID=""
xstate=$(mktemp -d /tmp/condivo-bench-x.XXXXXX)
cleanup() {
  [[ -n $holder ]] && kill "$holder" 2>/dev/null
  [[ -n $load_PID ]] && kill "$load_PID" 2>/dev/null
  [[ -s $xstate/xvfb.pid ]] && kill "$(cat "$xstate/xvfb.pid")" 2>/dev/null
  rm -rf "$xstate"
  [[ -n $services ]] && "$root/tests/services/linux-stop.sh" "$services" 2>/dev/null
  return 0
}
trap cleanup EXIT

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
log "load average $load_before; results in $out"

# --- The microbenchmarks: the medians of five repetitions. -----------------
"$build/bench/codec_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  >"$out/codec_bench.txt" 2>&1 || { cat "$out/codec_bench.txt" >&2; fail "codec_bench failed"; }
grep -v -E '_(mean|stddev|cv) ' "$out/codec_bench.txt"

# --- Helpers. -------------------------------------------------------------
# median_ms NAME ROW: the median of the ROW-th command (1-based), in ms.
median_ms() { awk -F, -v row="$1" 'NR == row + 1 { printf "%.1f", $4 * 1000 }' "$out/$2.csv"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# peak_kib COMMAND...: the largest resident set of five runs, in KiB, with
# no desktop. time runs the command itself, under env: a maximum resident
# set outlives exec, so time of env COMMAND would report env's own.
peak_kib() {
  local max=0 kib
  for _ in 1 2 3 4 5; do
    "${nodesk[@]}" /usr/bin/time -f %M -o "$out/time.txt" "$@" >/dev/null 2>&1 || true
    kib=$(tail -n1 "$out/time.txt")
    ((kib > max)) && max=$kib
  done
  echo "$max"
}
rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | $5 | $6 |"); }  # figure, condivo, peer, peer's, ratio, goal

# --- condivo -p x with no desktop, against the floor and rclone. ----------
nodesk=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$xstate")
p_out=$("${nodesk[@]}" "$condivo" -p x 2>/dev/null | tr -d '\r') && fail "condivo -p x with no desktop did not fail"
[[ $p_out == "Password codificata:  "*$'\n'"Copiata negli appunti." ]] || fail "condivo -p x printed: $p_out"
"${nodesk[@]}" rclone obscure x >/dev/null || fail "rclone obscure x failed"
"${nodesk[@]}" hyperfine --style basic -N -i --warmup 20 --runs "$fast_runs" --export-csv "$out/encode.csv" \
  -n "condivo -p x" "$condivo -p x" -n "rclone obscure x" "rclone obscure x" -n "/bin/true" "/bin/true" \
  >"$out/encode.txt" 2>&1 || { cat "$out/encode.txt" >&2; fail "hyperfine encode failed"; }
p_ms=$(median_ms 1 encode) rclone_ms=$(median_ms 2 encode) true_ms=$(median_ms 3 encode)
row "\`-p x\`, no desktop (two lines, status 1)" "$p_ms ms" "\`/bin/true\` (floor)" "$true_ms ms" \
    "$(ratio "$p_ms" "$true_ms")" "at most 2"
row "\`-p x\`, no desktop" "$p_ms ms" "\`rclone obscure x\`" "$rclone_ms ms" "$(ratio "$p_ms" "$rclone_ms")" ""
p_kib=$(peak_kib "$condivo" -p x)
true_kib=$(peak_kib /bin/true)
rclone_kib=$(peak_kib rclone obscure x)
row "peak memory, \`-p x\`" "$p_kib KiB" "\`/bin/true\`" "$true_kib KiB" "$(ratio "$p_kib" "$true_kib")" "under 4096 KiB"
row "peak memory, \`-p x\`" "$p_kib KiB" "\`rclone obscure x\`" "$rclone_kib KiB" "$(ratio "$p_kib" "$rclone_kib")" ""

# Where the start-up goes: the dynamic loader's work (the least of five
# runs: a loaded machine only ever adds to it) and the system calls.
loader_cycles() {
  for _ in 1 2 3 4 5; do
    "${nodesk[@]}" LD_DEBUG=statistics "$@" 2>&1 >/dev/null | awk '/total startup time in dynamic loader/ { print $(NF - 1) }'
  done | sort -n | head -n1
}
p_cycles=$(loader_cycles "$condivo" -p x) true_cycles=$(loader_cycles /bin/true)
row "dynamic loader, \`-p x\` (LD_DEBUG=statistics)" "$p_cycles cycles" "\`/bin/true\`" "$true_cycles cycles" \
    "$(ratio "$p_cycles" "$true_cycles")" ""
syscalls() {
  "${nodesk[@]}" strace -f -c -o "$out/strace.txt" "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' "$out/strace.txt"
}
p_calls=$(syscalls "$condivo" -p x) true_calls=$(syscalls /bin/true)
row "system calls, \`-p x\` (strace -f -c)" "$p_calls" "\`/bin/true\`" "$true_calls" "$(ratio "$p_calls" "$true_calls")" ""

# --- condivo -p x to a real clipboard, which it serves itself. -------------
display=$("$root/tests/services/xvfb-start.sh" "$xstate")
clip=(env -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$xstate")
"${clip[@]}" "$condivo" -p x >"$out/clip-out.txt" || fail "condivo -p x under Xvfb failed"
encoded=$(tr -d '\r' <"$out/clip-out.txt" | sed -n 's/^Password codificata:  //p')
[[ $("${clip[@]}" xclip -o -selection clipboard) == "$encoded" ]] || fail "the clipboard does not hold $encoded"
"${clip[@]}" hyperfine --style basic --warmup 5 --runs "$runs" --export-csv "$out/clipboard.csv" \
  -n "condivo -p x" "$condivo -p x" -n "rclone obscure x | xclip" "rclone obscure x | xclip -selection clipboard" \
  -n "printf x | xclip" "printf x | xclip -selection clipboard" \
  >"$out/clipboard.txt" 2>&1 || { cat "$out/clipboard.txt" >&2; fail "hyperfine clipboard failed"; }
pc_ms=$(median_ms 1 clipboard) rc_ms=$(median_ms 2 clipboard) xc_ms=$(median_ms 3 clipboard)
row "\`-p x\` to the clipboard (Xvfb)" "$pc_ms ms" "\`printf x \\| xclip -selection clipboard\`" \
    "$xc_ms ms" "$(ratio "$pc_ms" "$xc_ms")" "at most 1.2"
row "\`-p x\` to the clipboard (Xvfb)" "$pc_ms ms" "\`rclone obscure x \\| xclip -selection clipboard\`" \
    "$rc_ms ms" "$(ratio "$pc_ms" "$rc_ms")" ""

# --- Connections, on a private smbd and GVfs session. ----------------------
services=$("$root/tests/services/linux-start.sh")
source "$services/env.sh"
cd "$services"
password=$("$condivo" -p s3cret 2>/dev/null | tr -d '\r' | sed -n 's/^Password codificata:  //p') || true
[[ -n $password ]] || fail "no encoding from condivo -p"
# gio mount reads its answers from standard input; the user is in the
# address, as condivo puts it, so GVfs asks for the domain and password only.
printf 'WORKGROUP\ns3cret\n' >answers
printf 'username = alice\npassword = s3cret\n' >smbclient.auth
chmod 600 smbclient.auth

connect="$condivo -c '\\\\127.0.0.1\\docs' alice $password"
disconnect="$condivo -d '\\\\127.0.0.1\\docs'"
gio_mount="gio mount smb://alice@127.0.0.1/docs <answers >/dev/null"
gio_unmount="gio mount -u smb://alice@127.0.0.1/docs"
smb_session="smbclient //127.0.0.1/docs -A smbclient.auth -c ls"
# Each command must really do its work, or its time means nothing.
expect() {  # text command
  local said
  said=$(bash -c "$2" 2>&1 | tr -d '\r') || fail "$2 failed: $said"
  [[ $said == *"$1"* ]] || fail "$2 printed: $said"
}
expect "Connesso a" "$connect"
expect "gia' esistente" "$connect"
expect "Disconnesso da" "$disconnect"
expect "" "$gio_mount"
expect "" "$gio_unmount"
expect "hello.txt" "$smb_session"

# --- Side by side: the commands of a row in turn, run by run. -------------
# side_by_side NAME [PREPARE COMMAND EXPECTED]...: $runs rounds after one
# not counted; each round runs every COMMAND once after its PREPARE (not
# timed), each round starting with the next command, so that load drift
# falls on all of them alike and none always follows another. A COMMAND
# must exit 0 and print EXPECTED, or its time means nothing. Each round
# also times the shell alone, taken off every median as hyperfine does.
side_by_side() {
  local name=$1; shift
  local -a prepare=() command=() expected=()
  while (($#)); do prepare+=("$1") command+=("$2") expected+=("$3"); shift 3; done
  local count=${#command[@]} round i k t0 t1 said
  : >"$out/$name.shell"
  for ((k = 0; k < count; k++)); do : >"$out/$name.$k"; done
  for ((round = 0; round <= runs; round++)); do
    t0=${EPOCHREALTIME/./}; said=$(bash -c true 2>&1); t1=${EPOCHREALTIME/./}
    ((round == 0)) || echo $((t1 - t0)) >>"$out/$name.shell"
    for ((i = 0; i < count; i++)); do
      k=$(((round + i) % count))
      bash -c "${prepare[k]}" >/dev/null 2>&1 || true
      t0=${EPOCHREALTIME/./}
      said=$(bash -c "${command[k]}" 2>&1) || fail "$name: ${command[k]} failed: $said"
      t1=${EPOCHREALTIME/./}
      said=${said//$'\r'/}
      [[ $said == *"${expected[k]}"* ]] || fail "$name: ${command[k]} printed: $said"
      ((round == 0)) || echo $((t1 - t0)) >>"$out/$name.$k"
    done
  done
}
median_us() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# side_ms NAME K: the median of the row's K-th command (from 0), less the
# shell's, in ms.
side_ms() {
  awk -v c="$(median_us "$out/$1.$2")" -v s="$(median_us "$out/$1.shell")" 'BEGIN { printf "%.1f", (c - s) / 1000 }'
}

folder=$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=docs,user=alice
# Until the share's folder can be listed: fuser -m stats it, and a FUSE
# folder just mounted answers EIO for a moment.
answers="for i in \$(seq 250); do ls '$folder' >/dev/null 2>&1 && break; sleep 0.02; done"

side_by_side connect "$disconnect" "$connect" "Connesso a" "$disconnect" "$gio_mount" "" \
  "true" "$smb_session" "hello.txt"
bash -c "$disconnect" >/dev/null
c_ms=$(side_ms connect 0) gm_ms=$(side_ms connect 1) smb_ms=$(side_ms connect 2)
row "\`-c\`" "$c_ms ms" "\`gio mount\`" "$gm_ms ms" "$(ratio "$c_ms" "$gm_ms")" ""
row "\`-c\`" "$c_ms ms" "\`smbclient\` connect + \`ls\` (one SMB session)" "$smb_ms ms" "$(ratio "$c_ms" "$smb_ms")" ""

# -d looks at every process and descriptor of the machine: how many the
# walk of /proc finds goes beside its rows.
machine() {
  echo "$(ls -d /proc/[0-9]* 2>/dev/null | wc -l) processes, $(find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 2>/dev/null | wc -l) descriptors"
}
side_by_side disconnect "$connect; $answers" "$disconnect" "Disconnesso da" "$gio_mount; $answers" "$gio_unmount" ""
d_ms=$(side_ms disconnect 0) gu_ms=$(side_ms disconnect 1)
row "\`-d\` ($(machine))" "$d_ms ms" "\`gio mount -u\`" "$gu_ms ms" "$(ratio "$d_ms" "$gu_ms")" ""

side_by_side cycle "true" "$connect && $disconnect" "Disconnesso da" "true" "$gio_mount && $gio_unmount" ""
cy_ms=$(side_ms cycle 0) gcy_ms=$(side_ms cycle 1)
row "\`-c\` + \`-d\`" "$cy_ms ms" "\`gio mount\` + \`gio mount -u\`" "$gcy_ms ms" "$(ratio "$cy_ms" "$gcy_ms")" "at most 1"

bash -c "$connect" >/dev/null
side_by_side existing "true" "$connect" "gia' esistente" "true" "gio info smb://alice@127.0.0.1/docs >/dev/null" ""
bash -c "$disconnect" >/dev/null
ex_ms=$(side_ms existing 0) gi_ms=$(side_ms existing 1)
row "\`-c\` of a connected share (\"gia' esistente\")" "$ex_ms ms" "\`gio info\` of it" "$gi_ms ms" \
    "$(ratio "$ex_ms" "$gi_ms")" ""

# --- -d on a machine with more on it. --------------------------------------
# Against `fuser -m` of the share's folder, then `gio mount -u` if it found
# no user: the same complete look, by another program. Each size is extra
# sleeping processes or extra open descriptors (machine_load). The refusal:
# a file of the share held open through the FUSE folder by a process
# started before the load, so that -d, which looks at the newest first,
# finds it last; fuser finding it (status 0) is the peer's refusal.
fuser_unmount="fuser -s -m '$folder' 2>/dev/null; [ \$? = 1 ] && $gio_unmount"
for size in "0 0" "100 0" "1000 0" "4000 0" "0 40000"; do
  read -r extra_processes extra_descriptors <<<"$size"
  bash -c "$connect; $answers" >/dev/null
  (exec 3<"$folder/hello.txt" && exec sleep 3600) &
  holder=$!
  coproc load { exec "$build/bench/machine_load" "$extra_processes" "$extra_descriptors" 2>&1; }
  read -r state <&"${load[0]}" || state=""
  [[ $state == ready ]] || fail "machine_load $size: $state"
  what="+$extra_processes processes"
  ((extra_descriptors > 0)) && what="+$extra_descriptors descriptors"
  counts=$(machine)
  side_by_side "refuse-$extra_processes-$extra_descriptors" "true" "$disconnect" "ERROR_OPEN_FILES" \
    "true" "fuser -s -m '$folder' 2>/dev/null" ""
  kill "$holder"
  wait "$holder" 2>/dev/null || true
  busy_ms=$(side_ms "refuse-$extra_processes-$extra_descriptors" 0)
  fu_ms=$(side_ms "refuse-$extra_processes-$extra_descriptors" 1)
  one_core=()
  ((extra_processes == 4000)) && one_core=("$connect; $answers" "taskset -c 0 $disconnect" "Disconnesso da")
  side_by_side "idle-$extra_processes-$extra_descriptors" "$connect; $answers" "$disconnect" "Disconnesso da" \
    "$gio_mount; $answers" "$fuser_unmount" "" "${one_core[@]}"
  idle_ms=$(side_ms "idle-$extra_processes-$extra_descriptors" 0)
  fg_ms=$(side_ms "idle-$extra_processes-$extra_descriptors" 1)
  row "idle \`-d\`, $what ($counts)" "$idle_ms ms" "\`fuser -m\` + \`gio mount -u\`" "$fg_ms ms" \
      "$(ratio "$idle_ms" "$fg_ms")" "at most 1.3"
  row "\`-d\` refused (a file open), $what" "$busy_ms ms" "\`fuser -m\` finding it" "$fu_ms ms" \
      "$(ratio "$busy_ms" "$fu_ms")" ""
  if ((extra_processes == 4000)); then
    single_ms=$(side_ms "idle-$extra_processes-$extra_descriptors" 2)
    row "idle \`-d\`, $what, on both cores" "$idle_ms ms" "the same on one (\`taskset -c 0\`)" "$single_ms ms" \
        "$(ratio "$idle_ms" "$single_ms")" ""
  fi
  kill "$load_PID"
  wait "$load_PID" 2>/dev/null || true
  holder="" load_PID=""
done

# --- The table. ------------------------------------------------------------
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on a cpp machine ($cpu, $(nproc) cores), by bench/run.sh;"
echo "medians of hyperfine for the -p rows ($fast_runs runs), of $runs rounds side by side for the others, ratio = condivo / peer;"
echo "load average $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end."
echo
echo "| figure | condivo | peer | peer's | ratio | goal |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
