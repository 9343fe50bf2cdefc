#!/usr/bin/env bash
# Measures the package figures the README gives for the .deb: on a fresh
# Debian 12 root (debootstrap bookworm: required and important packages
# only), how many packages each install command adds, what `apt remove`
# and `autoremove` leave, which commands the minimal install lacks, and
# the package's Depends. Run by hand, as root (it downloads a few hundred
# packages from Debian's mirrors; about half an hour on a loaded machine):
#
#   scripts/measure-package-figures.sh [condivo.deb]
#
# Without an argument it makes build/demo/condivo_1.0_amd64.deb with CPack
# (the preset demo: the linux build without the tests). Everything it
# makes lives in one folder of its own under /tmp (CONDIVO_FIGURES_KEEP=1
# keeps it); the figures go to standard output, the logs into that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
((EUID == 0)) || { echo "measure-package-figures: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "measure-package-figures: apt-get install debootstrap" >&2; exit 2; }

work=$(mktemp -d /tmp/condivo-package-figures.XXXXXX)
bootstrap=""
cleanup() {
  if [[ -n $bootstrap ]] && kill "$bootstrap" 2>/dev/null; then wait "$bootstrap" 2>/dev/null || true; fi
  # Ours and any debootstrap left: the deepest first.
  awk -v w="$work/" 'index($2, w) == 1 {print $2}' /proc/mounts | sort -r | while read -r m; do umount -l "$m"; done
  if [[ ${CONDIVO_FIGURES_KEEP:-0} == 1 ]]; then echo "kept $work" >&2; else rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT

# Installed packages of a root, one name a line, sorted.
installed() { chroot "$1" dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" {print $2}' | sort; }
count() { installed "$1" | wc -l; }

# A copy of the fresh root in $dir, with the downloaded packages shared
# between copies, no service started by a package's scripts, and the .deb
# inside.
fresh() {
  dir=$work/$1
  cp -a "$work/base" "$dir"
  mount --bind "$work/archives" "$dir/var/cache/apt/archives"
  mount -t proc proc "$dir/proc"
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
  cp "$deb" "$dir/tmp/condivo.deb"
}
in_root() {
  local dir=$1
  shift
  chroot "$dir" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" >>"$work/apt.log" 2>&1
}

# The fresh root downloads while the package is made.
debootstrap bookworm "$work/base" >"$work/debootstrap.log" 2>&1 &
bootstrap=$!
deb=${1:-}
if [[ -z $deb ]]; then
  (cd "$root" && cmake --preset demo >/dev/null && cmake --build --preset demo --target all >/dev/null &&
    cd build/demo && cpack -G DEB >/dev/null)
  deb=$root/build/demo/condivo_1.0_amd64.deb
fi
deb=$(realpath "$deb")
[[ -f $deb ]] || { echo "measure-package-figures: no package $deb" >&2; exit 2; }
echo "measuring on $(date -u +%Y-%m-%d), $(debootstrap --version), package $(basename "$deb")" >&2
status=0
wait "$bootstrap" || status=$?
bootstrap=""
((status == 0)) || { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
mkdir -p "$work/archives/partial"
chroot "$work/base" apt-get update >>"$work/apt.log" 2>&1
installed "$work/base" >"$work/base.list"
base=$(wc -l <"$work/base.list")
# The packages a root has beyond the fresh one: how many, and which.
added() { comm -13 "$work/base.list" <(installed "$1") | wc -l; }
left() {
  local names
  names=$(comm -13 "$work/base.list" <(installed "$1"))
  (($(wc -w <<<"$names") <= 20)) && echo $names || echo "more than 20"
}

# With recommends, as `apt install ./condivo_1.0_amd64.deb` does.
fresh full
in_root "$dir" apt-get install -y /tmp/condivo.deb
with_recommends=$(added "$dir")
in_root "$dir" apt-get purge -y --autoremove condivo
after_full_purge=$(added "$dir")
fresh full-purge-all
in_root "$dir" apt-get install -y /tmp/condivo.deb
in_root "$dir" apt-get purge -y --autoremove condivo gvfs-backends gvfs-fuse wl-clipboard
after_full_purge_all=$(added "$dir")
left_full=$(left "$dir")

# The README's minimal install: no recommends, GVfs's two backends named.
minimal=(apt-get install -y --no-install-recommends /tmp/condivo.deb gvfs-backends gvfs-fuse)
fresh minimal
in_root "$dir" "${minimal[@]}"
minimal_added=$(added "$dir")
missing=()
for tool in gio smbclient; do chroot "$dir" sh -c "command -v $tool" >/dev/null || missing+=("$tool"); done
in_root "$dir" apt-get purge -y --autoremove condivo gvfs-backends gvfs-fuse
after_purge_all=$(added "$dir")
left_minimal=$(left "$dir")

fresh minimal-remove
in_root "$dir" "${minimal[@]}"
in_root "$dir" apt-get remove -y condivo
after_remove=$(added "$dir")
in_root "$dir" apt-get autoremove -y
after_autoremove=$(added "$dir")

# Condivo alone.
fresh alone
in_root "$dir" apt-get install -y --no-install-recommends /tmp/condivo.deb
alone_added=$(added "$dir")

# What the troubleshooting commands add to the minimal install.
fresh tools
in_root "$dir" "${minimal[@]}"
before=$(count "$dir")
in_root "$dir" apt-get install -y --no-install-recommends libglib2.0-bin
gio_added=$(($(count "$dir") - before))
before=$(count "$dir")
in_root "$dir" apt-get install -y --no-install-recommends smbclient
smbclient_added=$(($(count "$dir") - before))

cat <<EOF
date: $(date -u +%Y-%m-%d)
fresh root (debootstrap bookworm): $base packages
Depends: $(dpkg-deb -f "$deb" Depends)
Recommends: $(dpkg-deb -f "$deb" Recommends)
apt install ./condivo.deb: $with_recommends packages added
  then apt purge --autoremove condivo: $after_full_purge of them stay
  instead apt purge --autoremove condivo gvfs-backends gvfs-fuse wl-clipboard: $after_full_purge_all stay ${left_full:+($left_full)}
apt install --no-install-recommends ./condivo.deb gvfs-backends gvfs-fuse: $minimal_added packages added
  commands it lacks: ${missing[*]:-none}
  then apt remove condivo: $after_remove stay; then apt autoremove: $after_autoremove stay
  instead apt purge --autoremove condivo gvfs-backends gvfs-fuse: $after_purge_all stay ${left_minimal:+($left_minimal)}
apt install --no-install-recommends ./condivo.deb: $alone_added packages added
on the minimal install, apt install --no-install-recommends libglib2.0-bin (gio): $gio_added added
  then smbclient: $smbclient_added added
EOF
