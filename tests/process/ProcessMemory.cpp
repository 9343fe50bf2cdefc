#include "ProcessMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ProcessTest {

MemoryScan ScanMemory(pid_t pid, const std::vector<std::string>& needles) {
  MemoryScan scan;
  std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  int mem = open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return scan;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, modes;
    fields >> range >> modes;
    if (modes.empty() || modes[0] != 'r') continue;
    unsigned long start = std::stoul(range.substr(0, range.find('-')), nullptr, 16);
    unsigned long end = std::stoul(range.substr(range.find('-') + 1), nullptr, 16);
    std::string bytes(end - start, '\0');
    ssize_t n = pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(start));
    if (n <= 0) continue;  // [vvar] and the like
    bytes.resize(static_cast<std::size_t>(n));
    scan.bytesRead += bytes.size();
    for (std::size_t i = 0; i < needles.size(); ++i)
      if (bytes.find(needles[i]) != std::string::npos) scan.foundIn.push_back(std::to_string(i) + " @ " + line);
  }
  close(mem);
  return scan;
}

}  // namespace ProcessTest
