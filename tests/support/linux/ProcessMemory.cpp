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
  scan.counts.assign(needles.size(), 0);
  std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  int mem = open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return scan;
  // In pieces, each after the last's final bytes (one fewer than the
  // longest needle), so that a needle across two pieces is found; each
  // occurrence is counted in the piece it ends in. The sanitizers' shadow
  // memory (many GiB of it, never a program's own data) is left out.
  std::size_t carry = 0;
  for (const std::string& needle : needles) carry = std::max(carry, needle.size());
  carry = carry > 0 ? carry - 1 : 0;
  constexpr unsigned long Piece = 1 << 20, Largest = 1ul << 32;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, modes;
    fields >> range >> modes;
    if (modes.empty() || modes[0] != 'r') continue;
    unsigned long start = std::stoul(range.substr(0, range.find('-')), nullptr, 16);
    unsigned long end = std::stoul(range.substr(range.find('-') + 1), nullptr, 16);
    if (end - start > Largest) continue;
    std::vector<std::size_t> here(needles.size(), 0);
    std::string carried;
    for (unsigned long at = start; at < end; at += Piece) {
      std::string bytes(std::min(Piece, end - at), '\0');
      ssize_t n = pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(at));
      if (n <= 0) break;  // [vvar] and the like
      bytes.resize(static_cast<std::size_t>(n));
      scan.bytesRead += bytes.size();
      std::string window = carried + bytes;
      for (std::size_t i = 0; i < needles.size(); ++i)
        for (std::size_t found = window.find(needles[i]); found != std::string::npos;
             found = window.find(needles[i], found + 1))
          if (found + needles[i].size() > carried.size()) ++here[i];
      carried = window.substr(window.size() - std::min(window.size(), carry));
    }
    for (std::size_t i = 0; i < needles.size(); ++i) {
      scan.counts[i] += here[i];
      if (here[i] > 0) scan.foundIn.push_back(std::to_string(i) + " @ " + line);
    }
  }
  close(mem);
  return scan;
}

}  // namespace ProcessTest
