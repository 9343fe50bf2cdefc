// A password the session's keyring holds for the user and server (as a
// file manager's "remember forever" saves it) does not log on in place of
// the one given: GVfs uses it without asking, so the given one is put to
// the server as well, and only a share that opens with it is connected.
// A check that gets no answer, or is cut by a signal, leaves no mount.
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

// A session of its own, with gnome-keyring-daemon on its bus holding
// alice's password for the server under GVfs's own schema, and no FUSE
// view. Ended, with everything started in it, when it goes.
struct KeyringSession {
  std::string own = Services() + "/keyring-" + std::to_string(getpid());
  Environment changes;
  int busPid = -1;

  KeyringSession() {
    const std::string script = R"script(
      own=$1
      rm -rf "$own"; mkdir -p "$own/xdg" "$own/home/.smb" "$own/bus"; chmod 700 "$own/xdg"
      cp "$CONDIVO_SERVICES/home/.smb/smb.conf" "$own/home/.smb/"
      export XDG_RUNTIME_DIR=$own/xdg HOME=$own/home GVFS_DISABLE_FUSE=1
      { read -r address; read -r bus; } < <(dbus-daemon --config-file="$CONDIVO_SERVICES/dbus/services.conf" \
        --address="unix:dir=$own/bus" --fork --print-address=1 --print-pid=1)
      export DBUS_SESSION_BUS_ADDRESS=$address
      gnome-keyring-daemon --foreground --unlock --components=secrets < <(echo -n unlock) >/dev/null 2>&1 &
      # A loaded machine may take long to bring the keyring up: bounded by
      # time, not by a count of tries, and the store tried again until it
      # reads back.
      stored=0 start=$SECONDS
      while ((SECONDS - start < 60)); do
        if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
             --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true &&
           echo -n s3cret | secret-tool store --label="alice on 127.0.0.1" xdg:schema org.gnome.keyring.NetworkPassword \
             user alice server 127.0.0.1 protocol smb 2>/dev/null &&
           [ "$(secret-tool lookup user alice server 127.0.0.1 protocol smb 2>/dev/null)" = s3cret ]; then
          stored=1; break
        fi
        sleep 0.1
      done
      ((stored)) || { echo "no keyring after 60 s" >&2; exit 1; }
      echo "$address"; echo "$bus"
    )script";
    Outcome started = Spawn({"/bin/bash", "-c", script, "bash", own});
    std::istringstream lines(started.out);
    std::string address, bus;
    std::getline(lines, address);
    std::getline(lines, bus);
    EXPECT_EQ(started.status, 0) << started.err;
    if (started.status != 0 || address.empty() || bus.empty()) return;
    busPid = std::stoi(bus);
    changes = {{"DBUS_SESSION_BUS_ADDRESS", address},
               {"XDG_RUNTIME_DIR", own + "/xdg"},
               {"HOME", own + "/home"},
               {"GVFS_DISABLE_FUSE", "1"}};
  }

  ~KeyringSession() {
    if (!changes.empty()) Spawn({"/usr/bin/gio", "mount", "-f", "-s", "smb"}, changes);
    Spawn({"/bin/bash", "-c", R"(
      for process in /proc/[0-9]*; do
        [ "$process" = /proc/$$ ] && continue
        grep -qz "^XDG_RUNTIME_DIR=$1\$" "$process/environ" 2>/dev/null && kill -9 "${process#/proc/}" 2>/dev/null
      done
      [ "$2" -gt 0 ] && kill -9 "$2"
      exit 0)",
           "bash", own + "/xdg", std::to_string(busPid)});
    std::error_code error;
    std::filesystem::remove_all(own, error);
  }
};

class GvfsSavedPassword : public GvfsSession {};

TEST_F(GvfsSavedPassword, TheGivenPasswordDecidesEvenWithOneSaved) {
  KeyringSession keyring;
  ASSERT_FALSE(keyring.changes.empty());
  EXPECT_EQ(Condivo({"-c", Docs, "alice", Encode("wrong")}, keyring.changes).out, Line("ERROR_LOGON_FAILURE"));
  EXPECT_TRUE(NoShareMounted(keyring.changes)) << Mounts(keyring.changes);
  EXPECT_EQ(Condivo({"-c", Docs, "alice", alice}, keyring.changes).out, Line("Connesso a  \"" + Docs + "\""));
  EXPECT_FALSE(NoShareMounted(keyring.changes));
}

// Without libsmbclient the given password cannot be put to the server: a
// mount the keyring's password made is taken down, whatever was given.
// The library is hidden by a file of its name that is no library, first
// on the loader's path.
TEST_F(GvfsSavedPassword, WithoutTheProbeLibraryNoPasswordIsShownRight) {
  KeyringSession keyring;
  ASSERT_FALSE(keyring.changes.empty());
  const std::string hidden = keyring.own + "/no-smbclient";
  std::filesystem::create_directories(hidden);
  std::ofstream(hidden + "/libsmbclient.so.0") << "not a library\n";
  Environment changes = keyring.changes;
  changes["LD_LIBRARY_PATH"] = hidden;
  // Hidden indeed: a share the server lacks is told only by the library.
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\nosuch", "alice", alice}, changes).out,
            Line("Errore non specificato durante Condivo. (59)"));
  for (const std::string& password : {Encode("wrong"), alice}) {
    Outcome outcome = Condivo({"-c", Docs, "alice", password}, changes);
    std::cout << "no libsmbclient, " << (password == alice ? "right" : "wrong") << " password: " << outcome.out;
    EXPECT_EQ(outcome.out, Line("Errore non specificato durante Condivo. (59)"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(NoShareMounted(keyring.changes)) << Mounts(keyring.changes);
  }
  // With the library the right one connects: the keyring is there.
  EXPECT_EQ(Condivo({"-c", Docs, "alice", alice}, keyring.changes).out, Line("Connesso a  \"" + Docs + "\""));
}

// smbd's listener stopped once the mount's own connection is there: the
// mount completes from the keyring, and the check's new connection waits
// in the listener's backlog, unanswered.
TEST_F(GvfsSavedPassword, ACheckWithoutAnAnswerOrCutByASignalLeavesNoMount) {
  KeyringSession keyring;
  ASSERT_FALSE(keyring.changes.empty());
  const std::string wrong = Encode("wrong");
  const int listener = ServerProcesses().front();
  auto connections = [&] {
    std::ifstream children("/proc/" + std::to_string(listener) + "/task/" + std::to_string(listener) + "/children");
    std::vector<int> pids = Numbers(std::string(std::istreambuf_iterator<char>(children), {}));
    return std::set<int>(pids.begin(), pids.end());
  };
  struct Case {
    int signal;  // 0: none; the check then runs out of its bound
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {0, {Line(Unspecified53)}}, {SIGINT, {}}, {SIGTERM, {}}, {SIGHUP, {}}, {SIGQUIT, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal ? strsignal(c.signal) : "no signal");
    Outcome outcome;
    bool stalledTheCheck = false;
    // The listener is stopped between the mount's connection and the
    // check's, a few hundred milliseconds apart; a run that was quicker is
    // tried again.
    for (int attempt = 0; attempt < 3 && !stalledTheCheck; ++attempt) {
      std::set<int> before = connections();
      ProcessTest::Running run = StartCondivo({"-c", Docs, "alice", wrong}, keyring.changes);
      bool connected = WaitUntil(
          [&] {
            for (int pid : connections())
              if (!before.contains(pid)) return true;
            return false;
          },
          seconds(10));
      Frozen stopped({listener});
      auto stoppedAt = Clock::now();
      if (!connected || ReadLine("/proc/" + std::to_string(run.Pid()) + "/stat").find(") Z") != std::string::npos) {
        outcome = run.Wait();
        continue;
      }
      stalledTheCheck = true;
      if (c.signal) {
        std::this_thread::sleep_for(milliseconds(800));
        kill(run.Pid(), c.signal);
        // The server would answer the check after all.
        std::this_thread::sleep_for(milliseconds(500));
        kill(listener, SIGCONT);
      }
      outcome = run.Wait();
      std::cout << (c.signal ? strsignal(c.signal) : "no signal") << ": status " << outcome.status << ", signal "
                << outcome.signal << ", " << outcome.out << " after " << Since(stoppedAt).count() << " ms\n";
    }
    ASSERT_TRUE(stalledTheCheck) << "the check was never caught before its answer: " << outcome.out;
    EXPECT_EQ(outcome.signal, c.signal) << outcome.out << outcome.err;
    if (c.signal)
      EXPECT_EQ(outcome.out, "");
    else
      EXPECT_EQ(outcome.out, c.expected.front());
    EXPECT_TRUE(NoShareMounted(keyring.changes)) << Mounts(keyring.changes);
    Spawn({"/usr/bin/gio", "mount", "-f", "-s", "smb"}, keyring.changes);
  }
}

}  // namespace
