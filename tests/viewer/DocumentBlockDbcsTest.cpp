// The document's block in a double-byte ANSI code page (932, the process
// runs in a Japanese locale): character pairs reach UTF-8 whole, also next
// to the blanks and markup characters that the plain-text conversion
// rewrites.
#include <gtest/gtest.h>

#include <string>

#include "viewer/DocumentBlock.h"
#include "viewer/TextConversions.h"

namespace {

// The end of text's UTF-8 document (tail.size() bytes), after checking its
// byte-order mark; the block is freed.
std::string DocumentTail(const std::string& text, const std::string& tail) {
  HGLOBAL block = BuildDocumentBlock(text.c_str(), true);
  EXPECT_NE(block, nullptr);
  if (block == nullptr)
    return "(null)";
  const std::string bytes(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  GlobalFree(block);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  return bytes.size() < tail.size() ? bytes : bytes.substr(bytes.size() - tail.size());
}

TEST(BuildDocumentBlock, DoubleByteCodePage) {
  ASSERT_EQ(GetACP(), 932u);
  const std::string text = "\x93\xFA\x96\x7B  \x8C\xEA";  // three characters, two blanks
  const std::string tail = "\xE6\x97\xA5\xE6\x9C\xAC &nbsp;\xE8\xAA\x9E</html>";
  EXPECT_EQ(DocumentTail(text, tail), tail);
}

// No trail byte of code page 932 is a markup character (trail bytes are
// 0x40 to 0xFC), so the references stand between whole characters.
TEST(BuildDocumentBlock, DoubleByteCharactersBesideReferences) {
  ASSERT_EQ(GetACP(), 932u);
  const std::string text = "\x93\xFA<\x96\x7B>&\x81\x40<br>\x8C\xEA";
  const std::string tail =
      "\xE6\x97\xA5&lt;\xE6\x9C\xAC&gt;&amp;\xE3\x80\x80<br>\xE8\xAA\x9E</html>";
  EXPECT_EQ(DocumentTail(text, tail), tail);
}

}  // namespace
