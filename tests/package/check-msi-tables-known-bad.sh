#!/usr/bin/env bash
# check-msi-tables.pl must find what is wrong: the built MSI passes it,
# and each copy with one fault planted (msibuild) fails it, naming the
# rule. The first is the fault of a package once shipped: wixl's hash of
# the versioned condivo.exe.
#
#   check-msi-tables-known-bad.sh CHECKER PACKAGE.msi OUT_DIR
set -euo pipefail
checker=$1 msi=$2 out=$3
rm -rf "$out"
mkdir -p "$out"

"$checker" "$msi" >"$out/good.log" 2>&1 || { cat "$out/good.log" >&2; echo "known-bad: the built MSI fails" >&2; exit 1; }

status=0 n=0
# One fault a line: the rule's words the checker must print, a tab, the query.
while IFS=$'\t' read -r expected query; do
  n=$((n + 1))
  bad=$out/bad-$n.msi
  cp "$msi" "$bad"
  if ! msibuild "$bad" -q "$query" >"$out/bad-$n.msibuild.log" 2>&1; then
    cat "$out/bad-$n.msibuild.log" >&2
    echo "known-bad: could not plant: $query" >&2
    status=1
    continue
  fi
  if "$checker" "$bad" >"$out/bad-$n.log" 2>&1; then
    echo "known-bad: passed with a fault planted: $query" >&2
    status=1
  elif ! grep -qF -- "$expected" "$out/bad-$n.log"; then
    cat "$out/bad-$n.log" >&2
    echo "known-bad: failed, but without '$expected': $query" >&2
    status=1
  else
    echo "known-bad: found: $expected"
  fi
done <<'TABLE'
MsiFileHash row of 'condivo.exe', which has version	INSERT INTO `MsiFileHash` (`File_`, `Options`, `HashPart1`, `HashPart2`, `HashPart3`, `HashPart4`) VALUES ('condivo.exe', 0, 1, 2, 3, 4)
PATH's value '[~];[INSTALLDIR]' is not the folder before	UPDATE `Environment` SET `Value` = '[~];[INSTALLDIR]' WHERE `Environment` = 'PATH'
is not [~] and one value with one separator	UPDATE `Environment` SET `Value` = '[INSTALLDIR];[~];x' WHERE `Environment` = 'PATH'
Component Program lacks msidbComponentAttributes64bit	UPDATE `Component` SET `Attributes` = 0 WHERE `Component` = 'Program'
a versioned file without its Language	UPDATE `File` SET `Language` = '' WHERE `File` = 'condivo.exe'
is not a GUID in upper case	UPDATE `Property` SET `Value` = '{cb70c73a-d24d-4089-8499-29f40abdee44}' WHERE `Property` = 'UpgradeCode'
RemoveEnvironmentStrings (6600) is not before WriteEnvironmentStrings	UPDATE `InstallExecuteSequence` SET `Sequence` = 6600 WHERE `Action` = 'RemoveEnvironmentStrings'
TABLE
((n == 7)) || { echo "known-bad: read $n faults of the table, not 7" >&2; status=1; }
exit $status
