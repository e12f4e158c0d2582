// The document's block in a double-byte ANSI code page (932, the process
// runs in a Japanese locale): character pairs reach UTF-8 whole, also next
// to blanks that the plain-text conversion rewrites.
#include <gtest/gtest.h>

#include <string>

#include "viewer/DocumentBlock.h"
#include "viewer/TextConversions.h"

namespace {

TEST(BuildDocumentBlock, DoubleByteCodePage) {
  ASSERT_EQ(GetACP(), 932u);
  const std::string text = "\x93\xFA\x96\x7B  \x8C\xEA";  // three characters, two blanks
  HGLOBAL block = BuildDocumentBlock(text.c_str(), true);
  ASSERT_NE(block, nullptr);
  const std::string bytes(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  GlobalFree(block);
  const std::string tail = "\xE6\x97\xA5\xE6\x9C\xAC &nbsp;\xE8\xAA\x9E</html>";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

}  // namespace
