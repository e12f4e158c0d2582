// The document content that the browser loads, byte for byte, before its
// encoding: the pieces around the text, the text's own "<html>", the plain
// text conversion of the text alone, and the sizes of its block.
#include "viewer/HtmlDocument.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "platform/Memory.h"

namespace {

const std::string kStyle = kStyleLine;
const std::string kMeta =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
const std::string kMetaUndeclared =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=_tf-8\"></head>";

std::string Content(const std::string& text, DocumentCharset charset) {
  size_t length = 0;
  char* content = BuildHtmlContent(text.c_str(), charset, &length);
  EXPECT_NE(content, nullptr);
  if (content == nullptr)
    return "(null)";
  std::string result(content, length);
  EXPECT_EQ(content[length], '\0');
  FreeMemory(content);
  return result;
}

TEST(BuildHtmlContent, Table) {
  struct Case {
    std::string text;
    DocumentCharset charset;
    std::string content;
  } cases[] = {
      {"Hello", DocumentCharset::kUtf8, kStyle + "<html>" + kMeta + "Hello</html>"},
      {"Hello", DocumentCharset::kNone, kStyle + "<html>Hello</html>"},
      {"Hello", DocumentCharset::kUndeclared, kStyle + "<html>" + kMetaUndeclared + "Hello</html>"},
      // A text with its own "<html>" after blanks keeps neither.
      {"  <HTML><b>x</b></HTML>", DocumentCharset::kUtf8, "<html>" + kMeta + "<b>x</b></HTML>"},
      {"<html>x", DocumentCharset::kNone, kStyle + "<html>x"},
      // Leading blanks stay when no "<html>" follows them.
      {"  <b>a</b>", DocumentCharset::kNone, "<html>  <b>a</b></html>"},
      {"\t<html>a</b>", DocumentCharset::kNone, "<html>\t<html>a</b></html>"},
      // A plain text is converted, the pieces around it stay markup.
      {"a  b\r\n\r\nc", DocumentCharset::kUtf8,
       kStyle + "<html>" + kMeta + "a &nbsp;b<br>c</html>"},
      {"", DocumentCharset::kNone, kStyle + "<html></html>"},
      {"x<BR>y &copy; 2007", DocumentCharset::kUtf8,
       kStyle + "<html>" + kMeta + "x<BR>y &amp;copy; 2007</html>"},
      {" <HTML> <b>a & b", DocumentCharset::kNone, kStyle + "<html> &lt;b&gt;a &amp; b"},
      // An HTML text goes as it is written.
      {"<b>x</b>", DocumentCharset::kNone, "<html><b>x</b></html>"},
      {"<b>x</b> & <y &copy;", DocumentCharset::kNone, "<html><b>x</b> & <y &copy;</html>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Content(c.text, c.charset), c.content) << c.text;
  EXPECT_EQ(kStyleLineLength, 54u);
}

// A licence in plain text shows every character in the browser.
TEST(BuildHtmlContent, PlainLicenceAsWritten) {
  const std::string gpl =
      " Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/>\r\n"
      "\r\n"
      "    <program>  Copyright (C) <year>  <name of author>\r\n"
      "    along with this program.  If not, see <https://www.gnu.org/licenses/>.\r\n";
  EXPECT_EQ(Content(gpl, DocumentCharset::kUtf8),
            kStyle + "<html>" + kMeta +
                " Copyright (C) 2007 Free Software Foundation, Inc. &lt;https://fsf.org/&gt;"
                "<br> &nbsp;&nbsp;&nbsp;&lt;program&gt; &nbsp;Copyright (C) &lt;year&gt; "
                "&nbsp;&lt;name of author&gt;\r\n &nbsp;&nbsp;&nbsp;along with this program. "
                "&nbsp;If not, see &lt;https://www.gnu.org/licenses/&gt;.\r\n</html>");
}

TEST(BuildHtmlContent, FitsTheBlock) {
  // The widest plain texts, blanks only ("&nbsp;", six bytes each) and
  // ampersands only ("&amp;", five), stay inside 6 x length + 256.
  const size_t pieces = kStyleLineLength + 6 + kMeta.size() + 7;
  for (size_t n : {0u, 1u, 2u, 100u, 4096u}) {
    size_t block;
    ASSERT_TRUE(DocumentBlockSize(n, &block));
    const std::string blanks = Content(std::string(n, ' '), DocumentCharset::kUtf8);
    EXPECT_EQ(blanks.size(), pieces + (n > 0 ? 6 * n - 5 : 0)) << n;
    EXPECT_LT(blanks.size() + 1, block) << n;
    const std::string ampersands = Content(std::string(n, '&'), DocumentCharset::kUtf8);
    EXPECT_EQ(ampersands.size(), pieces + 5 * n) << n;
    EXPECT_LT(ampersands.size() + 1, block) << n;
  }
}

TEST(DocumentBlockSize, Bound) {
  size_t size = 0;
  ASSERT_TRUE(DocumentBlockSize(0, &size));
  EXPECT_EQ(size, 256u);
  ASSERT_TRUE(DocumentBlockSize(10, &size));
  EXPECT_EQ(size, 316u);
  EXPECT_TRUE(DocumentBlockSize((SIZE_MAX - 256) / 6, &size));
  EXPECT_FALSE(DocumentBlockSize((SIZE_MAX - 256) / 6 + 1, &size));
  // On 32 bits a text of 716 million bytes no longer has a block.
  EXPECT_EQ(DocumentBlockSize(716000000u, &size), SIZE_MAX > 0xFFFFFFFFu);
}

TEST(DocumentsUseUtf8, OnlyWindows95Without) {
  constexpr int32_t kWindows9x = 1, kWindowsNt = 2;
  struct Case {
    int32_t platform;
    uint32_t build;
    bool utf8;
  } cases[] = {
      {kWindows9x, 950, false},         // Windows 95
      {kWindows9x, 0x04000457, false},  // Windows 95 OSR2 (build 1111), version in the high word
      {kWindows9x, 0x040A07CE, true},   // Windows 98 (build 1998)
      {kWindows9x, 2222, true},         // Windows 98 SE
      {kWindows9x, 0x045A0BB8, true},   // Windows Me
      {kWindowsNt, 1381, true},        {kWindowsNt, 7601, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DocumentsUseUtf8(c.platform, c.build), c.utf8) << c.platform << " " << c.build;
}

}  // namespace
