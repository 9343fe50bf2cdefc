// docs/linux.md's table of bounds, read for the tests that check the
// layer's Bounds.h and the clipboard's ClipboardBounds.h against it.
#pragma once

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace BoundsTable {

// The table under "## Limits and time bounds": its first two cells, by row.
inline std::map<std::string, std::string> Documented(const std::string& path) {
  std::ifstream file(path);
  std::map<std::string, std::string> rows;
  std::string line;
  bool inSection = false, inTable = false;
  while (std::getline(file, line)) {
    if (line.starts_with("## ")) inSection = line == "## Limits and time bounds";
    if (!inSection) continue;
    if (!line.starts_with("|")) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell.substr(1, cell.size() - 2));
    if (cells.size() < 2 || cells[0] == "wait" || cells[0].find_first_not_of("-") == std::string::npos) continue;
    rows[cells[0]] = cells[1];
  }
  return rows;
}

inline std::string Written(std::chrono::milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
  return std::to_string(bound.count()) + " ms";
}

// The time, alone or followed by a remark ("5 s, two probes at most").
inline bool Says(const std::string& cell, std::chrono::milliseconds bound) {
  std::string time = Written(bound);
  return cell == time || cell.starts_with(time + ",");
}

}  // namespace BoundsTable
