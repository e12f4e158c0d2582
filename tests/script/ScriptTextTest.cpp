// The script's text rules: lines with their CR handling and cuts, name and
// value with expansion, fields and quoting, blocks and their limits, and
// the escapes of message texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Memory.h"
#include "script/ScriptText.h"
#include "tests/script/RecordingHost.h"

namespace {

// One ReadScriptLine result: name, value, whether an '=' gave a value, and whether the line was
// cut.
struct Line {
  std::string name, value;
  bool hasValue, tooLong;
};

std::vector<Line> Lines(const std::string& text, RecordingHost* host) {
  std::vector<Line> lines;
  // Static buffers of kScriptLineSize, reused by every call.
  static char name[kScriptLineSize], value[kScriptLineSize];
  const char* position = text.c_str();
  Line line;
  // ReadScriptLine returns the position after the line, or null once the text is used up. The
  // empty text therefore yields no lines, while "\n\n" yields two empty ones.
  while ((position = ReadScriptLine(position, name, value, &line.hasValue, &line.tooLong, host)) !=
         nullptr) {
    line.name = name;
    line.value = value;
    lines.push_back(line);
  }
  return lines;
}

// Renders lines as "[name=value]", adding " cut" for a cut line, so one string compares a whole
// case.
std::string Describe(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines)
    out += "[" + l.name + (l.hasValue ? "=" + l.value : "") + (l.tooLong ? " cut" : "") + "]";
  return out;
}

TEST(ScriptText, Lines) {
  const std::string longName(5000, 'n');
  struct Case {
    std::string text, lines;
  } cases[] = {
      {"Title=Hello\r\nPath=C:\\x", "[Title=Hello][Path=C:\\x]"},
      {"a\nb\rc\r\nd", "[a][b][][d]"},  // a lone CR eats the character after it
      {"a\r", "[a]"},
      {"\n\n", "[][]"},
      {"", ""},
      {"Path = C:\\x", "[Path = C:\\x]"},
      {"Text=a=b", "[Text=a=b]"},
      {"Text= lead", "[Text= lead]"},
      {"Text=", "[Text=]"},
      {"Title=%APP% setup", "[Title=Demo setup]"},
      {"%APP%=x", "[%APP%=x]"},  // names are not expanded
      {longName + "\nx",
       "[" + longName.substr(0, 4095) + " cut][" + longName.substr(4095) + "][x]"},
  };
  RecordingHost host;
  host.variables["APP"] = "Demo";
  for (const Case& c : cases)
    EXPECT_EQ(Describe(Lines(c.text, &host)), c.lines) << c.text.substr(0, 40);
}

TEST(ScriptText, ValueIsCutAfterExpansion) {
  RecordingHost host;
  host.variables["BIG"] = std::string(3000, 'v');
  const std::vector<Line> lines = Lines("Text=%BIG%%BIG%", &host);
  ASSERT_EQ(lines.size(), 1u);
  // Expansion comes first: 6000 expanded characters are then cut to 4095.
  EXPECT_EQ(lines[0].value, std::string(4095, 'v'));
}

TEST(ScriptText, Fields) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
  } cases[] = {
      {"\"\"", {""}},
      {"\"\"x", {"\"x"}},
      {"a\"\"b", {"a\"b"}},
      {"\"x,y\",c", {"x,y", "c"}},
      {"\"a", {"\"a"}},
      {"a, b", {"a", "b"}},
      {"a ,b", {"a ", "b"}},
      {"a,\t b,,c", {"a", "b", "", "c"}},
      {"\"\",z", {"", "z"}},
      {"p,C:\\A B\\x.exe -s,Sub,Desc,My App", {"p", "C:\\A B\\x.exe -s", "Sub", "Desc", "My App"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fields;
    char field[kScriptLineSize];
    const char* rest = c.value;
    while ((rest = NextScriptField(rest, field)) != nullptr)
      fields.push_back(field);
    EXPECT_EQ(fields, c.fields) << c.value;
  }
  // The "junk" prefill shows that an empty value clears the output field even though the call
  // returns null.
  char field[kScriptLineSize] = "junk";
  EXPECT_EQ(NextScriptField("", field), nullptr);
  EXPECT_STREQ(field, "");
}

// The default budget of 1 << 30 is far larger than any case here, so only the block rules apply.
// The caller owns the returned block and must free it.
std::string Block(const std::string& text, int64_t budget = 1 << 30) {
  char* block = ReadScriptBlock(text.c_str(), &budget);
  std::string result = block;
  FreeMemory(block);
  return result;
}

TEST(ScriptText, Blocks) {
  struct Case {
    std::string text, block;
  } cases[] = {
      {"{\r\nHello  \r\nWorld\r\n}\r\nTitle=x", "Hello\r\nWorld\r\n"},
      {"Hello\nWorld", "Hello\r\nWorld\r\n"},  // no '}': to the end
      {"{\n{\nA=1\n{\n}", "A=1\r\n{\r\n"},
      {"\n{\nx\n}", "\r\n{\r\nx\r\n"},
      {"}\nx", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Block(c.text), c.block) << c.text;

  // A cut line keeps its blanks and is joined to its rest.
  const std::string piece = std::string(4094, 'a') + " ";
  EXPECT_EQ(Block(piece + "b \n}"), piece + "b\r\n");
}

TEST(ScriptText, BlockLimitsAndBudget) {
  std::string text;
  for (int i = 0; i < 20; i++)
    text += std::string(4000, static_cast<char>('a' + i)) + "\n";
  const std::string block = Block(text);
  // Each 4000-character line takes 4002 bytes with CRLF. Sixteen lines make 64032 bytes, and a
  // seventeenth would reach 68034.
  EXPECT_EQ(block.size(), 16u * 4002);  // a 17th line would pass 65,531
  EXPECT_EQ(block.substr(0, 4000), std::string(4000, 'a'));

  // The budget counts the script bytes read; a spent one reads nothing.
  int64_t budget = 10;
  // "12345678\n" uses 9 of the 10 budget bytes. The next line is still read while budget remains,
  // which drives it to -8, and "xyz" is not read.
  char* cut = ReadScriptBlock("12345678\nabcdefgh\nxyz\n", &budget);
  EXPECT_STREQ(cut, "12345678\r\nabcdefgh\r\n");
  EXPECT_LE(budget, 0);
  FreeMemory(cut);
  // A spent budget yields an empty string rather than null, which still has to be freed.
  char* none = ReadScriptBlock("more\n", &budget);
  EXPECT_STREQ(none, "");
  FreeMemory(none);
}

TEST(ScriptText, Unescape) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"Line one\\nLine two", "Line one\nLine two"},
      {"a\\\\nb", "a\\nb"},
      {"c:\\dir", "c:\\dir"},
      {"end\\", "end\\"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // "\n" becomes a newline and "\\" one backslash. Any other backslash, including one at the
    // end, stays as it is.
    UnescapeMessageText(text.data());
    EXPECT_STREQ(text.c_str(), c.result) << c.text;
  }
}

}  // namespace
