// A password the session's keyring holds for the user and server (as a
// file manager's "remember forever" saves it) does not log on in place of
// the one given: GVfs uses it without asking, so the given one is put to
// the server as well, and a wrong one is refused.
#include <filesystem>

#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

class GvfsSavedPassword : public GvfsSession {};

TEST_F(GvfsSavedPassword, TheGivenPasswordDecidesEvenWithOneSaved) {
  const std::string own = Services() + "/keyring-" + std::to_string(getpid());
  // A session of its own, with gnome-keyring-daemon on its bus holding
  // alice's password for the server under GVfs's own schema.
  const std::string script = R"script(
    own=$1 condivo=$2 wrong=$3 right=$4
    rm -rf "$own"; mkdir -p "$own/xdg" "$own/home/.smb" "$own/bus"; chmod 700 "$own/xdg"
    cp "$CONDIVO_SERVICES/home/.smb/smb.conf" "$own/home/.smb/"
    export XDG_RUNTIME_DIR=$own/xdg HOME=$own/home GVFS_DISABLE_FUSE=1
    { read -r address; read -r bus; } < <(dbus-daemon --config-file="$CONDIVO_SERVICES/dbus/services.conf" \
      --address="unix:dir=$own/bus" --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$address
    echo -n unlock | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    # The daemon may take its name on the bus after it has daemonized.
    for i in $(seq 500); do
      gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
      sleep 0.02
    done
    echo -n s3cret | secret-tool store --label="alice on 127.0.0.1" xdg:schema org.gnome.keyring.NetworkPassword \
      user alice server 127.0.0.1 protocol smb
    [ "$(secret-tool lookup user alice server 127.0.0.1 protocol smb)" = s3cret ] || echo "no keyring"
    "$condivo" -c '\\127.0.0.1\docs' alice "$wrong"
    gio mount -l | grep -c 'smb://alice@127.0.0.1/docs'
    "$condivo" -c '\\127.0.0.1\docs' alice "$right"
    gio mount -u smb://alice@127.0.0.1/docs
    for process in /proc/[0-9]*;
  do
      [ "$process" = /proc/$$ ] && continue
      grep -qz "^XDG_RUNTIME_DIR=$own/xdg\$" "$process/environ" 2>/dev/null && kill "${process#/proc/}" 2>/dev/null
    done
    kill "$bus"
  )script";
  Outcome run = Spawn({"/bin/bash", "-c", script, "bash", own, Program(), Encode("wrong"), alice});
  std::error_code error;
  std::filesystem::remove_all(own, error);
  std::cout << run.out;
  EXPECT_EQ(run.out, Line("ERROR_LOGON_FAILURE") + "0\n" + Line("Connesso a  \"" + Docs + "\"")) << run.err;
}

}  // namespace
