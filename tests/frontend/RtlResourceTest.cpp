// A module with a dialog resource named "RTL" is laid out right to left
// without any translation block (the program of this test carries one).
#include <gtest/gtest.h>

#include "frontend/FrontendState.h"
#include "frontend/MessageCatalog.h"

namespace {

TEST(CatalogDirection, ADialogResourceNamedRtlGivesRightToLeft) {
  gModuleInstance = GetModuleHandleA(nullptr);
  MessageCatalog catalog;
  catalog.DetectDirection();
  EXPECT_TRUE(catalog.rightToLeft);
  EXPECT_EQ(catalog.text, nullptr);
}

}  // namespace
