#!/usr/bin/env bash
# "passed failed" of one CTest JUnit file, test by test: only a test that
# ran and passed (status "run") counts as passed. One that failed, did not
# run (a fixture it needs failed), was skipped or disabled, or has no status
# counts as failed, as CTest's own summary counts it; a file CTest did not
# finish (no closing tag) counts one failed more.
#
#   junit-counts.sh FILE
set -euo pipefail
[[ -r $1 ]] || { echo "junit-counts: cannot read $1" >&2; exit 1; }
awk '
  /<testcase[ \t>]/ {
    status = ""
    if (match($0, / status="[^"]*"/)) status = substr($0, RSTART + 9, RLENGTH - 10)
    if (status == "run") passed++; else failed++
  }
  /<\/testsuite>/ { closed = 1 }
  END { if (!closed) failed++; print passed + 0, failed + 0 }' "$1"
