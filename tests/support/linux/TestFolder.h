// A fresh folder per test, removed afterwards.
#pragma once

#include <string>

namespace ProcessTest {

std::string MakeTestFolder();
void RemoveTestFolder(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, bool executable = false);
std::string ReadFile(const std::string& path);

}  // namespace ProcessTest

namespace ProcessTest {

// A clipboard helper stand-in named `name` in `folder`: it records its
// arguments, standard input, environment and where its output streams
// goes into folder/name.{args,stdin,env,stdout}, then exits with `status`.
void WriteClipboardStandIn(const std::string& folder, const std::string& name, int status = 0);

}  // namespace ProcessTest
