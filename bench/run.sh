#!/usr/bin/env bash
# Every figure of condivo side by side with its peer, measured in one run
# with hyperfine (medians) and /usr/bin/time (peak memory), on a private
# smbd, GVfs session and X server that it starts and stops itself. Prints
# the microbenchmarks, then one table (Markdown, for the README); the raw
# outputs stay in build/linux/bench-results/.
#
#   bench/run.sh            # as root, from a clone after scripts/test.sh's set-up
#   RUNS=10 bench/run.sh    # fewer runs of the connection rows (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Loopback only, and a port 445 of our own: go on in a private network
# namespace where 127.0.0.1 is ours alone.
if [[ ${CONDIVO_BENCH_PRIVATE_NET:-} != 1 ]]; then
  exec unshare -n env CONDIVO_BENCH_PRIVATE_NET=1 \
    bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

runs=${RUNS:-30}
fast_runs=${FAST_RUNS:-300}
"$root/scripts/install-packages.sh" bench >&2
(cd "$root" && cmake --preset linux >/dev/null && cmake --build build/linux -j2 --target condivo codec_bench >&2)
build=$root/build/linux
condivo=$build/app/condivo

out=$build/bench-results/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$out"
log() { echo "bench: $*" >&2; }
fail() { log "$*"; exit 1; }

services=""
xstate=$(mktemp -d /tmp/condivo-bench-x.XXXXXX)
cleanup() {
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
# hyperfine NAME ARGS...: runs hyperfine, keeping its output and CSV.
bench() {
  local name=$1; shift
  hyperfine --style basic --export-csv "$out/$name.csv" "$@" >"$out/$name.txt" 2>&1 ||
    { cat "$out/$name.txt" >&2; fail "hyperfine $name failed"; }
}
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

bench connect --warmup 3 --runs "$runs" \
  --prepare "$disconnect" -n "condivo -c" "$connect" \
  --prepare "$gio_unmount || true" -n "gio mount" "$gio_mount" \
  --prepare "true" -n "smbclient connect + ls" "$smb_session"
bash -c "$disconnect" >/dev/null
c_ms=$(median_ms 1 connect) gm_ms=$(median_ms 2 connect) smb_ms=$(median_ms 3 connect)
row "\`-c\`" "$c_ms ms" "\`gio mount\`" "$gm_ms ms" "$(ratio "$c_ms" "$gm_ms")" ""
row "\`-c\`" "$c_ms ms" "\`smbclient\` connect + \`ls\` (one SMB session)" "$smb_ms ms" "$(ratio "$c_ms" "$smb_ms")" ""

bench disconnect --warmup 3 --runs "$runs" \
  --prepare "$connect" -n "condivo -d" "$disconnect" \
  --prepare "$gio_mount" -n "gio mount -u" "$gio_unmount"
d_ms=$(median_ms 1 disconnect) gu_ms=$(median_ms 2 disconnect)
# -d looks at every process and descriptor of the machine: how many there
# were goes beside its rows.
machine="$(ls -d /proc/[0-9]* | wc -l) processes, $(cut -f1 /proc/sys/fs/file-nr) descriptors"
row "\`-d\` ($machine)" "$d_ms ms" "\`gio mount -u\`" "$gu_ms ms" "$(ratio "$d_ms" "$gu_ms")" ""

bench cycle --warmup 3 --runs "$runs" \
  -n "condivo -c + -d" "$connect && $disconnect" -n "gio mount + gio mount -u" "$gio_mount && $gio_unmount"
cy_ms=$(median_ms 1 cycle) gcy_ms=$(median_ms 2 cycle)
row "\`-c\` + \`-d\` ($machine)" "$cy_ms ms" "\`gio mount\` + \`gio mount -u\`" "$gcy_ms ms" "$(ratio "$cy_ms" "$gcy_ms")" "at most 1"

bash -c "$connect" >/dev/null
expect "gia' esistente" "$connect"
bench existing --warmup 3 --runs "$runs" \
  -n "condivo -c (gia' esistente)" "$connect" -n "gio info" "gio info smb://alice@127.0.0.1/docs >/dev/null"
bash -c "$disconnect" >/dev/null
ex_ms=$(median_ms 1 existing) gi_ms=$(median_ms 2 existing)
row "\`-c\` of a connected share (\"gia' esistente\")" "$ex_ms ms" "\`gio info\` of it" "$gi_ms ms" \
    "$(ratio "$ex_ms" "$gi_ms")" ""

# --- The table. ------------------------------------------------------------
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on a cpp machine ($cpu, $(nproc) cores), by bench/run.sh;"
echo "medians of hyperfine ($fast_runs runs of the -p rows, $runs of the others), ratio = condivo / peer;"
echo "load average $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end."
echo
echo "| figure | condivo | peer | peer's | ratio | goal |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
