// GLib first, the shim after it: the shim must take GLib's TRUE and FALSE
// as they are.
#include <glib.h>

#include "Win32Api.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32Shim, AfterGlibKeepsGlibsTrueAndFalse) {
  BOOL yes = TRUE;
  gboolean no = FALSE;
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
}

}  // namespace
