// The plain form of an HTML text in a double-byte ANSI code page (932, the
// process runs in a Japanese locale): no character of it is a bullet of one
// byte, so list items are marked with '-', and character pairs stay whole
// beside the markup that the lines are made of.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/Memory.h"
#include "viewer/TextConversions.h"

namespace {

TEST(HtmlToPlainText, DoubleByteCodePageMarksItemsWithAHyphen) {
  ASSERT_EQ(GetACP(), 932u);
  // The trail bytes here are '{' and 'p'.
  char* plain = HtmlToPlainText("<ul><li>\x93\xFA\x96\x7B</li><li>\x83\x70 \x8C\xEA</li></ul>");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::string(plain), "- \x93\xFA\x96\x7B\r\n- \x83\x70 \x8C\xEA");
  FreeMemory(plain);
}

}  // namespace
