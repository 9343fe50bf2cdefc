#!/usr/bin/env bash
# Starts the private services the Linux connection tests and the demo use,
# everything under one folder: a Samba server on 127.0.0.1 (ports 445 and
# 4445) with users alice and bob, and a D-Bus session bus whose only service
# is gvfsd, which brings up gvfsd-fuse. Prints the folder; linux-stop.sh
# takes it back down. $folder/env.sh has the session's environment.
#
#   tests/services/linux-start.sh [--netns] [FOLDER]
#
# --netns: the services get a network namespace of their own, kept open by
# $folder/netns (nsenter --net=$folder/netns enters it), so that a second
# run on this machine cannot collide on 127.0.0.1:445; only the network is
# private, mounts and processes stay shared with the tests. In it, packet
# filter rules make loopback addresses of their own unreachable in the ways
# $folder/packet-filter lists. Where no namespace can be made (not root),
# the services share the machine's loopback and say so.
set -euo pipefail

netns=0
if [[ ${1:-} == --netns ]]; then netns=1; shift; fi
R=${1:-$(mktemp -d /tmp/condivo-services.XXXXXX)}
mkdir -p "$R"
R=$(cd "$R" && pwd)
chmod 755 "$R"  # the share folders are reached as alice and bob
log() { echo "linux-start: $*" >&2; }

# The namespace is made first, then this script runs again inside it:
# everything it starts is then in there.
if ((netns)) && [[ ! -e $R/netns ]]; then
  : >"$R/netns"
  if unshare --net="$R/netns" true 2>/dev/null && nsenter --net="$R/netns" ip link set lo up; then
    exec nsenter --net="$R/netns" "$0" "$R"
  fi
  umount "$R/netns" 2>/dev/null || true
  rm -f "$R/netns"
  log "no network namespace of its own here: the services use the machine's loopback"
fi
own_netns=0
if [[ -e $R/netns ]] && [[ $(stat -L -c %i /proc/self/ns/net) == $(stat -c %i "$R/netns") ]]; then
  own_netns=1
fi
# A start that fails half-way takes down what it had started.
trap 'status=$?; exec 8>&- 9>&-; ((status == 0)) || "$(dirname "$0")/linux-stop.sh" "$R"; exit $status' EXIT
fail() { log "$*"; exit 1; }

wait_for() {  # seconds, command...: tries every 20 ms until the bound
  local end=$((${EPOCHREALTIME/./} + $1 * 1000000)); shift
  until "$@" 2>/dev/null; do
    ((${EPOCHREALTIME/./} < end)) || return 1
    sleep 0.02
  done
}
listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

for tool in smbd smbpasswd /usr/libexec/samba/samba-dcerpcd smbclient dbus-daemon gdbus /usr/libexec/gvfsd /usr/libexec/gvfsd-smb /usr/libexec/gvfsd-fuse fusermount3; do
  command -v "$tool" >/dev/null || fail "missing $tool (scripts/install-packages.sh installs it)"
done
[[ -e /dev/fuse ]] || fail "missing /dev/fuse"
if listening 127.0.0.1 445; then fail "something already listens on 127.0.0.1:445"; fi

# A second server address, 127.0.0.2, for tests of one server while another
# stalls: smbd listens only on addresses an interface has. Removed by
# linux-stop.sh when it was added here.
if ! ip -4 addr show dev lo | grep -q 'inet 127\.0\.0\.2/'; then
  ip addr add 127.0.0.2/8 dev lo || fail "cannot add 127.0.0.2 to lo"
  touch "$R/added-address"
fi
if listening 127.0.0.2 445; then fail "something already listens on 127.0.0.2:445"; fi

mkdir -p "$R"/samba/{private,lock,state,cache,pid,ncalrpc,log} "$R"/share \
         "$R"/home/.smb "$R"/xdg "$R"/dbus/services "$R"/dbus/empty-services
chmod 700 "$R/xdg"

# Shares: docs for alice and bob; names with a blank and a non-ASCII letter
# that escaping must carry through; a guest share for anonymous connections;
# [stall], the docs folder again behind a server that can be made to stall.
mkdir -p "$R/share/docs/sub" "$R/share/my docs" "$R/share/caffè" "$R/share/public"
echo "hello" >"$R/share/docs/hello.txt"
echo "inner" >"$R/share/docs/sub/inner.txt"
echo "blank" >"$R/share/my docs/note.txt"
echo "menu" >"$R/share/caffè/menu.txt"
echo "open to all" >"$R/share/public/readme.txt"
# [dock]: a share whose name differs from docs only in its last letter,
# which a look-alike character of another script must not reach.
mkdir -p "$R/share/dock"
echo "dock" >"$R/share/dock/dock.txt"
chmod -R a+rwX "$R/share"

# Unix accounts must exist for Samba users; remember the ones made here,
# and in the machine's record of them, which the last server to stop takes
# down (linux-stop.sh). Several sessions start and stop side by side: a
# shared lock (on /run itself, so that no lock file is left) is held from
# here until this smbd runs, so that no stop between takes the accounts
# away from it; starts go on side by side, only the accounts are made one
# start at a time (a lock on /etc, where useradd writes).
accounts=/run/condivo-test-accounts
exec 9</run
flock -s -w 120 9 || fail "the lock on /run was not given within 120 s"
exec 8</etc
flock -w 120 8 || fail "the lock on /etc was not given within 120 s"
: >"$R/created-users"
# carol is a local user who is not root, with a GVfs session of her own
# (started by the tests that need one, from $R/carol/bus.conf).
for user in alice bob carol; do
  # Another session starting at the same time may make it first.
  if ! getent passwd "$user" >/dev/null; then
    if useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>"$R/useradd.log"; then
      echo "$user" >>"$R/created-users"
      echo "$user" >>"$accounts"
    elif ! getent passwd "$user" >/dev/null; then
      fail "cannot add the user $user: $(cat "$R/useradd.log")"
    fi
  fi
done
exec 8>&-

cat >"$R/samba/smb.conf" <<CONF
[global]
    server role = standalone server
    workgroup = WORKGROUP
    netbios name = TESTSERVER
    interfaces = 127.0.0.1 127.0.0.2
    bind interfaces only = yes
    smb ports = 445 4445
    disable netbios = yes
    private dir = $R/samba/private
    lock directory = $R/samba/lock
    state directory = $R/samba/state
    cache directory = $R/samba/cache
    pid directory = $R/samba/pid
    ncalrpc dir = $R/samba/ncalrpc
    log file = $R/samba/log/log.%m
    passdb backend = tdbsam:$R/samba/private/passdb.tdb
    map to guest = never
    guest account = nobody
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    # Started below and kept up; see there.
    rpc start on demand helpers = no
    rpcd_classic:idle_seconds = 86400
[docs]
    path = $R/share/docs
    read only = no
    valid users = alice bob
[my docs]
    path = $R/share/my docs
    read only = no
    valid users = alice
[caffè]
    path = $R/share/caffè
    read only = no
    valid users = alice
[public]
    path = $R/share/public
    read only = yes
    guest ok = yes
[dock]
    path = $R/share/dock
    read only = no
    valid users = alice bob
[stall]
    path = $R/share/docs
    valid users = alice
    root preexec = $R/samba/stall-once.sh $R
CONF
# A server that stalls in the middle of one mount: after $R/stall-once is
# made, the next connection to [stall] waits longer than any client does.
cat >"$R/samba/stall-once.sh" <<'SCRIPT'
#!/bin/sh
[ -e "$1/stall-once" ] || exit 0
rm -f "$1/stall-once"
exec sleep 120
SCRIPT
chmod 755 "$R/samba/stall-once.sh"
printf 's3cret\ns3cret\n' | smbpasswd -c "$R/samba/smb.conf" -a -s alice >/dev/null
printf 'b0bpass\nb0bpass\n' | smbpasswd -c "$R/samba/smb.conf" -a -s bob >/dev/null
# The share list and the other remote calls: smbd would start this on a
# client's first call and stop it when idle, and that start takes seconds
# on a loaded machine, past a client's time-out. It stays up from here.
/usr/libexec/samba/samba-dcerpcd -D --libexec-rpcds --configfile="$R/samba/smb.conf" 8>&- 9>&-
wait_for 60 test -S "$R/samba/ncalrpc/np/srvsvc" || fail "samba-dcerpcd did not start (see $R/samba/log)"
smbd -D -s "$R/samba/smb.conf" 8>&- 9>&-
wait_for 30 listening 127.0.0.1 445 || fail "smbd did not start (see $R/samba/log)"
wait_for 30 listening 127.0.0.1 4445 || fail "smbd does not listen on 4445"
wait_for 30 listening 127.0.0.2 445 || fail "smbd does not listen on 127.0.0.2:445"
wait_for 10 test -s "$R/samba/pid/smbd.pid" || fail "no smbd pid file"
# One share list now: the worker that answers it starts here, under this
# start's bound, not inside a test's probe, and stays up (idle_seconds).
USER=alice PASSWD=s3cret timeout 60 smbclient -L //127.0.0.1 -s "$R/samba/smb.conf" -g >"$R/share-list.log" 2>&1 ||
  fail "the server does not list its shares: $(tail -n 3 "$R/share-list.log")"
log "smbd on 127.0.0.1:445 and :4445, pid $(cat "$R/samba/pid/smbd.pid")"
exec 9>&-

# Servers that cannot be reached, each in one way, on loopback addresses of
# their own: only inside the namespace, never on a shared loopback. ICMP
# type 3 code 7 (host unknown) is what the kernel reports as "host down".
if ((own_netns)) && command -v nft >/dev/null; then
  cat >"$R/packet-filter" <<LIST
127.0.0.21 host-unreachable
127.0.0.22 net-unreachable
127.0.0.23 admin-prohibited
127.0.0.24 drop
127.0.0.25 host-unknown
LIST
  nft -f - <<RULES || fail "nft refused the packet filter rules"
table ip condivo_test {
  chain output {
    type filter hook output priority 0; policy accept;
    ip daddr 127.0.0.21 reject with icmp type host-unreachable
    ip daddr 127.0.0.22 reject with icmp type net-unreachable
    ip daddr 127.0.0.23 reject with icmp type admin-prohibited
    ip daddr 127.0.0.24 drop
    ip daddr 127.0.0.25 reject with icmp type 7
  }
}
RULES
  log "packet filter: $(tr '\n' ' ' <"$R/packet-filter")"
elif ((own_netns)); then
  log "no nft (scripts/install-packages.sh installs nftables): no unreachable servers"
fi

# The client side (gvfsd-smb and our probe read ~/.smb/smb.conf first):
# names resolve only as literal addresses, so a test with a made-up host
# name sends nothing past loopback, not even a DNS query.
cat >"$R/home/.smb/smb.conf" <<CONF
[global]
    workgroup = WORKGROUP
    name resolve order = lmhosts
    client use kerberos = off
CONF
cat >"$R/krb5.conf" <<CONF
[libdefaults]
    dns_lookup_kdc = false
    dns_lookup_realm = false
    dns_canonicalize_hostname = false
CONF

# The session's bus also has a socket file, $R/dbus/outside: the abstract
# socket exists only in the services' network namespace, the file in every
# one, for a test that runs the program from another namespace.
for dir in services empty-services; do
outside=""
[[ $dir == services ]] && outside="<listen>unix:path=$R/dbus/outside</listen>"
cat >"$R/dbus/$dir.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$R/dbus</listen>
  $outside
  <servicedir>$R/dbus/$dir</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
done
cp /usr/share/dbus-1/services/org.gtk.vfs.Daemon.service "$R/dbus/services/"

# carol's session: her own folders, and a bus configuration a test starts
# as her (runuser -u carol -- dbus-run-session --config-file=...).
mkdir -p "$R/carol/home/.smb" "$R/carol/xdg" "$R/carol/dbus"
cp "$R/home/.smb/smb.conf" "$R/carol/home/.smb/"
sed -e "s|<listen>.*</listen>|<listen>unix:dir=$R/carol/dbus</listen>|" "$R/dbus/services.conf" >"$R/carol/bus.conf"
chown -R carol: "$R/carol"
chmod 700 "$R/carol/xdg"

# The session's environment; the bus passes it on to gvfsd and its backends.
session_env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             HOME="$R/home" XDG_RUNTIME_DIR="$R/xdg" LANG=C.UTF-8
             GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1 KRB5_CONFIG="$R/krb5.conf")
{ read -r address; read -r bus_pid; } < <(env -i "${session_env[@]}" \
  dbus-daemon --config-file="$R/dbus/services.conf" --fork --print-address=1 --print-pid=1)
# The namespace's own socket for the session; the file is for the tests
# that leave the namespace. The bus prints its addresses in no set order.
IFS=';' read -ra addresses <<<"$address"
for entry in "${addresses[@]}"; do [[ $entry == *"$R/dbus/outside"* ]] || address=$entry; done
echo "$bus_pid" >"$R/dbus/pid"
echo "$address" >"$R/dbus/address"
log "session bus $address, pid $bus_pid"

{
  echo "# The private session: source this file."
  printf 'export %q\n' "${session_env[@]:1}" "DBUS_SESSION_BUS_ADDRESS=$address" "CONDIVO_SERVICES=$R"
  echo "unset DISPLAY WAYLAND_DISPLAY"
  if ((own_netns)); then echo "# The services' network: nsenter --net=$R/netns COMMAND"; fi
} >"$R/env.sh"

# Start gvfsd now (the first call activates it) and wait for its FUSE view.
env -i "${session_env[@]}" DBUS_SESSION_BUS_ADDRESS="$address" \
  gdbus call --session --dest org.gtk.vfs.Daemon --object-path /org/gtk/vfs/mounttracker \
  --method org.gtk.vfs.MountTracker.ListMounts2 false >/dev/null
wait_for 30 mountpoint -q "$R/xdg/gvfs" || fail "gvfsd-fuse did not come up at $R/xdg/gvfs"
log "gvfsd and gvfsd-fuse at $R/xdg/gvfs"
echo "$R"
