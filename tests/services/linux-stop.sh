#!/usr/bin/env bash
# Stops what linux-start.sh started in the given folder and removes it:
# the bus and every process under it (gvfsd, gvfsd-fuse, backends), the FUSE
# mount, smbd and its children, the Unix accounts made for the test, and the
# network namespace.
set -uo pipefail
R=${1:?usage: linux-stop.sh FOLDER}
[[ -d $R ]] || exit 0
R=$(cd "$R" && pwd)
log() { echo "linux-stop: $*" >&2; }

descendants() {  # pid: its children, grandchildren..., leaves first
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}
alive() { kill -0 "$1" 2>/dev/null && [[ $(ps -o stat= -p "$1" 2>/dev/null) != Z* ]]; }
stopped=" "  # every pid stop_tree ended: ours, even while it is still exiting
all_gone() {  # pids...
  local p
  for p; do alive "$p" && return 1; done
  return 0
}
stop_tree() {  # pid: ends it and everything under it, by pid
  local pid=$1 pids
  alive "$pid" || return 0
  pids=$(descendants "$pid"; echo "$pid")
  stopped+="$(echo $pids) "
  kill -TERM $pids 2>/dev/null
  for ((i = 0; i < 100; i++)); do
    all_gone $pids && return 0
    sleep 0.02
  done
  kill -KILL $pids 2>/dev/null
  for ((i = 0; i < 50; i++)); do
    all_gone $pids && return 0
    sleep 0.02
  done
}
# An smbd that is not one this script ended: another run's test server.
other_smbd() {
  local pid
  for pid in $(pgrep -x smbd); do
    [[ $stopped == *" $pid "* ]] && continue
    alive "$pid" && return 0
  done
  return 1
}

# gvfsd is activated by the bus but may have been reparented: find it by
# the bus's own record of its connection before the bus goes.
if [[ -s $R/dbus/address ]]; then
  gvfsd_pid=$(DBUS_SESSION_BUS_ADDRESS=$(cat "$R/dbus/address") timeout 2 gdbus call --session \
    --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID org.gtk.vfs.Daemon 2>/dev/null |
    tr -dc '0-9 ' | awk '{print $NF}')
  [[ -n ${gvfsd_pid:-} ]] && stop_tree "$gvfsd_pid"
fi
[[ -s $R/dbus/pid ]] && stop_tree "$(cat "$R/dbus/pid")"

# By the mount table, not mountpoint(1): a FUSE view whose gvfsd-fuse was
# killed answers "not connected" and would not count as mounted.
mounted() { grep -qF " $1 " /proc/mounts; }
if mounted "$R/xdg/gvfs"; then
  fusermount3 -u "$R/xdg/gvfs" 2>/dev/null || fusermount3 -uz "$R/xdg/gvfs" 2>/dev/null || umount -l "$R/xdg/gvfs"
fi

# carol's session, when a test left one behind: its FUSE view.
if mounted "$R/carol/xdg/gvfs"; then
  fusermount3 -u "$R/carol/xdg/gvfs" 2>/dev/null || umount -l "$R/carol/xdg/gvfs"
fi

if [[ -s $R/samba/pid/smbd.pid ]]; then
  stop_tree "$(cat "$R/samba/pid/smbd.pid")"
fi
# samba-dcerpcd runs beside smbd, not under it: find it, and its workers,
# by the configuration file that only this run uses.
# One grep over every command line (each argument a line of its own): a
# process per entry took most of a minute on a loaded machine.
for cmdline in $(grep -lzF -- "--configfile=$R/samba/smb.conf" /proc/[0-9]*/cmdline 2>/dev/null); do
  pid=${cmdline#/proc/}; pid=${pid%/cmdline}
  stop_tree "$pid"
done

# The second server address, if linux-start.sh added it to the machine's
# loopback (in a namespace of its own it goes with the namespace).
if [[ -e $R/added-address && ! -e $R/netns ]]; then
  ip addr del 127.0.0.2/8 dev lo 2>/dev/null || log "could not remove 127.0.0.2 from lo"
fi

# The accounts are the machine's: while another test server runs (another
# session's, in its own namespace) it may need them, so they stay; the last
# server to stop removes every one a start made (its folder's record and
# the machine's), under the lock a start holds until its smbd runs (shared
# among starts, whole for a stop).
accounts=/run/condivo-test-accounts
if exec 9</run && flock -w 120 9; then
  if other_smbd; then
    [[ -s $R/created-users || -s $accounts ]] && log "another smbd runs: the test accounts stay"
  else
    sort -u "$R/created-users" "$accounts" 2>/dev/null | while read -r user; do
      ! getent passwd "$user" >/dev/null || userdel "$user" 2>/dev/null || log "could not remove user $user"
    done
    rm -f "$accounts"
  fi
  exec 9>&-
else
  log "the lock on /run was not given within 120 s: the test accounts stay"
fi

# The namespace ends once nothing runs in it and nothing holds it open.
if [[ -e $R/netns ]] && grep -qF " $R/netns " /proc/mounts; then
  umount "$R/netns" || umount -l "$R/netns"
fi

if grep -qF "$R" /proc/mounts; then
  log "still mounted under $R; left in place"
  exit 1
fi
rm -rf "$R"
