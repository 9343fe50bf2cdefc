/*
 * Finds, in one pass over /proc, the processes with a given parent and kernel name.
 */
#include "Processes.h"

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Owned.h"

namespace LinuxNet {

std::vector<int> ChildrenNamed(int parent, std::string_view name) {
  std::vector<int> children;
  Owned<DIR, closedir> processes(opendir("/proc"));
  if (!processes) return children;
  while (dirent* process = readdir(processes.get())) {
    std::string pid = process->d_name;
    // Only all-digit entries are processes; "self" and other names are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(in, stat);
    // pid (name) state ppid ...: the name may hold blanks and parentheses.
    std::size_t open = stat.find('('), close = stat.rfind(')');
    // The last ')' is used, so a name that contains ')' still parses. A process that ended
    // mid-scan gives an empty line and is skipped.
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int ppid = 0;
    // The state field comes before the parent pid.
    if (rest >> state >> ppid && ppid == parent && stat.substr(open + 1, close - open - 1) == name)
      children.push_back(std::stoi(pid));
  }
  return children;
}

}  // namespace LinuxNet
