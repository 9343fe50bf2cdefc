#!/usr/bin/perl
# Checks an MSI's tables against Windows Installer's documented rules, as
# far as msitools can read them (it has no validation of its own).
#
#   check-msi-tables.pl PACKAGE.msi
#
# Every table that has rows must be one this file has rules for. Each rule
# names its source, a page of Windows Installer's documentation under
# https://learn.microsoft.com/windows/win32/msi/. Prints each broken rule
# and exits 1 when there is one.
use strict;
use warnings;

my $msi = shift or die "usage: check-msi-tables.pl PACKAGE.msi\n";
my @broken;
sub broken { push @broken, "$_[0] (source: $_[1])" }

sub export_table {
  my ($table) = @_;
  open(my $in, '-|', 'msiinfo', 'export', $msi, $table) or die "msiinfo: $!\n";
  binmode $in;
  my @lines = map { s/\r?\n\z//r } <$in>;
  close $in or die "msiinfo export $table failed\n";
  return @lines;
}

# The column types of each table the package has rows in, as the table's
# page lists them (type, nullable), written as an archive file's types:
# s/S a string (l/L localizable), i2/I2 a short and i4/I4 a long integer,
# the upper case nullable, the number the column's width. File.Sequence and
# Media.LastSequence are long integers since Windows Installer 2.0.
my %columns = (
  Property => ['property-table', [Property => 's72', Value => 'l0']],
  Component => ['component-table', [Component => 's72', ComponentId => 'S38', Directory_ => 's72', Attributes => 'i2',
                                    Condition => 'S255', KeyPath => 'S72']],
  Directory => ['directory-table', [Directory => 's72', Directory_Parent => 'S72', DefaultDir => 'l255']],
  Feature => ['feature-table', [Feature => 's38', Feature_Parent => 'S38', Title => 'L64', Description => 'L255',
                                Display => 'I2', Level => 'i2', Directory_ => 'S72', Attributes => 'i2']],
  FeatureComponents => ['featurecomponents-table', [Feature_ => 's38', Component_ => 's72']],
  File => ['file-table', [File => 's72', Component_ => 's72', FileName => 'l255', FileSize => 'i4', Version => 'S72',
                          Language => 'S20', Attributes => 'I2', Sequence => 'i4']],
  Media => ['media-table', [DiskId => 'i2', LastSequence => 'i4', DiskPrompt => 'L64', Cabinet => 'S255',
                            VolumeLabel => 'S32', Source => 'S72']],
  MsiFileHash => ['msifilehash-table', [File_ => 's72', Options => 'i2', HashPart1 => 'i4', HashPart2 => 'i4',
                                        HashPart3 => 'i4', HashPart4 => 'i4']],
  Upgrade => ['upgrade-table', [UpgradeCode => 's38', VersionMin => 'S20', VersionMax => 'S20', Language => 'S255',
                                Attributes => 'i4', Remove => 'S255', ActionProperty => 's72']],
  LaunchCondition => ['launchcondition-table', [Condition => 's255', Description => 'l255']],
  CustomAction => ['customaction-table', [Action => 's72', Type => 'i2', Source => 'S72', Target => 'S255',
                                          ExtendedType => 'I4']],
  Environment => ['environment-table', [Environment => 's72', Name => 'l255', Value => 'L255', Component_ => 's72']],
  Registry => ['registry-table', [Registry => 's72', Root => 'i2', Key => 'l255', Name => 'L255', Value => 'L0',
                                  Component_ => 's72']],
  AppSearch => ['appsearch-table', [Property => 's72', Signature_ => 's72']],
  RegLocator => ['reglocator-table', [Signature_ => 's72', Root => 'i2', Key => 's255', Name => 'S255', Type => 'I2']],
  map { $_ => ['installexecutesequence-table', [Action => 's72', Condition => 'S255', Sequence => 'I2']] }
    qw(InstallExecuteSequence InstallUISequence AdminExecuteSequence AdminUISequence AdvtExecuteSequence),
);

# Read every table with rows: %rows{table} = [ {column => value}, ... ].
my %rows;
open(my $list, '-|', 'msiinfo', 'tables', $msi) or die "msiinfo: $!\n";
my @tables = map { s/\r?\n\z//r } <$list>;
close $list or die "msiinfo tables failed\n";
for my $table (grep { !/^_/ } @tables) {
  my ($names, $types, $keys, @data) = export_table($table);
  next unless @data;
  my @names = split /\t/, $names;
  my @types = split /\t/, $types;
  if (!$columns{$table}) {
    broken("$table has rows, and no rules here", 'database-tables');
    next;
  }
  my ($page, $expected) = @{$columns{$table}};
  my @expected = @$expected;
  my @want = map { "$expected[2 * $_] $expected[2 * $_ + 1]" } 0 .. $#expected / 2;
  my @have = map { "$names[$_] $types[$_]" } 0 .. $#names;
  broken("$table columns are (@have), not (@want)", $page) if "@have" ne "@want";
  for my $line (@data) {
    my @values = split /\t/, $line, -1;
    push @{$rows{$table}}, {map { $names[$_] => $values[$_] // '' } 0 .. $#names};
  }
}
sub rows { @{$rows{$_[0]} // []} }
sub keyed { my ($table, $column) = @_; return map { $_->{$column} => $_ } rows($table) }

my $identifier = qr/^[A-Za-z_][A-Za-z0-9_.]*$/;
my $guid = qr/^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$/;
my $public = qr/^[A-Z0-9_.]+$/;

# Keys that are identifiers.
for ([Property => 'Property'], [Component => 'Component'], [Directory => 'Directory'], [File => 'File'],
     [Feature => 'Feature'], [CustomAction => 'Action'], [Registry => 'Registry'], [Environment => 'Environment'],
     [RegLocator => 'Signature_']) {
  my ($table, $column) = @$_;
  for my $row (rows($table)) {
    broken("$table.$column '$row->{$column}' is not an Identifier", 'identifier') if $row->{$column} !~ $identifier;
  }
}

# GUIDs: braces, upper-case letters.
my %property = map { $_->{Property} => $_->{Value} } rows('Property');
for my $row (rows('Component')) {
  broken("Component $row->{Component}: ComponentId '$row->{ComponentId}' is not a GUID in upper case", 'guid')
    if $row->{ComponentId} !~ $guid;
}
for my $name (qw(ProductCode UpgradeCode)) {
  broken("property $name '" . ($property{$name} // '') . "' is not a GUID in upper case", lc($name) . ' / guid')
    if ($property{$name} // '') !~ $guid;
}
for my $row (rows('Upgrade')) {
  broken("Upgrade.UpgradeCode '$row->{UpgradeCode}' is not the package's UpgradeCode", 'upgrade-table')
    if $row->{UpgradeCode} ne ($property{UpgradeCode} // '');
}

# The properties every package has, and the product version's form.
for my $name (qw(ProductCode ProductLanguage Manufacturer ProductVersion ProductName)) {
  broken("no $name property", 'required-properties') if !defined $property{$name} || $property{$name} eq '';
}
if (($property{ProductVersion} // '') =~ /^(\d+)\.(\d+)(?:\.(\d+))?(?:\.(\d+))?$/) {
  broken("ProductVersion $property{ProductVersion}: major and minor at most 255, build at most 65535", 'productversion')
    if $1 > 255 || $2 > 255 || ($3 // 0) > 65535;
} else {
  broken("ProductVersion '" . ($property{ProductVersion} // '') . "' is not major.minor.build", 'productversion');
}
# A per-machine package: ALLUSERS 1.
broken("ALLUSERS is not 1 in a per-machine package", 'allusers') if ($property{ALLUSERS} // '') ne '1';

# Foreign keys.
my %component = keyed('Component', 'Component');
my %directory = keyed('Directory', 'Directory');
my %file = keyed('File', 'File');
my %feature = keyed('Feature', 'Feature');
for my $row (rows('Component')) {
  broken("Component $row->{Component}: Directory_ '$row->{Directory_}' is no directory", 'component-table')
    if !$directory{$row->{Directory_}};
  # The key path: a file of this component, unless the registry-key-path bit (4) says a Registry row.
  if ($row->{Attributes} & 4) {
    broken("Component $row->{Component}: registry key path '$row->{KeyPath}' is no Registry row", 'component-table')
      if !grep { $_->{Registry} eq $row->{KeyPath} && $_->{Component_} eq $row->{Component} } rows('Registry');
  } elsif ($row->{KeyPath} ne '') {
    broken("Component $row->{Component}: KeyPath '$row->{KeyPath}' is not one of its files", 'component-table')
      if !$file{$row->{KeyPath}} || $file{$row->{KeyPath}}{Component_} ne $row->{Component};
  }
}
for my $row (rows('Directory')) {
  next if $row->{Directory_Parent} eq '' || $row->{Directory_Parent} eq $row->{Directory};
  broken("Directory $row->{Directory}: parent '$row->{Directory_Parent}' is no directory", 'directory-table')
    if !$directory{$row->{Directory_Parent}};
}
for my $table (qw(File Registry Environment)) {
  for my $row (rows($table)) {
    broken("$table row of component '$row->{Component_}', which is none", "\L$table\E-table")
      if !$component{$row->{Component_}};
  }
}
for my $row (rows('FeatureComponents')) {
  broken("FeatureComponents: '$row->{Feature_}' is no feature", 'featurecomponents-table') if !$feature{$row->{Feature_}};
  broken("FeatureComponents: '$row->{Component_}' is no component", 'featurecomponents-table')
    if !$component{$row->{Component_}};
}
for my $name (keys %component) {
  broken("component $name is in no feature", 'featurecomponents-table')
    if !grep { $_->{Component_} eq $name } rows('FeatureComponents');
}

# A 64-bit package (Template x64): every component, and each registry
# search, in the 64-bit view.
open(my $summary_in, '-|', 'msiinfo', 'suminfo', $msi) or die "msiinfo: $!\n";
binmode $summary_in;
my %summary = map { /^([^:]+): (.*)$/ ? ($1 => $2) : () } map { s/\r?\n\z//r } <$summary_in>;
close $summary_in or die "msiinfo suminfo failed\n";
if (($summary{Template} // '') =~ /^x64;/) {
  for my $row (rows('Component')) {
    broken("Component $row->{Component} lacks msidbComponentAttributes64bit (256) in an x64 package",
           '64-bit-windows-installer-packages') if !($row->{Attributes} & 256);
  }
  for my $row (rows('RegLocator')) {
    broken("RegLocator $row->{Signature_} lacks msidbLocatorType64bit (16) in an x64 package", 'reglocator-table')
      if !($row->{Type} & 16);
  }
} else {
  broken("the summary's Template is '" . ($summary{Template} // '') . "', not x64;...", 'template-summary');
}
broken("the package code '" . ($summary{'Revision number (UUID)'} // '') . "' is not a GUID in upper case",
       'revision-number-summary') if ($summary{'Revision number (UUID)'} // '') !~ $guid;

# One code page for the database and its summary; the publisher (the
# summary's author, the Manufacturer property) written in it.
my ($codepage) = grep { /\t_ForceCodepage$/ } export_table('_ForceCodepage');
$codepage = ($codepage // '') =~ /^(\d+)\t/ ? $1 : '';
broken("the database's code page is '$codepage', not 1252: its strings would be read in each machine's own",
       'code-page-handling-windows-installer-') if $codepage ne '1252';
my ($summary_codepage) = map { /^1\t(\d+)$/ ? $1 : () } export_table('_SummaryInformation');
broken("the summary's code page is '" . ($summary_codepage // '') . "', not the database's $codepage",
       'summary-information-stream-property-set') if ($summary_codepage // '') ne $codepage;
{
  # msiinfo prints the database's strings in UTF-8 and the summary's as stored.
  require Encode;
  my $manufacturer = Encode::decode('UTF-8', $property{Manufacturer} // '');
  my $author = Encode::decode('cp1252', $summary{Author} // '');
  broken("the summary's author is not the Manufacturer in code page 1252", 'author-summary')
    if $author ne $manufacturer;
}

# Files: the hash is for unversioned files; a versioned file has its
# language; every file's sequence within the one medium.
for my $row (rows('MsiFileHash')) {
  my $of = $file{$row->{File_}};
  if (!$of) {
    broken("MsiFileHash row of '$row->{File_}', which is no file", 'msifilehash-table');
  } elsif ($of->{Version} ne '') {
    broken("MsiFileHash row of '$row->{File_}', which has version $of->{Version}: hashes are for unversioned files",
           'msifilehash-table');
  }
}
my ($medium) = rows('Media');
my %sequence;
for my $row (rows('File')) {
  broken("File $row->{File}: FileName '$row->{FileName}' has a character no file name may have", 'filename')
    if $row->{FileName} =~ m{[\\?|><:/*"]};
  if ($row->{Version} ne '') {
    broken("File $row->{File}: Version '$row->{Version}' is not four numbers", 'version')
      if $row->{Version} !~ /^\d+(\.\d+){0,3}$/;
    broken("File $row->{File}: a versioned file without its Language", 'file-table') if $row->{Language} eq '';
  }
  broken("File $row->{File}: Sequence $row->{Sequence} is used twice", 'file-table') if $sequence{$row->{Sequence}}++;
  broken("File $row->{File}: Sequence $row->{Sequence} is beyond the medium's LastSequence", 'media-table')
    if !$medium || $row->{Sequence} < 1 || $row->{Sequence} > $medium->{LastSequence};
}

# Registry values and searches: roots 0-3 (-1 for HKMU only in Registry).
for my $row (rows('Registry')) {
  broken("Registry $row->{Registry}: Root $row->{Root}", 'registry-table') if $row->{Root} < -1 || $row->{Root} > 3;
}
my %reglocator = keyed('RegLocator', 'Signature_');
for my $row (rows('RegLocator')) {
  broken("RegLocator $row->{Signature_}: Root $row->{Root}", 'reglocator-table') if $row->{Root} < 0 || $row->{Root} > 3;
  broken("RegLocator $row->{Signature_}: Type $row->{Type} is not directory, file or raw (0-2)", 'reglocator-table')
    if ($row->{Type} & 15) > 2;
}
for my $row (rows('AppSearch')) {
  broken("AppSearch sets '$row->{Property}', which is not a public property (upper case)", 'appsearch-table')
    if $row->{Property} !~ $public;
  broken("AppSearch: signature '$row->{Signature_}' has no locator", 'appsearch-table')
    if !$reglocator{$row->{Signature_}};
}

# Upgrades: the property each row sets is public and secure.
my %secure = map { $_ => 1 } split /;/, $property{SecureCustomProperties} // '';
for my $row (rows('Upgrade')) {
  broken("Upgrade row sets '$row->{ActionProperty}', which is not public", 'upgrade-table')
    if $row->{ActionProperty} !~ $public;
  broken("Upgrade row sets '$row->{ActionProperty}', which SecureCustomProperties lacks", 'upgrade-table')
    if !$secure{$row->{ActionProperty}};
}

# The environment: the name's prefix, one value, [~] at one end.
for my $row (rows('Environment')) {
  my ($prefix, $name) = $row->{Name} =~ /^([=+\-!*]*)(.*)$/;
  broken("Environment $row->{Environment}: prefix '$prefix' combines + with = or !", 'environment-table')
    if $prefix =~ /\+/ && $prefix =~ /[=!]/;
  broken("Environment $row->{Environment}: no variable name", 'environment-table') if $name eq '';
  my $value = $row->{Value};
  if ($value =~ /\[~\]/) {
    broken("Environment $row->{Environment}: '$value' is not [~] and one value with one separator",
           'environment-table') if $value !~ /^\[~\];[^;]+$/ && $value !~ /^[^;]+;\[~\]$/;
    broken("Environment $row->{Environment}: [~] with the + prefix", 'environment-table') if $prefix =~ /\+/;
  }
  # This package's PATH part goes first, as build-msi.sh writes it: Wine
  # takes an appended part out but leaves its ";" behind.
  broken("Environment $row->{Environment}: PATH's value '$value' is not the folder before what is there (...;[~])",
         'environment-table') if uc($name) eq 'PATH' && $value !~ /^[^;]+;\[~\]$/;
}

# Custom actions: a property set from a formatted text (type 51, with
# flags above 63) has an identifier for a source.
for my $row (rows('CustomAction')) {
  next if ($row->{Type} & 63) != 51;
  broken("CustomAction $row->{Action}: type 51 sets '$row->{Source}', not a property name", 'custom-action-type-51')
    if $row->{Source} !~ $identifier;
}

# The order of the actions: what each action's page says it comes before
# or after (standard-actions-reference and each action's page).
my %execute = map { $_->{Action} => $_->{Sequence} } rows('InstallExecuteSequence');
sub before {
  my ($first, $second, $page) = @_;
  return if !defined $execute{$first} || !defined $execute{$second};
  broken("InstallExecuteSequence: $first ($execute{$first}) is not before $second ($execute{$second})", $page)
    if $execute{$first} >= $execute{$second};
}
before('CostInitialize', 'FileCost', 'filecost-action');
before('FileCost', 'CostFinalize', 'filecost-action');
before('FindRelatedProducts', 'MigrateFeatureStates', 'findrelatedproducts-action');
before('AppSearch', 'CostFinalize', 'appsearch-action');  # directory properties are fixed by CostFinalize
before('CostFinalize', 'InstallValidate', 'installvalidate-action');
before('InstallValidate', 'InstallInitialize', 'installinitialize-action');
for my $action (qw(ProcessComponents RemoveFiles InstallFiles RemoveRegistryValues WriteRegistryValues
                   RemoveEnvironmentStrings WriteEnvironmentStrings RegisterProduct PublishProduct)) {
  before('InstallInitialize', $action, 'installinitialize-action');
  before($action, 'InstallFinalize', 'installfinalize-action');
}
before('RemoveFiles', 'InstallFiles', 'removefiles-action');
before('RemoveRegistryValues', 'WriteRegistryValues', 'removeregistryvalues-action');
before('RemoveEnvironmentStrings', 'WriteEnvironmentStrings', 'removeenvironmentstrings-action');
for my $row (grep { $_->{Source} eq 'ARPINSTALLLOCATION' } rows('CustomAction')) {
  before('CostFinalize', $row->{Action}, 'arpinstalllocation');
}
# A directory's property set from text takes effect only before CostFinalize
# resolves the directories (after it, a type 35 action is the way).
for my $row (grep { ($_->{Type} & 63) == 51 && $directory{$_->{Source}} } rows('CustomAction')) {
  before($row->{Action}, 'CostFinalize', 'custom-action-type-35');
}
if (defined $execute{RemoveExistingProducts}) {
  my $at = $execute{RemoveExistingProducts};
  my $allowed = ($at > $execute{InstallValidate} && $at < $execute{InstallInitialize}) ||
                ($at > $execute{InstallInitialize} && $at < ($execute{InstallFinalize} // 0)) ||
                $at > ($execute{InstallFinalize} // 0);
  broken("RemoveExistingProducts at $at: not after InstallValidate", 'removeexistingproducts-action') if !$allowed;
}

print "check-msi-tables: $_\n" for @broken;
if (@broken) {
  print "check-msi-tables: $msi breaks " . scalar(@broken) . " rule(s)\n";
  exit 1;
}
print "check-msi-tables: $msi keeps every rule (tables: " . join(' ', sort keys %rows) . ")\n";
