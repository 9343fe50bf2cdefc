// lintian run on a package, with a scratch folder of its own.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "RunProcess.h"

namespace PackageTest {

// lintian leaves its scratch files (mldbm-elf-*) in TMPDIR: this gives it a
// folder of the test's own, removed after the run.
ProcessTest::Outcome Lintian(const std::vector<std::string>& arguments, std::chrono::seconds timeout);

}  // namespace PackageTest
