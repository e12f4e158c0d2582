// The document's block under Wine's real code pages: the UTF-8 encoding
// behind its byte-order mark, the ANSI form for Windows 95, the size of the
// block and the zero bytes that follow the document.
#include "viewer/DocumentBlock.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/HtmlDocument.h"

namespace {

const std::string kStyle = kStyleLine;
const std::string kBom = "\xEF\xBB\xBF";
const std::string kMeta =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";

// The block's bytes; the block is freed.
std::string TakeBlock(HGLOBAL block) {
  EXPECT_NE(block, nullptr);
  if (block == nullptr)
    return "";
  const size_t size = GlobalSize(block);
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  std::string result(bytes, size);
  GlobalUnlock(block);
  GlobalFree(block);
  return result;
}

// The document before the zero bytes that fill the rest of the block,
// which must hold at least least bytes and end in a zero.
std::string Document(const std::string& block, size_t least) {
  EXPECT_GE(block.size(), least);
  const size_t end = block.find_last_not_of('\0');
  EXPECT_LT(end + 1, block.size()) << "no zero byte after the document";
  return block.substr(0, end + 1);
}

TEST(BuildDocumentBlock, Utf8FromTheAnsiCodePage) {
  // Code page 1252 here: 0xE9 is e acute, 0x80 the euro sign.
  const std::string text = "caf\xE9  \x80";
  const std::string block = TakeBlock(BuildDocumentBlock(text.c_str(), true));
  EXPECT_EQ(Document(block, 6 * text.size() + 256),
            kBom + kStyle + "<html>" + kMeta + "caf\xC3\xA9 &nbsp;\xE2\x82\xAC</html>");
}

TEST(BuildDocumentBlock, HtmlTextKeepsItsMarkup) {
  const std::string text = " <HTML><p>\xE9</p></HTML>";
  const std::string block = TakeBlock(BuildDocumentBlock(text.c_str(), true));
  EXPECT_EQ(Document(block, 6 * text.size() + 256),
            kBom + "<html>" + kMeta + "<p>\xC3\xA9</p></HTML>");
}

TEST(BuildDocumentBlock, Windows95GetsAnsiWithoutCharset) {
  const std::string text = "Hello \xE9";
  const std::string block = TakeBlock(BuildDocumentBlock(text.c_str(), false));
  EXPECT_EQ(Document(block, 6 * text.size() + 256), kStyle + "<html>Hello \xE9</html>");
}

// The browser shows a plain licence as the fallback does: what stands
// between '<' and '>' and what reads like an entity are its text, and only
// the "<br>" that joins the script's Text lines breaks a line.
TEST(BuildDocumentBlock, PlainTextAsWritten) {
  const std::string text =
      " Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/>\r\n"
      " If not, see <https://www.gnu.org/licenses/>.<BR>&copy; \xA9";
  const std::string block = TakeBlock(BuildDocumentBlock(text.c_str(), true));
  EXPECT_EQ(Document(block, 6 * text.size() + 256),
            kBom + kStyle + "<html>" + kMeta +
                " Copyright (C) 2007 Free Software Foundation, Inc. &lt;https://fsf.org/&gt;\r\n"
                " If not, see &lt;https://www.gnu.org/licenses/&gt;.<BR>&amp;copy; \xC2\xA9"
                "</html>");
}

TEST(BuildDocumentBlock, WidestPlainTextFitsTheBlock) {
  for (const std::string& text : {std::string(5000, ' '), std::string(5000, '&')}) {
    const size_t least = 6 * text.size() + 256;
    const std::string block = TakeBlock(BuildDocumentBlock(text.c_str(), true));
    EXPECT_LT(Document(block, least).size(), least) << text[0];
  }
}

TEST(BuildDocumentBlock, LongTextEncodedWhole) {
  // Every byte becomes three in UTF-8; the block still holds it all.
  const std::string text(100000, '\x80');
  const std::string block = TakeBlock(BuildDocumentBlock(text.c_str(), true));
  const std::string document = Document(block, 6 * text.size() + 256);
  EXPECT_EQ(document.size(), kBom.size() + kStyle.size() + 6 + kMeta.size() + 3 * text.size() + 7);
  EXPECT_EQ(document.substr(document.size() - 10), "\xE2\x82\xAC</html>");
}

TEST(SystemTakesUtf8Documents, OnTheNtPlatform) { EXPECT_TRUE(SystemTakesUtf8Documents()); }

}  // namespace
