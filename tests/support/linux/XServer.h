// A private X server for clipboard tests, started by the same script the
// services and the demo use (tests/services/xvfb-start.sh).
#pragma once

#include <string>

namespace ProcessTest {

struct XServer {
  std::string display;  // ":N"; empty when it could not be started
  std::string state;    // the script's folder: pid and log
  std::string log;      // what the script said when it failed
};

XServer StartXServer();
void StopXServer(const XServer& server);

}  // namespace ProcessTest
