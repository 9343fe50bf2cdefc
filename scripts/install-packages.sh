#!/usr/bin/env bash
# Installs the Debian packages a job needs (as root): what is missing of
# the named groups, with one apt-get update.
#
#   scripts/install-packages.sh demo    # build the Linux program, run the demo
#   scripts/install-packages.sh test    # everything the test command runs
set -euo pipefail

# Building the Linux program (scdoc: its manual page; libxcb1-dev and
# libwayland-dev, with wayland-scanner: the clipboard it serves itself)
# and its packages with CPack (dpkg-dev: the .deb's Depends, from
# dpkg-shlibdeps; strip-nondeterminism: the archives' owners, modes and
# dates).
build=(cmake ninja-build g++ pkg-config libglib2.0-dev libsmbclient-dev scdoc libxcb1-dev libwayland-dev
       dpkg-dev strip-nondeterminism)
# The demo's services: a Samba share, a GVfs session, an X clipboard.
services=(dbus libglib2.0-bin gvfs gvfs-backends gvfs-fuse fuse3 samba smbclient
          xvfb xclip iproute2 procps util-linux passwd)
# The tests' unreachable servers: packet filter rules in the services'
# network namespace.
# The tests beyond those: hyperfine and jq (the bench scripts' own test),
# GoogleTest, the fuzzers' clang, the format and tidy checks, libfuse3 (the
# GVfs tests' own FUSE server where the view should be), the other
# clipboard helpers and a Wayland compositor, the Windows build and Wine,
# making and checking the packages (wixl and msitools: the MSI;
# osslsigncode: signing them, openssl: the certificate the test signs
# with).
tests=(hyperfine jq nftables clang libclang-rt-14-dev clang-format clang-tidy libgtest-dev libfuse3-dev xsel wl-clipboard sway
       gnome-keyring libsecret-tools
       g++-mingw-w64-x86-64-posix wine64
       lintian man-db mandoc bsdextrautils unzip wixl msitools osslsigncode openssl)
# Benchmarks, run by hand.
bench=(libbenchmark-dev hyperfine jq rclone time strace psmisc)

packages=()
for group in "${@:-test}"; do
  case $group in
    demo) packages+=("${build[@]}" "${services[@]}") ;;
    test) packages+=("${build[@]}" "${services[@]}" "${tests[@]}") ;;
    bench) packages+=("${build[@]}" "${services[@]}" "${bench[@]}") ;;
    *) echo "install-packages: unknown group '$group' (demo, test, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# A freshly booted machine may be running its automatic updates: wait for
# their apt or dpkg lock, a few minutes at most, instead of failing at once.
lock_wait=${CONDIVO_APT_LOCK_WAIT:-300}
apt() {
  local log start=$SECONDS code
  log=$(mktemp)
  while :; do
    code=0
    apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2> >(tee "$log" >&2) || code=$?
    wait  # for tee
    if ((code == 0)) || ! grep -qE 'Could not get lock|Unable to (acquire|lock)|is another process using it' "$log" ||
       ((SECONDS - start >= lock_wait)); then
      rm -f "$log"
      return $code
    fi
    echo "install-packages: apt is busy (another apt or dpkg holds its lock); waiting" >&2
    sleep 5
  done
}

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt update
  apt install -y "${missing[@]}"
fi
