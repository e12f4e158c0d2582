// The viewer's text conversions byte for byte: the closing-tag test that
// tells HTML from plain text, plain text to HTML with its bound, HTML to
// plain text, and the fallback that chains them.
#include "viewer/TextConversions.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/Memory.h"
#ifndef _WIN32
#include "platform/NativeOs.h"
#endif

namespace {

const std::string kStyle = kStyleLine;

std::string Take(char* text) {
  EXPECT_NE(text, nullptr);
  if (text == nullptr)
    return "(null)";
  std::string result = text;
  FreeMemory(text);
  return result;
}

// Converted into a buffer of exactly the bound, so that the sanitizers see
// any byte written beyond it.
std::string ToHtml(const std::string& text) {
  size_t size = 0;
  EXPECT_TRUE(PlainTextToHtmlSize(text.size(), &size));
  std::vector<char> out(size);
  EXPECT_TRUE(PlainTextToHtml(text.c_str(), out.data(), out.size()));
  return out.data();
}

TEST(HasClosingTag, Rules) {
  const std::string far19 = "</" + std::string(17, 'x') + ">";  // '>' 19 after '<'
  const std::string far20 = "</" + std::string(18, 'x') + ">";
  struct Case {
    std::string text;
    bool html;
  } cases[] = {
      {"</>", true},         {"a</b>c", true}, {"</P>", true},
      {far19, true},         {far20, false},   {"x" + far20 + "</i>", true},
      {"<b>bold", false},    {"< /b>", false}, {"</", false},
      {"</b", false},        {"<", false},     {"", false},
      {"a > b </ c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HasClosingTag(c.text.c_str()), c.html) << c.text;
}

TEST(StartsWithNoCase, AsciiOnly) {
  EXPECT_TRUE(StartsWithNoCase("<HtMl>rest", "<html>"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
  EXPECT_FALSE(StartsWithNoCase("<htm", "<html>")) << "the terminator ends the comparison";
  EXPECT_FALSE(StartsWithNoCase("<html\xC9", "<html\xE9")) << "no case outside ASCII";
}

TEST(PlainTextToHtml, Table) {
  struct Case {
    std::string text;
    std::string html;  // after the style line
  } cases[] = {
      {"Hello", "Hello"},
      {"", ""},
      {"a\r\nb", "a\r\nb"},
      {"a\r\n\r\nb", "a<br>b"},
      {"a\r\n\r\n\r\nb", "a<br><br>b"},
      {"\r\n\r\n", "<br>"},
      {"a\r\n\r\r\nb", "a\r\n\r\r\nb"},
      {"a\n\nb\r\rc", "a\n\nb\r\rc"},
      {"a  b", "a &nbsp;b"},
      {"a   b", "a &nbsp;&nbsp;b"},
      {" a", " a"},
      {"  a", " &nbsp;a"},
      {"a \r\n b", "a \r\n b"},
      {"<b>x</b> & <y", "<b>x</b> & <y"},
      {"\xE9\x81  \x81", "\xE9\x81 &nbsp;\x81"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToHtml(c.text), kStyle + c.html) << c.text;
  EXPECT_EQ(kStyleLineLength, 54u);
}

TEST(PlainTextToHtml, Bound) {
  // The widest text: blanks only, each after the first becoming "&nbsp;".
  const std::string blanks(1000, ' ');
  const std::string html = ToHtml(blanks);
  size_t size;
  ASSERT_TRUE(PlainTextToHtmlSize(blanks.size(), &size));
  EXPECT_EQ(size, 54u + 6 * 1000 + 1);
  EXPECT_EQ(html.size(), 54u + 1 + 6 * 999);

  std::vector<char> small(size - 1, 'x');
  EXPECT_FALSE(PlainTextToHtml(blanks.c_str(), small.data(), small.size()));
  EXPECT_EQ(small[0], 'x') << "nothing is written into a buffer below the bound";

  EXPECT_TRUE(PlainTextToHtmlSize((SIZE_MAX - 55) / 6, &size));
  EXPECT_FALSE(PlainTextToHtmlSize((SIZE_MAX - 55) / 6 + 1, &size));
  EXPECT_FALSE(PlainTextToHtmlSize(SIZE_MAX, &size));
}

TEST(HtmlToPlainText, Table) {
  const std::string entity19 = "&" + std::string(18, 'e') + ";";  // ';' 19 after '&'
  const std::string entity20 = "&" + std::string(19, 'e') + ";";
  struct Case {
    std::string text;
    std::string plain;
  } cases[] = {
      // Plain texts (no closing tag) keep their line ends and entities.
      {"Line 1\r\nLine 2", "Line 1\r\nLine 2"},
      {"a  b", "a b"},
      {" a", " a"},
      {"   a   ", " a "},
      {"a &lt; b", "a &lt; b"},
      {"x<BR>y", "x\r\ny"},
      {"x<br/>y", "xy"},
      {"a<unterminated", "a"},
      // HTML: line ends become one blank, entities go.
      {"<p>a\r\nb</p>", "a b\r\n\r\n"},
      {"\r\nx</b>", " x"},
      {"a \r\n b</i>", "a b"},
      {"&lt;b&gt;</i>", "b"},
      {"a & b</i>", "a & b"},
      {"x" + entity19 + "y</i>", "xy"},
      {"x" + entity20 + "y</i>", "x" + entity20 + "y"},
      {"a&b</i>", "a&b"},
      // Only a name of letters, digits and '#' makes an entity.
      {"&#60;&#x3C;&Auml;x</i>", "x"},
      {"Terms & Conditions; see</i>", "Terms & Conditions; see"},
      {"AT&T; x&;y&a-b;</i>", "AT x&;y&a-b;"},
      {"x</P>y", "x\r\n\r\ny"},
      {"<br>\r\n</p>", "\r\n \r\n\r\n"},
      {"</>", ""},
      // Style blocks.
      {"<style>p{}</style>y</i>", "y"},
      {"<STYLE>x</Style>y", "y"},
      {"<style type=x>body</style>z", "bodyz"},
      {"a<style>rest</i>", "a"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Take(HtmlToPlainText(c.text.c_str())), c.plain) << c.text;
}

#ifndef _WIN32
TEST(HtmlToPlainText, NoMemory) {
  gAllocationLimit = 1;
  EXPECT_EQ(HtmlToPlainText("text"), nullptr);
  EXPECT_EQ(FallbackText("text"), nullptr);
  gAllocationLimit = 0;
}
#endif

TEST(FallbackText, ReadsAsTheBrowserWouldShowIt) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"a  b", "a b"},
      {"Line 1\r\nLine 2", "Line 1 Line 2"},
      {"Para 1\r\n\r\nPara 2", "Para 1\r\nPara 2"},
      {"x<br>y", "x\r\ny"},
      {"x</P>y", "x\r\n\r\ny"},
      {"Text=a<br>b", "Text=a\r\nb"},
      {"a &amp; b</b>", "a b"},
      {"Terms & Conditions; see", "Terms & Conditions; see"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Take(FallbackText(c.text.c_str())), c.shown) << c.text;
}

// The default start text of STARTDLG (texts 150 to 155, each after a blank).
TEST(FallbackText, DefaultStartText) {
  const std::string text =
      " <ul><li>Press <b>Install</b> button to start extraction.</li><br><br>"
      " <li>Use <b>Browse</b> button to select the destination"
      " folder from the folders tree. It can be also entered"
      " manually.</lI><br><br>"
      " <lI>If the destination folder does not exist, it will be"
      " created automatically before extraction.</lI></ul>";
  EXPECT_EQ(Take(FallbackText(text.c_str())),
            " Press Install button to start extraction.\r\n\r\n"
            " Use Browse button to select the destination folder from the folders tree. It can "
            "be also entered manually.\r\n\r\n"
            " If the destination folder does not exist, it will be created automatically before "
            "extraction.");
}

}  // namespace
