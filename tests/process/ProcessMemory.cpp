#include "ProcessMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace ProcessTest {

MemoryScan ScanMemory(pid_t pid, const std::vector<std::string>& needles) {
  MemoryScan scan;
  std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  int mem = open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return scan;
  // In pieces, each overlapping the last by the longest needle, so that a
  // needle across two pieces is found; the sanitizers' shadow memory (many
  // GiB of it, never a program's own data) is left out.
  std::size_t longest = 0;
  for (const std::string& needle : needles) longest = std::max(longest, needle.size());
  constexpr unsigned long Piece = 1 << 20, Largest = 1ul << 32;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, modes;
    fields >> range >> modes;
    if (modes.empty() || modes[0] != 'r') continue;
    unsigned long start = std::stoul(range.substr(0, range.find('-')), nullptr, 16);
    unsigned long end = std::stoul(range.substr(range.find('-') + 1), nullptr, 16);
    if (end - start > Largest) continue;
    std::vector<bool> found(needles.size(), false);
    std::string carried;
    for (unsigned long at = start; at < end; at += Piece) {
      std::string bytes(std::min(Piece, end - at), '\0');
      ssize_t n = pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(at));
      if (n <= 0) break;  // [vvar] and the like
      bytes.resize(static_cast<std::size_t>(n));
      scan.bytesRead += bytes.size();
      std::string window = carried + bytes;
      for (std::size_t i = 0; i < needles.size(); ++i)
        if (!found[i] && window.find(needles[i]) != std::string::npos) found[i] = true;
      carried = window.substr(window.size() - std::min(window.size(), longest));
    }
    for (std::size_t i = 0; i < needles.size(); ++i)
      if (found[i]) scan.foundIn.push_back(std::to_string(i) + " @ " + line);
  }
  close(mem);
  return scan;
}

}  // namespace ProcessTest
