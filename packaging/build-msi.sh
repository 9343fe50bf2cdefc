#!/usr/bin/env bash
# Makes the Windows installer of a built tree (wixl and msibuild, Debian
# packages wixl and msitools): what `cmake --install` puts in the tree's
# Windows layout, packed by packaging/condivo.wxs.
#
#   build-msi.sh CMAKE BUILD_DIR OUT.msi VERSION PUBLISHER SOURCE_DATE_EPOCH SETTINGS
#
# SETTINGS: the tree's codec settings as one text. The same tree and
# arguments give the same bytes: the codes are named after what goes in,
# every date is SOURCE_DATE_EPOCH. With CONDIVO_SIGNING_CERTIFICATE in the
# environment (and CONDIVO_SIGNING_TIMESTAMP_URL, CONDIVO_SIGNING_PASSWORD:
# packaging/sign.sh) the finished MSI is signed with it.
set -euo pipefail
cmake=$1 build=$2 out=$3 version=$4 publisher=$5 epoch=$6 settings=$7
here=$(cd "$(dirname "$0")" && pwd)
[[ $epoch =~ ^[0-9]+$ ]] || { echo "build-msi: SOURCE_DATE_EPOCH '$epoch' is not seconds since 1970" >&2; exit 1; }
[[ $publisher =~ [^[:space:]] ]] || { echo "build-msi: no publisher: the installed programs list shows one" >&2; exit 1; }
# The builder's settings stay out of the package: msiinfo prints dates in
# local time (read back, they must be UTC), the staged files' modes follow
# the umask, and a locale's character set would reach wixl and the tools.
export TZ=UTC LC_ALL=C.UTF-8
umask 022
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
msi=$stage/condivo.msi

# Stripped as CPack strips the .zip's, so the program is the .zip's, byte
# for byte: strip dates it from SOURCE_DATE_EPOCH, where the linker put the
# time it linked.
SOURCE_DATE_EPOCH=$epoch "$cmake" --install "$build" --strip --prefix "$stage/files" >"$stage/install.log" ||
  { cat "$stage/install.log" >&2; exit 1; }
# The cabinet keeps each file's time.
find "$stage/files" -exec touch -h -d "@$epoch" {} +

# Codes named, not drawn (UUID v5, in the namespace of the upgrade code).
# The product code names everything that goes into the package: the
# version, publisher, codec and source date, each file's bytes (a signed
# program, an uncommitted change) and what makes the tables. Any package
# that differs is then another product, which replaces the installed one
# (MajorUpgrade); Windows Installer refuses one that shares the installed
# product's code but not its bytes (1638), and Wine installs nothing of it.
# The package code follows from it.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$here/condivo.wxs")
[[ -n $upgrade_code ]] || { echo "build-msi: no UpgradeCode in condivo.wxs" >&2; exit 1; }
cat >"$stage/name-uuid.cmake" <<'EOF'
file(READ "${NAME_FILE}" name)
string(UUID uuid NAMESPACE ${NAMESPACE} NAME "${name}" TYPE SHA1 UPPER)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${uuid})
EOF
# The name read from a file: a publisher's ";" or "\" stays text.
name_uuid() {
  cat >"$stage/uuid-name"
  "$cmake" -DNAMESPACE="$upgrade_code" -DNAME_FILE="$stage/uuid-name" -P "$stage/name-uuid.cmake"
}
product_code=$({ printf '%s\n' 'Condivo product' "$version" "$publisher" "$settings" "$epoch"
                 cd "$stage/files" && LC_ALL=C find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum
                 cd "$here" && sha256sum condivo.wxs build-msi.sh; } | name_uuid)
package_code=$(printf '%s\n' 'Condivo package' "$product_code" | name_uuid)

# The publisher goes into a copy of the source, as XML text: wixl reads a
# -D value in a way that fails on any letter outside ASCII. It is text,
# never expanded: wixl expands "$(...)" even in XML text and knows no
# escape for it, so each "$" is a variable that stands for one.
PUBLISHER=$publisher perl -pe '
  BEGIN { ($text = $ENV{PUBLISHER}) =~ s/&/&amp;/g; $text =~ s/</&lt;/g; $text =~ s/>/&gt;/g; $text =~ s/"/&quot;/g;
          $text =~ s/\$/\$(var.Dollar)/g }
  s/\$\(var\.Publisher\)/$text/g' "$here/condivo.wxs" >"$stage/condivo.wxs"
# wixl finds the files the source names in its working folder.
(cd "$stage/files" &&
   wixl -a x64 -D ProductCode="$product_code" -D Version="$version" -D 'Dollar=$' -o "$msi" "$stage/condivo.wxs")
# wixl leaves the database's code page neutral, so Windows would read the
# publisher's letters in each machine's own ANSI code page: it is set to
# the 1252 the strings are written in (and the source declares).
printf '\r\n\r\n1252\t_ForceCodepage\r\n' >"$stage/_ForceCodepage.idt"
msibuild "$msi" -i "$stage/_ForceCodepage.idt"
# wixl hashes every file; Windows Installer keeps hashes for unversioned
# files only, and compares the versioned program by its version (below).
msibuild "$msi" -q "DELETE FROM \`MsiFileHash\` WHERE \`File_\` = 'condivo.exe'"
# wixl knows no <Environment>: the PATH entry goes into the tables as WiX
# would write it. "=-*PATH": the system variable, set on install, our part
# taken out on uninstall; ";[~]" keeps what is there, after the folder.
# Before rather than after: Wine takes an appended part out but leaves
# its ";", and the next install's ";;" ends cmd's search of PATH there.
msibuild "$msi" \
  -q 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)' \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('PATH', '=-*PATH', '[INSTALLDIR];[~]', 'Program')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
# Nor an error action (type 19): a folder given to an install that is not
# a full path with a drive, or holds a ";", stops it before anything is
# installed. The PATH entry is that folder: a ";" would split it (and
# leave a part behind on uninstall), a relative one would make PATH's
# search depend on the working folder. The reason is a property first
# (type 51), which every log lists (Wine logs no error action's text), and
# then the error's text. After the given folder is put back (51), before
# CostFinalize fixes it.
refusal='The folder INSTALLDIR=[INSTALLDIR] is refused: it must be a full path with a drive (such as C:\Tools\Condivo) and no ";", since it becomes an entry of the system PATH. Nothing was installed.'
refused='NOT Installed AND INSTALLDIR AND (INSTALLDIR >< ";" OR NOT INSTALLDIR >< ":\")'
msibuild "$msi" \
  -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('ExplainInstallFolderRefusal', 51, 'INSTALLDIR_REFUSED', '$refusal')" \
  -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Target\`) VALUES ('RefuseInstallFolder', 19, '[INSTALLDIR_REFUSED]')"
for sequence in InstallExecuteSequence InstallUISequence; do
  msibuild "$msi" \
    -q "INSERT INTO \`$sequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('ExplainInstallFolderRefusal', '$refused', 52)" \
    -q "INSERT INTO \`$sequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('RefuseInstallFolder', '$refused', 53)"
done
# Nor does it read a program's version resource: the File table's version
# of condivo.exe (four numbers of its VS_FIXEDFILEINFO, after the signature
# 0xFEEF04BD and the structure's version) is what makes Windows Installer
# compare it as a versioned file on upgrades and repairs.
file_version=$(perl -e '
  local $/; open(my $in, "<:raw", $ARGV[0]) or die "$ARGV[0]: $!\n"; my $bytes = <$in>;
  my $at = index($bytes, "\xBD\x04\xEF\xFE");
  die "build-msi: condivo.exe has no version information\n" if $at < 0;
  my ($ms, $ls) = unpack("V2", substr($bytes, $at + 8, 8));
  printf "%d.%d.%d.%d\n", $ms >> 16, $ms & 0xFFFF, $ls >> 16, $ls & 0xFFFF;
' "$stage/files/condivo.exe")
msibuild "$msi" -q "UPDATE \`File\` SET \`Version\` = '$file_version', \`Language\` = '1033' WHERE \`File\` = 'condivo.exe'"
msiinfo export "$msi" File >"$stage/File.idt"
grep -q $'^condivo.exe\t.*\t'"$file_version"$'\t1033\t' "$stage/File.idt" ||
  { echo "build-msi: the File table did not take condivo.exe's version $file_version" >&2; exit 1; }

# Nor AllowSameVersionUpgrades: a package of the version installed replaces
# it too (a site rebuilds a release with its own settings), so the upgrade
# row's upper bound includes it (attributes 1 + 512: migrate features,
# maximum inclusive). The downgrade row already starts above it. The
# attributes are part of the row's key: the table goes out and back in.
msiinfo export "$msi" Upgrade >"$stage/Upgrade.idt"
sed -i 's/\t1\t\tWIX_UPGRADE_DETECTED\r$/\t513\t\tWIX_UPGRADE_DETECTED\r/' "$stage/Upgrade.idt"
grep -q $'\t513\t\tWIX_UPGRADE_DETECTED' "$stage/Upgrade.idt" || { echo "build-msi: no upgrade row of wixl's to widen" >&2; exit 1; }
msibuild "$msi" -i "$stage/Upgrade.idt"

# wixl 0.101 draws the package code, which msibuild can set (with the
# subject, author and template, kept as wixl wrote them), and dates the
# summary information now, which neither can set: the two FILETIMEs
# (VT_FILETIME, then 100 ns since 1601, little-endian) are rewritten in
# place. The summary is a few hundred bytes, in one run of the file.
summary() { msiinfo suminfo "$msi" | sed -n "s/^$1: //p"; }
# The author is the publisher, which wixl writes in UTF-8 where the summary
# declares code page 1252.
author=$(printf '%s' "$publisher" | iconv -f UTF-8 -t CP1252) ||
  { echo "build-msi: the publisher '$publisher' has letters outside code page 1252" >&2; exit 1; }
msibuild "$msi" -s "$(summary Subject)" "$author" "$(summary Template)" "{$package_code}"
perl -e '
  my ($file, $to, @from) = @ARGV;
  sub filetime { "\x40\0\0\0" . pack("Q<", ($_[0] + 11644473600) * 10000000) }
  open(my $in, "<:raw", $file) or die "$file: $!\n";
  my $bytes = do { local $/; <$in> };
  close $in;
  my ($new, $n) = (filetime($to), 0);
  my %seen;
  for my $time (grep { !$seen{$_}++ } @from) {
    my $old = filetime($time);
    $n += () = $bytes =~ /\Q$old\E/g;
    $bytes =~ s/\Q$old\E/$new/g;
  }
  $n == 2 or die "build-msi: found $n summary dates to rewrite, not 2\n";
  open(my $out, ">:raw", $file) or die "$file: $!\n";
  print $out $bytes;
  close $out or die "$file: $!\n";
' "$msi" "$epoch" "$(date -d "$(summary Created)" +%s)" "$(date -d "$(summary 'Last saved')" +%s)"
for field in Created 'Last saved'; do
  [[ $(date -d "$(summary "$field")" +%s) == "$epoch" ]] || { echo "build-msi: '$field' is not the source date" >&2; exit 1; }
done
[[ $(summary 'Revision number (UUID)') == "{$package_code}" ]] || { echo "build-msi: the package code did not take" >&2; exit 1; }

if [[ -n ${CONDIVO_SIGNING_CERTIFICATE-} ]]; then
  # Dated like the rest, or the signature carries the time it was made.
  SOURCE_DATE_EPOCH=$epoch "$here/sign.sh" "$CONDIVO_SIGNING_CERTIFICATE" "${CONDIVO_SIGNING_TIMESTAMP_URL-}" "$msi"
fi

mkdir -p "$(dirname "$out")"
mv "$msi" "$out"
echo "build-msi: $out"
