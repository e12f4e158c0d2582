// The setup script's file as the writer reads it: the encodings and marks
// it tells apart, the form each is stored in, and the file that is not
// valid UTF-8.
#include <gtest/gtest.h>

#include "tools/writer/NameEncoding.h"
#include "tools/writer/ScriptFile.h"
#include "tools/writer/WriterFormat.h"

using namespace yulwriter;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kCafe = "Title=Caf\xC3\xA9 Notes \xE2\x80\x93 Setup\r\n";
const std::u16string kCafeWide = u"Title=Caf\u00E9 Notes \u2013 Setup\r\n";

Bytes Utf16Of(const std::u16string& text, bool bigEndian) {
  Bytes out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    const uint8_t low = static_cast<uint8_t>(c), high = static_cast<uint8_t>(c >> 8);
    out.insert(out.end(), bigEndian ? std::initializer_list<uint8_t>{high, low}
                                    : std::initializer_list<uint8_t>{low, high});
  }
  return out;
}

TEST(ScriptFile, FormsAndMarks) {
  const Bytes utf8Mark = {0xEF, 0xBB, 0xBF};
  Bytes markedCafe = utf8Mark, markedAscii = utf8Mark;
  markedCafe.insert(markedCafe.end(), kCafe.begin(), kCafe.end());
  const std::string ascii = "Title=Demo\r\nPath=App\r\n";
  markedAscii.insert(markedAscii.end(), ascii.begin(), ascii.end());
  Bytes oddUtf16 = Utf16Of(kCafeWide, false);
  oddUtf16.push_back('x');
  struct Case {
    const char* what;
    Bytes file;
    bool force;
    std::string text;     // the text checked, also what a narrow form stores
    std::u16string wide;  // empty: stored narrow
    size_t notes;
  } cases[] = {
      {"ASCII", BytesOf(ascii), false, ascii, u"", 0},
      {"ASCII, forced", BytesOf(ascii), true, ascii, Utf8ToUtf16(ascii), 0},
      {"ASCII after a UTF-8 mark", markedAscii, false, ascii, u"", 0},
      {"UTF-8", BytesOf(kCafe), false, kCafe, kCafeWide, 0},
      {"UTF-8 after its mark", markedCafe, false, kCafe, kCafeWide, 0},
      {"UTF-16LE", Utf16Of(kCafeWide, false), false, kCafe, kCafeWide, 0},
      {"UTF-16BE", Utf16Of(kCafeWide, true), false, kCafe, kCafeWide, 0},
      {"UTF-16 of ASCII", Utf16Of(u"Title=Demo", false), false, "Title=Demo", u"", 0},
      {"UTF-16 with an odd byte", oddUtf16, false, kCafe, kCafeWide, 1},
      {"a character beyond U+FFFF", BytesOf("Text=\xF0\x9F\x98\x80"), false,
       "Text=\xF0\x9F\x98\x80", u"Text=\U0001F600", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptFile script = ReadScriptFile(c.file, c.force);
    EXPECT_EQ(script.text, c.text);
    EXPECT_EQ(script.unicode, !c.wide.empty());
    EXPECT_EQ(script.notes.size(), c.notes);
    const EntryOptions block = ScriptComment(script);
    EXPECT_EQ(block.name, "CMT");
    EXPECT_EQ(block.attributes, c.wide.empty() ? 0 : kServiceUtf16Text);
    EXPECT_EQ(block.data, c.wide.empty() ? BytesOf(c.text) : Utf16ToLeBytes(c.wide));
  }
}

// Text in the ANSI code page, or bytes no UTF-8 encoder writes: stored as
// they are, with one note that names the first bad byte.
TEST(ScriptFile, NotValidUtf8StaysAsItIs) {
  struct Case {
    std::string file;
    const char* note;
  } cases[] = {
      {"Title=Caf\xE9 Notes \x96 Setup", "byte 0xE9 at offset 9"},
      {"Text=\xC0\xAF", "byte 0xC0 at offset 5"},          // overlong '/'
      {"Text=\xED\xA0\x80", "byte 0xED at offset 5"},      // a surrogate
      {"Text=\xF4\x90\x80\x80", "byte 0xF4 at offset 5"},  // beyond U+10FFFF
      {"Text=Caf\xC3", "byte 0xC3 at offset 8"},           // cut short
      {"\xEF\xBB\xBFText=\x80", "byte 0x80 at offset 8"},  // after a UTF-8 mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    for (bool force : {false, true}) {
      const ScriptFile script = ReadScriptFile(BytesOf(c.file), force);
      EXPECT_FALSE(script.unicode);
      ASSERT_EQ(script.notes.size(), 1u);
      EXPECT_NE(script.notes[0].find(c.note), std::string::npos) << script.notes[0];
      EXPECT_EQ(ScriptComment(script).data, BytesOf(script.text));
      EXPECT_EQ(script.text, c.file.substr(c.file[0] == '\xEF' ? 3 : 0));
    }
  }
}

}  // namespace
