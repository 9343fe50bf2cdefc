/*
 * Scratch folders and small file helpers for the Linux tests. A test makes a uniquely named folder
 * under the system temporary directory, writes files or executable shell scripts into it, reads
 * back what programs left there, and removes the whole tree at the end. WriteClipboardStandIn
 * builds on WriteFile to leave behind a script that stores everything it was given beside itself.
 */
#include "TestFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ProcessTest {

std::string MakeTestFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "condivo-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer must be writable and
  // ends up holding the created folder's name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void RemoveTestFolder(const std::string& path) { std::filesystem::remove_all(path); }

void WriteFile(const std::string& path, const std::string& bytes, bool executable) {
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable) chmod(path.c_str(), 0755);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives a marker text instead of an exception, so a comparison with expected
  // content fails with the path in its message.
  if (!in) return "<missing " + path + ">";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace ProcessTest

namespace ProcessTest {

void WriteClipboardStandIn(const std::string& folder, const std::string& name, int status) {
  // The record files are named after the script's full path, and each one is written with a single
  // redirection, so each run of the script overwrites the files from the run before.
  std::string record = folder + "/" + name;
  WriteFile(record,
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"
            "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                record +
                ".args'\n"
                "streams=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)\n"
                "printf '%s\\n' \"$streams\" > '" +
                record +
                ".stdout'\n"
                "env > '" +
                record +
                ".env'\n"
                "cat > '" +
                record +
                ".stdin'\n"
                "exit " +
                std::to_string(status) + "\n",
            /*executable=*/true);
}

}  // namespace ProcessTest
