// The viewer's text conversions byte for byte: the closing-tag test that
// tells HTML from plain text, plain text to HTML with its bound, and the
// plain form that the fallback shows.
#include "viewer/TextConversions.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/Memory.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "platform/NativeOs.h"
#endif

namespace {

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

// A text and the plain form the fallback shows of it.
struct PlainCase {
  std::string text;
  std::string plain;
};

void ExpectPlainForms(const std::vector<PlainCase>& cases) {
  for (const PlainCase& c : cases)
    EXPECT_EQ(Take(HtmlToPlainText(c.text.c_str())), c.plain) << c.text;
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
    std::string html;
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
      {"\xE9\x81  \x81", "\xE9\x81 &nbsp;\x81"},
      // Markup characters are shown as written.
      {"<b>x & <y", "&lt;b&gt;x &amp; &lt;y"},
      {"Inc. <https://fsf.org/>", "Inc. &lt;https://fsf.org/&gt;"},
      {"&copy; &lt; &#60;", "&amp;copy; &amp;lt; &amp;#60;"},
      {"a  <  >  &", "a &nbsp;&lt; &nbsp;&gt; &nbsp;&amp;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"&", "&amp;"},
      // Only "<br>", exactly, stays a line break, in the case it was written.
      {"a<br>b<BR>c<bR>", "a<br>b<BR>c<bR>"},
      {"<<br>>", "&lt;<br>&gt;"},
      {"<br<br>", "&lt;br<br>"},
      {"<br/> <br > <br", "&lt;br/&gt; &lt;br &gt; &lt;br"},
      {"br>", "br&gt;"},
      {"a\r\n\r\n<br>", "a<br><br>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToHtml(c.text), c.html) << c.text;
}

TEST(PlainTextToHtml, Bound) {
  // The widest text: blanks only, each after the first becoming "&nbsp;".
  const std::string blanks(1000, ' ');
  const std::string html = ToHtml(blanks);
  size_t size;
  ASSERT_TRUE(PlainTextToHtmlSize(blanks.size(), &size));
  EXPECT_EQ(size, 6 * 1000 + 1u);
  EXPECT_EQ(html.size(), 1 + 6 * 999u);
  // The widest markup character, '&', takes five bytes.
  EXPECT_EQ(ToHtml(std::string(1000, '&')).size(), 5 * 1000u);
  EXPECT_EQ(ToHtml(std::string(1000, '<')).size(), 4 * 1000u);

  std::vector<char> small(size - 1, 'x');
  EXPECT_FALSE(PlainTextToHtml(blanks.c_str(), small.data(), small.size()));
  EXPECT_EQ(small[0], 'x') << "nothing is written into a buffer below the bound";

  EXPECT_TRUE(PlainTextToHtmlSize((SIZE_MAX - 1) / 6, &size));
  EXPECT_FALSE(PlainTextToHtmlSize((SIZE_MAX - 1) / 6 + 1, &size));
  EXPECT_FALSE(PlainTextToHtmlSize(SIZE_MAX, &size));
}

// A plain text reaches the control as it stands: the licence is shown as
// its author wrote it, only the "<br>" that joins Text lines breaks them.
TEST(HtmlToPlainText, PlainTextStaysAsItIs) {
  const std::string gpl =
      "                    GNU GENERAL PUBLIC LICENSE\r\n"
      "                       Version 3, 29 June 2007\r\n"
      "\r\n"
      " Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/>\r\n"
      " Everyone is permitted to copy and distribute verbatim copies\r\n"
      " of this license document, but changing it is not allowed.\r\n"
      "\r\n"
      "\r\n"
      "    <program>  Copyright (C) <year>  <name of author>\r\n"
      "    You should have received a copy of the GNU General Public License\r\n"
      "    along with this program.  If not, see <https://www.gnu.org/licenses/>.\r\n";
  ExpectPlainForms({
      {gpl, gpl},
      {"Line 1\r\nLine  2\r\n\r\nNext", "Line 1\r\nLine  2\r\n\r\nNext"},
      {"   a   ", "   a   "},
      {"a &lt; b &amp; c; d", "a &lt; b &amp; c; d"},
      {"a<unterminated", "a<unterminated"},
      {"x<br/>y<b>z", "x<br/>y<b>z"},
      {"x<BR>y", "x\r\ny"},
      {"Text=a<br>b", "Text=a\r\nb"},
      {"{\\rtf1\\b bold}", "{\\rtf1\\b bold}"},
      {"", ""},
  });
}

// An HTML text shows what a browser shows: no markup, white space collapsed.
TEST(HtmlToPlainText, HtmlAsABrowserShowsIt) {
  ExpectPlainForms({
      {"<p>a\r\nb</p>", "a b\r\n\r\n"},
      {"\r\nx</b>", " x"},
      {"a  b</i>", "a b"},
      {"a \r\n b</i>", "a b"},
      {"x</P>y", "x\r\n\r\ny"},
      {"x<BR>y</i>", "x\r\ny"},
      {"x<br/>y</i>", "xy"},
      {"<br>\r\n</p>", "\r\n \r\n\r\n"},
      {"</>", ""},
      {"a<unterminated</i>", "a"},
      // A '<' before anything but a letter, '/', '!' or '?' is text.
      {"a < b and 3<4</i>", "a < b and 3<4"},
      {"x<</i>", "x<"},
      {"<!-- note -->x<?pi?></i>", "x"},
      // Style blocks.
      {"<style>p{}</style>y</i>", "y"},
      {"<STYLE>x</Style>y", "y"},
      {"<style type=x>body</style>z", "bodyz"},
      {"a<style>rest</i>", "a"},
  });
}

// Entities in HTML become their characters; what names none stays as it is
// written, as a browser shows it.
TEST(HtmlToPlainText, Entities) {
  const std::string entity19 = "&" + std::string(18, 'e') + ";";     // ';' 19 after '&'
  const std::string entity20 = "&#" + std::string(16, '0') + "65;";  // ';' 20 after '&'
  ExpectPlainForms({
      {"terms &amp; conditions</i>", "terms & conditions"},
      {"&lt;b&gt;</i>", "<b>"},
      {"&quot;q&quot; &apos;a&apos;</i>", "\"q\" 'a'"},
      {"a&nbsp;&nbsp;z &nbsp; q&nbsp;</i>", "a\xA0\xA0z \xA0 q\xA0"},
      {"&#60;&#x3C;&#X3c;&#065;</i>", "<<<A"},
      {"&#xC4;&#xe9;&#233;&#169;&#255;</i>", "\xC4\xE9\xE9\xA9\xFF"},
      {"&Auml;&eacute;&copy;&iexcl;&yuml;&szlig;&THORN;</i>", "\xC4\xE9\xA9\xA1\xFF\xDF\xDE"},
      {"&auml;&Eacute;&euml;&Euml;</i>", "\xE4\xC9\xEB\xCB"},  // case tells them apart
      {"&#" + std::string(15, '0') + "65;</i>", "A"},          // ';' 19 after '&'
      // Not entities: shown as written.
      {"x" + entity19 + "y</i>", "x" + entity19 + "y"},
      {"x" + entity20 + "y</i>", "x" + entity20 + "y"},
      {"AT&T; &AMP; &Nbsp; &amp x&;y&a-b;</i>", "AT&T; &AMP; &Nbsp; &amp x&;y&a-b;"},
      {"&#; &#x; &#0; &#xD800; &#xDFFF; &#x1F600; &#99999999999; &#x4E2D;</i>",
       "&#; &#x; &#0; &#xD800; &#xDFFF; &#x1F600; &#99999999999; &#x4E2D;"},
      {"a & b; Terms & Conditions; see</i>", "a & b; Terms & Conditions; see"},
  });
}

#ifdef _WIN32
// The characters of code page 1252 beyond Latin-1 (this Wine's ANSI code
// page); a native build knows only Latin-1 and keeps their references.
TEST(HtmlToPlainText, EntitiesOfCodePage1252) {
  ASSERT_EQ(GetACP(), 1252u);
  EXPECT_EQ(Take(HtmlToPlainText("&#x20AC;&#8230;&#x2122;&#x201C;&#x2014;&#x201D;</i>")),
            "\x80\x85\x99\x93\x97\x94");
  EXPECT_EQ(Take(HtmlToPlainText("&euro;&hellip;&trade;&ldquo;&mdash;&rdquo;&OElig;&tilde;</i>")),
            "\x80\x85\x99\x93\x97\x94\x8C\x98");
}
#endif

#ifndef _WIN32
TEST(HtmlToPlainText, NoMemory) {
  gAllocationLimit = 1;
  EXPECT_EQ(HtmlToPlainText("text"), nullptr);
  gAllocationLimit = 0;
}
#endif

// The default start text of STARTDLG (texts 150 to 155, each after a blank).
TEST(HtmlToPlainText, DefaultStartText) {
  const std::string text =
      " <ul><li>Press <b>Install</b> button to start extraction.</li><br><br>"
      " <li>Use <b>Browse</b> button to select the destination"
      " folder from the folders tree. It can be also entered"
      " manually.</lI><br><br>"
      " <lI>If the destination folder does not exist, it will be"
      " created automatically before extraction.</lI></ul>";
  EXPECT_EQ(Take(HtmlToPlainText(text.c_str())),
            " Press Install button to start extraction.\r\n\r\n"
            " Use Browse button to select the destination folder from the folders tree. It can "
            "be also entered manually.\r\n\r\n"
            " If the destination folder does not exist, it will be created automatically before "
            "extraction.");
}

}  // namespace
