/*
 * Finds, by walking /proc, the live processes that run a given program file and carry a given
 * environment entry. ServingChildren takes a single snapshot. TheServingChild polls until at most
 * one match is left, and NoneRunsWithin polls until none are left; both stop at a time bound.
 */
#include "ServingChildren.h"

#include <filesystem>
#include <thread>

#include "TestFolder.h"

namespace ProcessTest {
namespace {

// The state letter sits two characters after the last ')', because the command name itself may
// contain ')'. An unreadable or short stat counts as a zombie, so that process is skipped.
bool IsZombie(const std::string& proc) {
  std::string stat = ReadFile(proc + "/stat");
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// Entries are NUL-separated and each is compared whole, so variable must be the complete
// "NAME=value" text.
bool HasEntry(const std::string& environment, const std::string& variable) {
  for (std::size_t start = 0; start < environment.size();) {
    std::size_t end = environment.find('\0', start);
    if (end == std::string::npos) end = environment.size();
    if (environment.compare(start, end - start, variable) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<pid_t> ServingChildren(const std::string& program, const std::string& variable) {
  std::error_code error;
  // The exe link holds the resolved path, so the program path is canonicalized before comparing.
  std::filesystem::path wanted = std::filesystem::weakly_canonical(program, error);
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    // This fails for processes that have already exited or cannot be inspected, and those are
    // skipped.
    std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", gone);
    if (gone || exe != wanted) continue;
    if (!HasEntry(ReadFile(entry.path() / "environ"), variable)) continue;
    if (IsZombie(entry.path())) continue;
    found.push_back(std::stoi(name));
  }
  return found;
}

// A forking process briefly shows up as two matches. After the deadline the result is returned as
// it stands, possibly empty or with several entries.
std::vector<pid_t> TheServingChild(const std::string& program, const std::string& variable,
                                   std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  std::vector<pid_t> found = ServingChildren(program, variable);
  while (found.size() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    found = ServingChildren(program, variable);
  }
  return found;
}

bool NoneRunsWithin(const std::string& program, const std::string& variable, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  // There is always at least one check, even when the bound is zero.
  while (!ServingChildren(program, variable).empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace ProcessTest
