// docs/linux.md's table of bounds says what Bounds.h holds: each bound has
// its row, with its time, and each row of the layer's (every row but the
// clipboard's) has its bound.
#include "Bounds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace LinuxNet;

namespace {

// The table under "## Limits and time bounds": its first two cells, by row.
std::map<std::string, std::string> DocumentedTable() {
  std::ifstream file(CONDIVO_LINUX_DOC);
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

std::string Written(std::chrono::milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
  return std::to_string(bound.count()) + " ms";
}

TEST(Bounds, TheDocumentedTableHasEachBoundWithItsTime) {
  std::map<std::string, std::string> rows = DocumentedTable();
  ASSERT_FALSE(rows.empty()) << CONDIVO_LINUX_DOC;
  for (const Bounds::DocumentedBound& bound : Bounds::Documented) {
    auto row = rows.find(std::string(bound.wait));
    ASSERT_NE(row, rows.end()) << "no row for: " << bound.wait;
    std::string time = Written(bound.bound);
    // The time, alone or followed by a remark ("5 s, two probes at most").
    EXPECT_TRUE(row->second == time || row->second.starts_with(time + ","))
        << bound.wait << ": the table says " << row->second << ", Bounds.h " << time;
    rows.erase(row);
  }
  // The bounds that are not the connection layer's: the program's own.
  rows.erase("the clipboard helper (`-p`)");
  rows.erase("the X display or Wayland compositor handing the selection to the serving process (`-p`)");
  for (const auto& [wait, time] : rows)
    ADD_FAILURE() << "a row with no bound in Bounds.h: " << wait << " (" << time << ")";
}

}  // namespace
