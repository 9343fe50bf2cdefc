// docs/linux.md's table of bounds says what ClipboardBounds.h holds: each
// of the clipboard's bounds has its row, with its time.
#include "ClipboardBounds.h"

#include <gtest/gtest.h>

#include "BoundsTable.h"

namespace {

TEST(ClipboardBounds, TheDocumentedTableHasEachBoundWithItsTime) {
  std::map<std::string, std::string> rows = BoundsTable::Documented(CONDIVO_LINUX_DOC);
  ASSERT_FALSE(rows.empty()) << CONDIVO_LINUX_DOC;
  for (const Platform::ClipboardBounds::DocumentedBound& bound : Platform::ClipboardBounds::Documented) {
    auto row = rows.find(std::string(bound.wait));
    ASSERT_NE(row, rows.end()) << "no row for: " << bound.wait;
    EXPECT_TRUE(BoundsTable::Says(row->second, bound.bound))
        << bound.wait << ": the table says " << row->second << ", ClipboardBounds.h "
        << BoundsTable::Written(bound.bound);
  }
}

}  // namespace
