// docs/linux.md's table of bounds says what Bounds.h holds: each bound has
// its row, with its time, and each row of the layer's (every row but the
// clipboard's, which ClipboardBounds.h holds) has its bound.
#include "Bounds.h"

#include <gtest/gtest.h>

#include "BoundsTable.h"
#include "ClipboardBounds.h"

using namespace LinuxNet;

namespace {

TEST(Bounds, TheDocumentedTableHasEachBoundWithItsTime) {
  std::map<std::string, std::string> rows = BoundsTable::Documented(CONDIVO_LINUX_DOC);
  ASSERT_FALSE(rows.empty()) << CONDIVO_LINUX_DOC;
  for (const Bounds::DocumentedBound& bound : Bounds::Documented) {
    auto row = rows.find(std::string(bound.wait));
    ASSERT_NE(row, rows.end()) << "no row for: " << bound.wait;
    EXPECT_TRUE(BoundsTable::Says(row->second, bound.bound))
        << bound.wait << ": the table says " << row->second << ", Bounds.h " << BoundsTable::Written(bound.bound);
    rows.erase(row);
  }
  // The bounds that are not the connection layer's: the clipboard's.
  for (const Platform::ClipboardBounds::DocumentedBound& bound : Platform::ClipboardBounds::Documented)
    rows.erase(std::string(bound.wait));
  for (const auto& [wait, time] : rows)
    ADD_FAILURE() << "a row with no bound in Bounds.h: " << wait << " (" << time << ")";
}

}  // namespace
