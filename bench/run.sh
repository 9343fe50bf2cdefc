#!/usr/bin/env bash
# Every figure of condivo side by side with its peer, measured in one run:
# the commands of a row in turn, round by round, each round starting with
# the next command, on a private smbd, GVfs session and X server that it
# starts and stops itself; peak memory with /usr/bin/time and the serving
# processes' own high-water mark. Every round of every command must end
# with the status it should, or the row fails. Prints the microbenchmarks,
# then one table (Markdown, for bench/RESULTS.md), each time with its
# quartiles and each ratio with the quartiles of its round-by-round ratios;
# the raw outputs, every round's time included, stay in
# build/linux/bench-results/.
#
#   bench/run.sh            # as root, from a clone after scripts/test.sh's set-up
#   QUICK=1 bench/run.sh    # 5 rounds of the connection rows, 3 of the -d rows
#                           # on a loaded machine, 30 of the fast ones, one
#                           # repetition of the microbenchmarks
#   RUNS=N SIZE_RUNS=N FAST_RUNS=N bench/run.sh   # the rounds of each (31, 11, 100)
#
# 31 rounds of the connection rows: the -c times fall in two clusters; with
# one round in four in the slower one, a median of 5 rounds lands in it one
# run in ten, of 31 one in 800 (one in three: one in five, against one in 40).
# The -d rows on a loaded machine are far from their goal and take longest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/common.sh"

# Loopback only, and a port 445 of our own: go on in a private network
# namespace where 127.0.0.1 is ours alone.
if [[ ${CONDIVO_BENCH_PRIVATE_NET:-} != 1 ]]; then
  exec unshare -n env CONDIVO_BENCH_PRIVATE_NET=1 \
    bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

if [[ -n ${QUICK:-} ]]; then
  runs=${RUNS:-5} size_runs=${SIZE_RUNS:-3} fast_runs=${FAST_RUNS:-30} repetitions=1
else
  runs=${RUNS:-31} size_runs=${SIZE_RUNS:-11} fast_runs=${FAST_RUNS:-100} repetitions=5
fi
bench_start=$SECONDS
"$root/scripts/install-packages.sh" bench >&2
(cd "$root" && cmake --preset linux >/dev/null && cmake --build build/linux -j2 --target condivo codec_bench machine_load >&2)
build=$root/build/linux
condivo=$build/app/condivo

out=$build/bench-results/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$out"
log() { echo "bench: $*" >&2; }
fail() { log "$*"; exit 1; }

services="" holder="" load_PID="" busy=()
xstate=$(mktemp -d /tmp/condivo-bench-x.XXXXXX)
cleanup() {
  [[ -n $holder ]] && kill "$holder" 2>/dev/null
  [[ -n $load_PID ]] && kill "$load_PID" 2>/dev/null
  ((${#busy[@]} == 0)) || kill "${busy[@]}" 2>/dev/null
  end_clipboard_servers "$xstate" 2>/dev/null
  [[ -s $xstate/xvfb.pid ]] && kill "$(cat "$xstate/xvfb.pid")" 2>/dev/null
  rm -rf "$xstate"
  [[ -n $services ]] && "$root/tests/services/linux-stop.sh" "$services" 2>/dev/null
  return 0
}
trap cleanup EXIT

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
log "load average $load_before; results in $out"

# --- The microbenchmarks: the medians of five repetitions. -----------------
"$build/bench/codec_bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  >"$out/codec_bench.txt" 2>&1 || { cat "$out/codec_bench.txt" >&2; fail "codec_bench failed"; }
grep -v -E '_(mean|stddev|cv) ' "$out/codec_bench.txt"
# counter_ns BENCHMARK COUNTER: that counter of the benchmark's median run
# (its only one at one repetition), in ns.
counter_ns() {
  awk -v name="$1" -v counter="$2=" '
    $1 == name || $1 == name "_median" {
      for (i = 2; i <= NF; i++) if (index($i, counter) == 1) value = substr($i, length(counter) + 1)
    }
    END {
      if (value == "") exit 1
      n = value + 0; unit = value; sub(/^[0-9.e+-]+/, "", unit)
      scale["ps"] = 0.001; scale["ns"] = 1; scale["us"] = 1000; scale["ms"] = 1000000
      if (!(unit in scale)) exit 1
      printf "%.3f", n * scale[unit]
    }' "$out/codec_bench.txt" || fail "no $2 of $1 in codec_bench's output"
}

# --- Helpers. -------------------------------------------------------------
log_what() { log "$* ($((SECONDS - bench_start)) s in)"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | $5 | $6 |"); }  # figure, condivo, peer, peer's, ratio, goal

# The cells of a row: "median (Q1-Q3)" of each command's rounds, and the
# ratio of the medians with the quartiles of the round-by-round ratios
# (the rounds of a row alternate, so each round's pair met the same load).
# spread_ms FILE [SHELL]: FILE's times (µs), each less its round's SHELL time.
spread_ms() {
  local q
  q=$(quartiles <(less_round "$1" "${2:-}")) || fail "no rounds in $1"
  awk -v q="$q" 'BEGIN { split(q, v, " "); printf "%.1f ms (%.1f-%.1f)", v[2] / 1000, v[1] / 1000, v[3] / 1000 }'
}
# ratio_spread A B [SHELL]: A's median over B's, and the quartiles of A / B
# round by round.
ratio_spread() {
  local a b q
  a=$(quartiles <(less_round "$1" "${3:-}")) || fail "no rounds in $1"
  b=$(quartiles <(less_round "$2" "${3:-}")) || fail "no rounds in $2"
  q=$(quartiles <(round_ratios "$1" "$2" "${3:-}"))
  awk -v a="$a" -v b="$b" -v q="$q" 'BEGIN {
    split(a, x, " "); split(b, y, " "); split(q, r, " ")
    printf "%.2f (%.2f-%.2f)", x[2] / y[2], r[1], r[3]
  }'
}
# side_cell NAME K, side_ratio NAME K J: of side_by_side's rows, the shell's
# time taken off each round.
side_cell() { spread_ms "$out/$1.$2" "$out/$1.shell"; }
side_ratio() { ratio_spread "$out/$1.$2" "$out/$1.$3" "$out/$1.shell"; }

fast_cell() { spread_ms "$out/$1.$2"; }
fast_ratio() { ratio_spread "$out/$1.$2" "$out/$1.$3"; }
# fast_ms NAME K: the median of the row's K-th command (from 0), in ms.
fast_ms() { quartiles "$out/$1.$2" | awk '{ printf "%.1f", $2 / 1000 }'; }

# peak_kib COMMAND...: the largest resident set of five runs, in KiB.
# time runs the command itself, under env: a maximum resident set outlives
# exec, so time of env COMMAND would report env's own.
peak_kib() {
  local max=0 kib
  for _ in 1 2 3 4 5; do
    "${row_env[@]}" /usr/bin/time -f %M -o "$out/time.txt" "$@" >/dev/null 2>&1 || true
    kib=$(tail -n1 "$out/time.txt")
    ((kib > max)) && max=$kib
  done
  echo "$max"
}

# The cipher against the core's own cycle, measured in the same run: its
# cycles a character hold whatever the load does to the clock.
cycle_ns=$(counter_ns DependentAdds per_add)
for text in EncryptText DecryptText; do
  char_ns=$(counter_ns "$text/255" per_char)
  goal=""
  [[ $text == EncryptText ]] && goal="at most 2 ns"
  row "\`$text\`, 255 characters: CPU time a character" "$char_ns ns" \
      "a dependent addition (\`DependentAdds\`, one cycle)" "$cycle_ns ns" "$(ratio "$char_ns" "$cycle_ns") cycles" "$goal"
done

# --- condivo -p x with no desktop, against the floor and rclone. ----------
row_env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$xstate")
p_out=$("${row_env[@]}" "$condivo" -p x 2>/dev/null | tr -d '\r') && fail "condivo -p x with no desktop did not fail"
[[ $p_out == "Password codificata:  "*$'\n'"Copiata negli appunti." ]] || fail "condivo -p x printed: $p_out"
"${row_env[@]}" rclone obscure x >/dev/null || fail "rclone obscure x failed"
fast_rounds encode "$fast_runs" none "$condivo -p x" 1 "rclone obscure x" 0 "/bin/true" 0
row "\`-p x\`, no desktop (two lines, status 1)" "$(fast_cell encode 0)" "\`/bin/true\` (floor)" \
    "$(fast_cell encode 2)" "$(fast_ratio encode 0 2)" "at most 2"
row "\`-p x\`, no desktop" "$(fast_cell encode 0)" "\`rclone obscure x\`" "$(fast_cell encode 1)" \
    "$(fast_ratio encode 0 1)" ""
p_kib=$(peak_kib "$condivo" -p x)
true_kib=$(peak_kib /bin/true)
rclone_kib=$(peak_kib rclone obscure x)
row "peak memory, \`-p x\`, no desktop" "$p_kib KiB" "\`/bin/true\`" "$true_kib KiB" "$(ratio "$p_kib" "$true_kib")" \
    "under 4096 KiB"
row "peak memory, \`-p x\`, no desktop" "$p_kib KiB" "\`rclone obscure x\`" "$rclone_kib KiB" \
    "$(ratio "$p_kib" "$rclone_kib")" ""

# Where the start-up goes: the dynamic loader's work (the least of five
# runs: a loaded machine only ever adds to it) and the system calls.
loader_cycles() {
  for _ in 1 2 3 4 5; do
    "${row_env[@]}" LD_DEBUG=statistics "$@" 2>&1 >/dev/null | awk '/total startup time in dynamic loader/ { print $(NF - 1) }'
  done | sort -n | head -n1
}
p_cycles=$(loader_cycles "$condivo" -p x) true_cycles=$(loader_cycles /bin/true)
row "dynamic loader, \`-p x\` (LD_DEBUG=statistics)" "$p_cycles cycles" "\`/bin/true\`" "$true_cycles cycles" \
    "$(ratio "$p_cycles" "$true_cycles")" ""
syscalls() {
  "${row_env[@]}" strace -f -c -o "$out/strace.txt" "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' "$out/strace.txt"
}
p_calls=$(syscalls "$condivo" -p x) true_calls=$(syscalls /bin/true)
row "system calls, \`-p x\` (strace -f -c)" "$p_calls" "\`/bin/true\`" "$true_calls" "$(ratio "$p_calls" "$true_calls")" ""

# --- condivo -p x to a real clipboard, which it serves itself. -------------
display=$(start_xvfb "$xstate")
row_env=(env -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$xstate")
"${row_env[@]}" "$condivo" -p x >"$out/clip-out.txt" || fail "condivo -p x under Xvfb failed"
encoded=$(tr -d '\r' <"$out/clip-out.txt" | sed -n 's/^Password codificata:  //p')
[[ $("${row_env[@]}" xclip -o -selection clipboard) == "$encoded" ]] || fail "the clipboard does not hold $encoded"
# With no shell, as the -p rows: under load a shell's start, taken off as
# hyperfine measures it, swamps a figure of a few ms. xclip reads x from a
# file; the rclone row's pipe needs a shell, whose start it then carries.
printf x >"$xstate/x.txt"
xclip_x="xclip -selection clipboard $xstate/x.txt"
rclone_xclip="bash -c 'rclone obscure x | xclip -selection clipboard'"
# Each must leave its text on the clipboard, or its time means nothing;
# xclip's serving child may take the selection after its parent has ended.
holds() {  # pattern: whether the clipboard comes to hold a text matching it, within 5 s
  local i
  for i in $(seq 250); do
    [[ $("${row_env[@]}" xclip -o -selection clipboard 2>/dev/null) == $1 ]] && return 0
    sleep 0.02
  done
  return 1
}
end_clipboard_servers "$xstate"
"${row_env[@]}" $xclip_x >/dev/null 2>&1 || fail "$xclip_x failed"
holds x || fail "$xclip_x left no x on the clipboard"
"${row_env[@]}" bash -c 'rclone obscure x | xclip -selection clipboard' >/dev/null 2>&1 || fail "$rclone_xclip failed"
holds '?*' && ! holds x || fail "$rclone_xclip left no text of its own on the clipboard"
# Before each timed copy the previous one's serving process is ended by its
# pid (untimed), so that no copy pays for making another owner exit.
fast_prepare="bash -c 'source $root/bench/common.sh && end_clipboard_servers $xstate'"
fast_rounds clipboard "$fast_runs" none "$condivo -p x" 0 "$xclip_x" 0 "$rclone_xclip" 0
row "\`-p x\` to the clipboard (Xvfb)" "$(fast_cell clipboard 0)" "\`xclip -selection clipboard FILE\` (x in FILE)" \
    "$(fast_cell clipboard 1)" "$(fast_ratio clipboard 0 1)" "at most 1"
row "\`-p x\` to the clipboard (Xvfb)" "$(fast_cell clipboard 0)" \
    "\`bash -c 'rclone obscure x \\| xclip -selection clipboard'\`" "$(fast_cell clipboard 2)" \
    "$(fast_ratio clipboard 0 2)" ""

# The same beside 8 busy processes, for a machine at a load of about 8
# more than its own.
for _ in 1 2 3 4 5 6 7 8; do
  bash -c 'while :; do :; done' &
  busy+=($!)
done
sleep 5
load_busy=$(cut -d' ' -f1 /proc/loadavg)
fast_rounds clipboard-busy "$fast_runs" none "$condivo -p x" 0 "$xclip_x" 0
kill "${busy[@]}" 2>/dev/null
wait "${busy[@]}" 2>/dev/null || true
busy=()
fast_prepare=""
row "\`-p x\` to the clipboard, 8 busy processes beside it (load $load_busy)" "$(fast_cell clipboard-busy 0)" \
    "\`xclip -selection clipboard FILE\`" "$(fast_cell clipboard-busy 1)" "$(fast_ratio clipboard-busy 0 1)" \
    "at most 1"

# The process left serving the selection, the like pair: condivo's
# condivo-clipboard and xclip's serving child, each the one process that
# holds the X connection and answers the paste. Its own peak (VmHWM) once it
# has answered a paste, the largest of five. The short-lived runs are not a
# pair: condivo's holds no X library, xclip's parent does the X work itself.
# serving_kib COMMAND...: that peak in KiB, COMMAND reading x.
serving_kib() {
  local max=0 kib pid
  for _ in 1 2 3 4 5; do
    end_clipboard_servers "$xstate"
    "${row_env[@]}" "$@" <<<x >/dev/null 2>&1 || fail "$* failed"
    pid=$(clipboard_servers "$xstate")
    [[ $pid =~ ^[0-9]+$ ]] || fail "not one process left serving the selection after $*: $pid"
    "${row_env[@]}" xclip -o -selection clipboard >/dev/null || fail "no paste after $*"
    kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    ((kib > max)) && max=$kib
  done
  end_clipboard_servers "$xstate"
  echo "$max"
}
pc_serving_kib=$(serving_kib "$condivo" -p x)
xc_serving_kib=$(serving_kib xclip -selection clipboard)
row "peak memory of the process serving the clipboard" "$pc_serving_kib KiB" "\`xclip\`'s" \
    "$xc_serving_kib KiB" "$(ratio "$pc_serving_kib" "$xc_serving_kib")" ""
row_env=()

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

# answers_until SHARE NAME: looks up one NAME of the share's FUSE folder
# until it answers, as "Connesso a" waits for the folder to answer one
# lookup: a FUSE folder just mounted answers EIO for a moment. One name, as
# condivo looks up, not a listing, whose time grows with the folder. The
# 5 ms between tries are less than -c's own.
fuse_folder() { echo "$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=$1,user=alice"; }
answers_until() {
  echo "for i in \$(seq 2000); do stat -c %i '$(fuse_folder "$1")/$2' >/dev/null 2>&1 && break; sleep 0.005; done"
}
folder=$(fuse_folder docs)
answers=$(answers_until docs hello.txt)
fair_mount="$gio_mount && $answers"
# The in-use look a disconnect must make: fuser -m of the folder; only if
# it finds no user (status 1), gio mount -u.
fuser_unmount="fuser -s -m '$folder' 2>/dev/null; [ \$? = 1 ] && $gio_unmount"

side_by_side connect "$runs" "$disconnect" "$connect" 0 "Connesso a" "$disconnect" "$gio_mount" 0 "" \
  "$disconnect" "$fair_mount" 0 "" "true" "$smb_session" 0 "hello.txt"
bash -c "$disconnect" >/dev/null
row "\`-c\`" "$(side_cell connect 0)" "\`gio mount\` (returns before the FUSE folder answers)" \
    "$(side_cell connect 1)" "$(side_ratio connect 0 1)" ""
row "\`-c\`" "$(side_cell connect 0)" "\`gio mount\`, then one name looked up in the FUSE folder until it answers (the floor)" \
    "$(side_cell connect 2)" "$(side_ratio connect 0 2)" "at most 1"
row "\`-c\`" "$(side_cell connect 0)" "\`smbclient\` connect + \`ls\` (one SMB session)" "$(side_cell connect 3)" \
    "$(side_ratio connect 0 3)" ""

# -d looks at every process and descriptor of the machine: how many the
# walk of /proc finds goes beside its rows.
machine() {
  echo "$(ls -d /proc/[0-9]* 2>/dev/null | wc -l) processes, $(find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 2>/dev/null | wc -l) descriptors"
}
side_by_side disconnect "$runs" "$connect; $answers" "$disconnect" 0 "Disconnesso da" \
  "$fair_mount" "$gio_unmount" 0 ""
row "\`-d\` ($(machine))" "$(side_cell disconnect 0)" "\`gio mount -u\`" "$(side_cell disconnect 1)" \
    "$(side_ratio disconnect 0 1)" ""

side_by_side cycle "$runs" "true" "$connect && $disconnect" 0 "Disconnesso da" \
  "true" "$gio_mount && $gio_unmount" 0 "" "true" "$fair_mount && $fuser_unmount" 0 ""
row "\`-c\` + \`-d\`" "$(side_cell cycle 0)" "\`gio mount\` + \`gio mount -u\`" "$(side_cell cycle 1)" \
    "$(side_ratio cycle 0 1)" ""
row "\`-c\` + \`-d\`" "$(side_cell cycle 0)" \
    "\`gio mount\`, the folder answering, \`fuser -m\`, \`gio mount -u\` (the floor)" \
    "$(side_cell cycle 2)" "$(side_ratio cycle 0 2)" "at most 1"

bash -c "$connect" >/dev/null
side_by_side existing "$runs" "true" "$connect" 0 "gia' esistente" \
  "true" "gio info smb://alice@127.0.0.1/docs >/dev/null" 0 ""
bash -c "$disconnect" >/dev/null
row "\`-c\` of a connected share (\"gia' esistente\")" "$(side_cell existing 0)" "\`gio info\` of it" \
    "$(side_cell existing 1)" "$(side_ratio existing 0 1)" ""

# -c of a share with 30,000 files in its root ([my docs], filled here)
# beside one with a single file ([dock]), and beside its floor, gio mount
# and one name of the root looked up until the folder answers, in the same
# rounds.
many_files=30000
(cd "$services/share/my docs" && seq -f "file-%05g" "$many_files" | xargs touch)
many="$condivo -c '\\\\127.0.0.1\\my docs' alice $password"
many_off="$condivo -d '\\\\127.0.0.1\\my docs'"
one="$condivo -c '\\\\127.0.0.1\\dock' alice $password"
one_off="$condivo -d '\\\\127.0.0.1\\dock'"
expect "Connesso a" "$many"
# GVfs escapes the space in the folder's name: take the name it made.
many_share=$(cd "$XDG_RUNTIME_DIR/gvfs" && echo smb-share:server=127.0.0.1,share=my*docs,user=alice)
[[ -d $XDG_RUNTIME_DIR/gvfs/$many_share ]] || fail "no FUSE folder of [my docs]: $many_share"
many_share=${many_share#smb-share:server=127.0.0.1,share=} many_share=${many_share%,user=alice}
expect "Disconnesso da" "$many_off"
many_floor="gio mount 'smb://alice@127.0.0.1/my%20docs' <answers >/dev/null && $(answers_until "$many_share" file-00001)"
side_by_side root-size "$runs" "$many_off" "$many" 0 "Connesso a" "$one_off" "$one" 0 "Connesso a" \
  "$many_off" "$many_floor" 0 ""
bash -c "$many_off; $one_off" >/dev/null 2>&1 || true
row "\`-c\`, $many_files files in the share's root" "$(side_cell root-size 0)" "\`-c\`, one file in the root" \
    "$(side_cell root-size 1)" "$(side_ratio root-size 0 1)" ""
row "\`-c\`, $many_files files in the share's root" "$(side_cell root-size 0)" \
    "\`gio mount\`, then one name looked up in it until it answers (the floor)" "$(side_cell root-size 2)" \
    "$(side_ratio root-size 0 2)" "at most 1"

# --- -d on a machine with more on it. --------------------------------------
# Against `fuser -m` of the share's folder, then `gio mount -u` if it found
# no user: the same complete look, by another program. Each size is extra
# sleeping processes or extra open descriptors (machine_load). The refusal:
# a file of the share held open through the FUSE folder by a process
# started before the load, so that -d, which looks at the newest first,
# finds it last; fuser finding it (status 0) is the peer's refusal.
cores=$(nproc)
for size in "0 0" "100 0" "1000 0" "4000 0" "0 40000"; do
  read -r extra_processes extra_descriptors <<<"$size"
  bash -c "$connect; $answers" >/dev/null
  (exec 3<"$folder/hello.txt" && exec sleep 3600) &
  holder=$!
  coproc load { exec "$build/bench/machine_load" "$extra_processes" "$extra_descriptors" 2>&1; }
  read -r state <&"${load[0]}" || state=""
  [[ $state == ready ]] || fail "machine_load $size: $state"
  what="+$extra_processes processes"
  ((extra_descriptors > 0)) && what="+$extra_descriptors descriptors, 100 a process"
  counts=$(machine)
  side_by_side "refuse-$extra_processes-$extra_descriptors" "$size_runs" "true" "$disconnect" 0 "ERROR_OPEN_FILES" \
    "true" "fuser -s -m '$folder' 2>/dev/null" 0 ""
  kill "$holder"
  wait "$holder" 2>/dev/null || true
  refuse="refuse-$extra_processes-$extra_descriptors" idle="idle-$extra_processes-$extra_descriptors"
  one_core=()
  ((extra_processes == 4000)) && one_core=("$connect; $answers" "taskset -c 0 $disconnect" 0 "Disconnesso da")
  side_by_side "idle-$extra_processes-$extra_descriptors" "$size_runs" "$connect; $answers" "$disconnect" 0 "Disconnesso da" \
    "$fair_mount" "$fuser_unmount" 0 "" "${one_core[@]}"
  row "idle \`-d\`, $what ($counts)" "$(side_cell "$idle" 0)" "\`fuser -m\` + \`gio mount -u\`" \
      "$(side_cell "$idle" 1)" "$(side_ratio "$idle" 0 1)" "at most 1.3"
  row "\`-d\` refused (a file open), $what" "$(side_cell "$refuse" 0)" "\`fuser -m\` finding it" \
      "$(side_cell "$refuse" 1)" "$(side_ratio "$refuse" 0 1)" ""
  if ((extra_processes == 4000)); then
    row "idle \`-d\`, $what, on all $cores cores" "$(side_cell "$idle" 0)" "the same on one (\`taskset -c 0\`)" \
        "$(side_cell "$idle" 2)" "$(side_ratio "$idle" 0 2)" ""
  fi
  kill "$load_PID"
  wait "$load_PID" 2>/dev/null || true
  holder="" load_PID=""
done

# --- The table. ------------------------------------------------------------
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on a cpp machine ($cpu, $cores cores), by bench/run.sh"
echo "in $((SECONDS - bench_start)) s; medians of $fast_runs rounds for the -p rows (one hyperfine run of each command"
echo "a round), of $runs for the connection rows and $size_runs for the -d rows on a loaded machine, the commands"
echo "of a row in turn (each round starting with the next), the shell's own time taken off; in brackets the first"
echo "and third quartiles of the rounds; ratio = condivo's median / the peer's, in brackets the quartiles of the"
echo "round-by-round ratios; load average $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end."
echo
echo "| figure | condivo | peer | peer's | ratio | goal |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
