/*
 * Runs /usr/bin/lintian with the caller's arguments under a C.UTF-8 locale, pointing TMPDIR at a
 * fresh test folder that is removed once the run ends, and returns the process outcome.
 */
#include "Lintian.h"

#include "TestFolder.h"

namespace PackageTest {

ProcessTest::Outcome Lintian(const std::vector<std::string>& arguments, std::chrono::seconds timeout) {
  std::string scratch = ProcessTest::MakeTestFolder();
  ProcessTest::Options options;
  options.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"TMPDIR", scratch}};
  options.timeout = timeout;
  std::vector<std::string> argv = {"/usr/bin/lintian"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessTest::Outcome outcome = ProcessTest::Run(argv, options);
  // Removed whatever the outcome, so lintian's scratch files never outlive the call.
  ProcessTest::RemoveTestFolder(scratch);
  return outcome;
}

}  // namespace PackageTest
