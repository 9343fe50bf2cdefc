#!/usr/bin/env bash
# Makes the Windows installer of a built tree (wixl and msibuild, Debian
# packages wixl and msitools): what `cmake --install` puts in the tree's
# Windows layout, packed by packaging/condivo.wxs.
#
#   build-msi.sh CMAKE BUILD_DIR OUT.msi VERSION PUBLISHER
set -euo pipefail
cmake=$1 build=$2 out=$3 version=$4 publisher=$5
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

"$cmake" --install "$build" --prefix "$stage/files" >"$stage/install.log" || { cat "$stage/install.log" >&2; exit 1; }
# wixl finds the files the source names in its working folder.
(cd "$stage/files" && wixl -a x64 -D Version="$version" -D Publisher="$publisher" -o "$stage/condivo.msi" "$here/condivo.wxs")
# wixl knows no <Environment>: the PATH entry goes into the tables as WiX
# would write it. "=-*PATH": the system variable, set on install, our part
# taken out on uninstall; "[~];" keeps what is there and appends.
msibuild "$stage/condivo.msi" \
  -q 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)' \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLDIR]', 'Program')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
# Nor AllowSameVersionUpgrades: a package of the version installed replaces
# it too (a site rebuilds a release with its own settings), so the upgrade
# row's upper bound includes it (attributes 1 + 512: migrate features,
# maximum inclusive). The downgrade row already starts above it. The
# attributes are part of the row's key: the table goes out and back in.
msiinfo export "$stage/condivo.msi" Upgrade >"$stage/Upgrade.idt"
sed -i 's/\t1\t\tWIX_UPGRADE_DETECTED\r$/\t513\t\tWIX_UPGRADE_DETECTED\r/' "$stage/Upgrade.idt"
grep -q $'\t513\t\tWIX_UPGRADE_DETECTED' "$stage/Upgrade.idt" || { echo "build-msi: no upgrade row of wixl's to widen" >&2; exit 1; }
msibuild "$stage/condivo.msi" -i "$stage/Upgrade.idt"
mkdir -p "$(dirname "$out")"
mv "$stage/condivo.msi" "$out"
echo "build-msi: $out"
