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

// The marker of an unordered list's items: the bullet of code page 1252 (this
// Wine's ANSI code page), and '-' natively, where the code page has none.
#ifdef _WIN32
#define BULLET "\x95"
#else
#define BULLET "-"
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
      {"<p>a\r\nb</p>", "a b"},
      {"\r\nx</b>", "x"},
      {"a  b</i>", "a b"},
      {"a \r\n b</i>", "a b"},
      {"x</P>y", "x\r\n\r\ny"},
      {"x<BR>y</i>", "x\r\ny"},
      {"x<br/>y</i>", "x\r\ny"},
      {"<br>\r\n</p>", ""},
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

// The bullet the expectations hold is this code page's.
void ExpectBulletOfThisCodePage() {
#ifdef _WIN32
  ASSERT_EQ(GetACP(), 1252u);
#endif
}

// Blocks take the lines a browser gives them: headings and paragraphs stand
// apart by an empty line, the other blocks begin a line; what the markup
// owes collapses, and no text starts or ends with a line break.
TEST(HtmlToPlainText, LinesOfBlocks) {
  ExpectPlainForms({
      {"<h1>Licence</h1><p>Read this.</p><h2>1. Grant of licence</h2><p>You may install</p>",
       "Licence\r\n\r\nRead this.\r\n\r\n1. Grant of licence\r\n\r\nYou may install"},
      {"a<h3>b</h3>c<h4>d</h4><h5>e</h5><h6>f</h6>g</p>",
       "a\r\n\r\nb\r\n\r\nc\r\n\r\nd\r\n\r\ne\r\n\r\nf\r\n\r\ng"},
      {"a<div>b</div>c<blockquote>d</blockquote><address>e</address>f</p>",
       "a\r\nb\r\nc\r\nd\r\ne\r\nf"},
      {"<dl><dt>Term</dt><dd>Meaning</dd><dt>Second<dd>Its meaning</dl>",
       "Term\r\nMeaning\r\nSecond\r\nIts meaning"},
      {"a<hr>b<hr/>c</p>", "a\r\n\r\nb\r\n\r\nc"},
      // Uppercase tags, attributes, and tags that stay open.
      {"<H2 CLASS=\"t\">Title</H2><P ALIGN=center>Text<BR/>more</P><Div\r\nid=x>z</DIV>",
       "Title\r\n\r\nText\r\nmore\r\n\r\nz"},
      {"<b>x</b><p>one<p>two<div>three<h1>four", "x\r\n\r\none\r\n\r\ntwo\r\nthree\r\n\r\nfour"},
      // Runs of breaks leave one empty line; none at the start or the end.
      {"<br><br><p>a</p><br><br><br><div></div><p></p>b<br><br><br>c<br></p><hr>",
       "a\r\n\r\nb\r\n\r\nc"},
      {"a<br>b</br>c</p>", "a\r\nb\r\nc"},
      // White space around blocks and at the start of a line goes.
      {"  <p>  a  </p>\r\n  <p>\tb\t</p>  ", "a\r\n\r\nb"},
      {"a <b> </b> b\t\tc</p>", "a b c"},
      // Elements of other names only go.
      {"<span>a</span> <custom-tag>b</custom-tag> <p-x>c</p-x><pre-x>d<pr>e<ul2>f</p2>",
       "a b cdef"},
      {"<!--p-->a<?p x?>b</i>", "ab"},
  });
}

// A list item begins a line with its place in an ordered list or with a
// bullet; the items of a list inside a list are indented.
TEST(HtmlToPlainText, ListItems) {
  ExpectBulletOfThisCodePage();
  std::string ten = "<ol>";
  std::string tenShown;
  for (int i = 1; i <= 10; i++) {
    ten += "<li>x";
    tenShown += (i > 1 ? "\r\n" : "") + std::to_string(i) + ". x";
  }
  const std::string eightDeep(7 * 4, ' ');
  std::string tenDeep;
  for (int i = 0; i < 10; i++)
    tenDeep += "<ul>";
  ExpectPlainForms({
      {"manual<ul><li>manual</li><li>Sample notes</li>\r\n<li>A desktop shortcut</li></ul>end</p>",
       "manual\r\n" BULLET " manual\r\n" BULLET " Sample notes\r\n" BULLET
       " A desktop shortcut\r\nend"},
      {"<ol><li>one<li>two</li><li> three </li></ol>", "1. one\r\n2. two\r\n3. three"},
      {ten + "</ol>", tenShown},
      {"<ol><li>Grant<ul><li>install</li><li>copy</ul></li><li>Limits<ol><li>no resale</ol></ol>"
       "end</p>",
       "1. Grant\r\n    " BULLET " install\r\n    " BULLET
       " copy\r\n2. Limits\r\n    1. no resale\r\nend"},
      // Each list counts its own items; an empty item counts its place.
      {"<ol><li>a</ol><ol><li></li><li>b</li></ol>", "1. a\r\n2. b"},
      {"<UL type=disc><LI value=7>item</LI></UL><Ol start=5><lI>first</Li></oL>",
       BULLET " item\r\n1. first"},
      {"<li>stray</li>", BULLET " stray"},
      {"</ul></ol><li>x</li>", BULLET " x"},
      {"<ul><li><p>One</p></li><li><p>Two</p></li></ul>", BULLET " One\r\n\r\n" BULLET " Two"},
      // Lists deeper than eight are indented as eight deep.
      {tenDeep + "<li>x</li></ul>", eightDeep + BULLET " x"},
  });
}

// A row begins a line and its cells are apart by a tab, empty ones too;
// blocks at the start and the end of a cell keep its row.
TEST(HtmlToPlainText, TableRowsAndCells) {
  ExpectBulletOfThisCodePage();
  ExpectPlainForms({
      {"<table><tr><th>Part</th><th>Size</th></tr>\r\n<tr><td> Core </td>\r\n<td>2 MB</td></tr>"
       "</table>after",
       "Part\tSize\r\nCore\t2 MB\r\nafter"},
      {"<TR><TD></TD><TD>b</TD></TR><tr><td>c<td><td>d</tr>", "\tb\r\nc\t\td"},
      {"<tr><td><p>a</p></td><td><p>b</p></td></tr>", "a\tb"},
      {"<tr><td>Parts<ul><li>core</li><li>help</li></ul></td><td>all</td></tr>",
       "Parts\r\n" BULLET " core\r\n" BULLET " help\tall"},
      {"<tr><td>Parts</td><td><ul><li>core<li>help</ul></td></tr>",
       "Parts\t" BULLET " core\r\n" BULLET " help"},
      {"<ul><li><table><tr><td>a</td><td>b</td></tr></table></li></ul>", BULLET " a\tb"},
  });
}

// Inside pre the blanks, tabs and line ends stay as written, all of them;
// the line end right after "<pre>" goes, as a browser drops it.
TEST(HtmlToPlainText, PreAsWritten) {
  ExpectPlainForms({
      {"<p>Run:</p><pre>\r\n  setup.exe /S\r\n\r\n\r\n\tdone  </pre>next  <b>x</b>",
       "Run:\r\n\r\n  setup.exe /S\r\n\r\n\r\n\tdone  \r\n\r\nnext x"},
      {"<PRE>a\nb\rc</PRE>", "a\r\nb\r\nc"},
      {"<pre>\n\na<b> </b>&lt;b&gt;\n\n</pre>", "a <b>"},
  });
}

// A list's numbers can make the plain form longer than the text: the
// result is counted first and fills its block exactly, as the sanitizers
// of the native build check.
TEST(HtmlToPlainText, LongerThanTheText) {
  std::string text = "<ol>";
  std::string shown;
  for (int i = 1; i <= 1500; i++) {
    text += "<li>x";
    shown += (i > 1 ? "\r\n" : "") + std::to_string(i) + ". x";
  }
  ASSERT_GT(shown.size(), text.size());
  EXPECT_EQ(Take(HtmlToPlainText((text + "</ol>").c_str())), shown);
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
  ExpectBulletOfThisCodePage();
  const std::string text =
      " <ul><li>Press <b>Install</b> button to start extraction.</li><br><br>"
      " <li>Use <b>Browse</b> button to select the destination"
      " folder from the folders tree. It can be also entered"
      " manually.</lI><br><br>"
      " <lI>If the destination folder does not exist, it will be"
      " created automatically before extraction.</lI></ul>";
  EXPECT_EQ(Take(HtmlToPlainText(text.c_str())),
            BULLET " Press Install button to start extraction.\r\n\r\n" BULLET
                   " Use Browse button to select the destination folder from the folders tree. It "
                   "can be also entered manually.\r\n\r\n" BULLET
                   " If the destination folder does not exist, it will be created automatically "
                   "before extraction.");
}

}  // namespace
