/*
 * Starts a private X server through the shared start script and stops it again. The script gets a
 * fresh state folder and prints the display on its first output line. Stopping signals the pid the
 * script wrote there, then removes the folder.
 */
#include "XServer.h"

#include <signal.h>

#include <chrono>

#include "RunProcess.h"
#include "TestFolder.h"

namespace ProcessTest {

XServer StartXServer() {
  XServer server;
  server.state = MakeTestFolder();
  Options options;
  options.timeout = std::chrono::seconds(20);
  Outcome started = Run({"/bin/bash", CONDIVO_SERVICES_SCRIPTS "/xvfb-start.sh", server.state}, options);
  // Only a zero exit together with a first line such as ":99" counts as started; otherwise the
  // display stays empty and the script's error output is kept.
  std::string display = started.out.substr(0, started.out.find('\n'));
  if (started.status == 0 && display.starts_with(":"))
    server.display = display;
  else
    server.log = started.err;
  return server;
}

void StopXServer(const XServer& server) {
  std::string pid = ReadFile(server.state + "/xvfb.pid");
  // ReadFile's missing-file marker contains '<', so it fails this digits-only check and no signal
  // is sent.
  if (!pid.empty() && pid.find_first_not_of("0123456789\n") == std::string::npos) {
    pid_t id = std::stoi(pid);
    // Signal 0 only tests whether the process still exists; the loop below checks up to 200 times
    // with 10 ms sleeps in between, so it waits about two seconds at most.
    kill(id, SIGTERM);
    // Not our child (the script started it): wait until it is gone.
    for (int k = 0; k < 200 && kill(id, 0) == 0; ++k) Run({"/bin/sleep", "0.01"});
  }
  RemoveTestFolder(server.state);
}

}  // namespace ProcessTest
