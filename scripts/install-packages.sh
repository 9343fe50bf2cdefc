#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (as root).
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev libbenchmark-dev
  # clipboard tests
  xvfb xclip xsel wl-clipboard
  # connections: GVfs session and a Samba server on loopback
  dbus libglib2.0-dev libglib2.0-bin gvfs gvfs-backends gvfs-fuse fuse3
  samba smbclient libsmbclient-dev iproute2 procps util-linux passwd
  # Windows build and its tests under Wine
  g++-mingw-w64-x86-64-posix wine64
  # benchmark
  hyperfine
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
fi
