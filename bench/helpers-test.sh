#!/usr/bin/env bash
# The bench scripts' own verdicts, without timing anything: the quartiles
# and round-by-round ratios of a table of inputs, a round that ends with
# the wrong status failing its row, and the ending of serving processes by
# pid, ours only. Prints what failed; status 1 if anything did.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
scratch=$(mktemp -d /tmp/condivo-bench-helpers.XXXXXX)
others=()
cleanup() {
  ((${#others[@]} == 0)) || kill "${others[@]}" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
check() {  # what expected actual
  if [[ $2 == "$3" ]]; then echo "ok: $1"; else echo "FAILED: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}

# quartiles: "input (one a line, by spaces here) | Q1 median Q3".
while IFS='|' read -r input expected; do
  tr ' ' '\n' <<<"$input" | grep . >"$scratch/values"
  check "quartiles of [$input]" "$expected" "$(quartiles "$scratch/values")"
done <<'EOF'
7|7 7 7
1 2|1.25 1.5 1.75
3 1 2|1.5 2 2.5
4 1 3 2|1.75 2.5 3.25
10 10 10 10 90|10 10 10
-2 0 2|-1 0 1
0.5 1.5e3 7|3.75 7 753.5
EOF
: >"$scratch/empty"
quartiles "$scratch/empty" >/dev/null 2>&1
check "quartiles of no rounds fail" 1 $?

# round_ratios: each round's pair, less that round's shell time.
printf '%s\n' 110 210 60 >"$scratch/a"
printf '%s\n' 60 110 35 >"$scratch/b"
printf '%s\n' 10 10 10 >"$scratch/shell"
check "round ratios less the shell" "2 2 2" "$(round_ratios "$scratch/a" "$scratch/b" "$scratch/shell" | xargs)"
check "round ratios as they are" "1.83333 1.90909 1.71429" "$(round_ratios "$scratch/a" "$scratch/b" | xargs)"

# fast_rounds: every round's status is looked at; the expected status 1 of
# false passes, a command that ends 3 once in its rounds fails the row.
out=$scratch/rows
mkdir -p "$out"
log_what() { :; }
fail() {
  echo "$*" >"$scratch/failed"
  exit 1
}
(fast_rounds statuses 3 none false 1 true 0) >/dev/null 2>&1
check "fast_rounds with the statuses expected" "0 3 3" "$? $(wc -l <"$out/statuses.0") $(wc -l <"$out/statuses.1")"
printf '0\n' >"$scratch/count"
odd_one="bash -c 'n=\$(cat $scratch/count); echo \$((n + 1)) >$scratch/count; [ \$n != 2 ] || exit 3'"
(fast_rounds odd 3 none "$odd_one" 0 true 0) >/dev/null 2>&1
check "fast_rounds fails the row of a round that ends 3" 1 $?
grep -q 'ended with status 3, not 0' "$scratch/failed" 2>/dev/null
check "and says which status" 0 $?
(side_by_side sides 2 true "exit 3" 0 "" true true 0 "") >/dev/null 2>&1
check "side_by_side fails the row of a wrong status" 1 $?
(side_by_side said 2 true "echo other" 0 "expected" true true 0 "") >/dev/null 2>&1
check "side_by_side fails the row of a wrong text" 1 $?

# end_clipboard_servers: the serving processes of this HOME, found by name
# and environment, end; another HOME's, and a process of another name, stay.
mkdir -p "$scratch/bin" "$scratch/home" "$scratch/other"
cp "$(command -v sleep)" "$scratch/bin/xclip"
cp "$(command -v sleep)" "$scratch/bin/condivo-clipboard"
cp "$(command -v sleep)" "$scratch/bin/xclipper"
HOME=$scratch/home "$scratch/bin/xclip" 60 &
ours=($!)
HOME=$scratch/home "$scratch/bin/condivo-clipboard" 60 &
ours+=($!)
HOME=$scratch/other "$scratch/bin/xclip" 60 &
others+=($!)
HOME=$scratch/home "$scratch/bin/xclipper" 60 &
others+=($!)
for _ in $(seq 100); do
  [[ $(clipboard_servers "$scratch/home" | wc -l) == 2 ]] && break
  sleep 0.05
done
check "the serving processes of this HOME" "$(printf '%s\n' "${ours[@]}" | sort -n | xargs)" \
  "$(clipboard_servers "$scratch/home" | sort -n | xargs)"
end_clipboard_servers "$scratch/home"
check "end_clipboard_servers returns once they are gone" 0 $?
check "none is left running" "" "$(for p in "${ours[@]}"; do running "$p" && echo "$p"; done)"
check "another HOME's and another name's stay" "yes yes" \
  "$(for p in "${others[@]}"; do running "$p" && echo yes || echo no; done | xargs)"
wait "${ours[@]}" 2>/dev/null
check "nothing left to end" 0 "$(end_clipboard_servers "$scratch/home"; echo $?)"

# A serving process whose parent never reaps it stays a zombie once ended:
# ended all the same, as when init is slow to reap a server left behind.
HOME=$scratch/home bash -c '"$0" 60 & echo $! >"$1"; exec sleep 60' "$scratch/bin/xclip" "$scratch/zombie" &
others+=($!)
for _ in $(seq 100); do [[ -s $scratch/zombie ]] && break; sleep 0.05; done
zombie=$(cat "$scratch/zombie")
SECONDS=0
end_clipboard_servers "$scratch/home"
check "a zombie left by its parent counts as ended" "0 Z" "$? $(awk '{ print $3 }' "/proc/$zombie/stat" 2>/dev/null)"
check "at once" yes "$( ((SECONDS < 4)) && echo yes || echo no)"

((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all passed"
