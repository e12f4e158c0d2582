// The writer's findings on a setup script: each kind of line that the
// module ignores or reads otherwise than it looks, on its line, and none on
// the lines that the module reads as they look.
#include <gtest/gtest.h>

#include <utility>

#include "tools/writer/ScriptCheck.h"

using namespace yulwriter;

namespace {

// Joins each finding as "line: message" on its own line, so a failing assertion below prints
// everything CheckScript reported, not only the mismatched entry.
std::string Describe(const std::vector<ScriptFinding>& findings) {
  std::string out;
  for (const ScriptFinding& f : findings)
    out += std::to_string(f.line) + ": " + f.message + "\n";
  return out;
}

// Concatenates text count times; a count of zero or less yields an empty string.
std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; i++)
    out += text;
  return out;
}

TEST(ScriptCheck, FindingsByLine) {
  const std::string e = "\xC3\xA9";  // é
  const std::string longLines = Repeat(Repeat("a", 4000) + "\n", 20);
  struct Case {
    std::string script;
    // Passed straight to CheckScript as its second argument; the cases holding é set it. With it,
    // 4000 é (8000 bytes) draw no finding, while 4100 exceed 4095 characters.
    bool unicode;
    // each finding's line and a part of its message
    std::vector<std::pair<int, std::string>> findings;
  } cases[] = {
      {"Title=Demo\r\nTEXT=Hello\r\n\r\n  \r\nSavePath\r\nText\r\n{\r\nWelcome\r\n}\r\n"
       "License=Terms\r\n{\r\nYou accept.\r\n}\r\nOverwrite=2\r\nShortcut=D, app.exe\r\n",
       false,
       {}},
      {"Title=Demo\nTitel=Demo\n", false, {{2, "unknown command \"Titel\""}}},
      {"Title=Demo\nWelcome", false, {{2, "unknown command \"Welcome\""}}},
      {"Path = C:\\x\n Text=Hello\n",
       false,
       {{1, "reads \"Path \", which names no command"}, {2, "blanks around the command's name"}}},
      {"Silent= 1\nTitle=\tCaf" + e,
       true,
       {{1, "reads the value \" 1\", blank included"}, {2, "the value \"\tCaf" + e + "\""}}},
      {"Overwrite=3\n", false, {{1, "\"Overwrite\" does nothing with the value \"3\""}}},
      {"Caf" + e + "=1\n", true, {{1, "unknown command \"Caf" + e + "\""}}},
      {"Title=A\nText\n{\nHello\n", false, {{2, "never closed"}}},
      {"License=Terms\nYou accept.", false, {{1, "never closed"}}},
      {"Text\n{\nTitle=Welcome\n}\nTitle=Demo\n", false, {{3, "of the block of line 1"}}},
      {"Text=Hello\n{\nWorld\n}\n",
       false,
       {{2, "unknown command \"{\""}, {3, "unknown command \"World\""}, {4, "\"}\""}}},
      {"Text\n" + longLines + "}\n",
       false,
       {{1, "cut before line 18"},
        {18, "unknown command"},
        {19, "unknown command"},
        {20, "unknown command"},
        {21, "unknown command"},
        {22, "unknown command \"}\""}}},
      {"Title=A\rPath=App\r\n",
       false,
       {{2, "drops this line's first character, \"P\""}, {2, "unknown command \"ath\""}}},
      {"Title=A\r" + e + "\r\n", true, {{2, "first character, \"" + e + "\""}}},
      {"Text=" + Repeat("a", 5000) + "\nTitle=Demo\n", false, {{1, "longer than 4095"}}},
      // The module's text holds one byte for each of these characters.
      {"Text=" + Repeat(e, 4000) + "\n", true, {}},
      {"Text=" + Repeat(e, 4100) + "\n", true, {{1, "longer than 4095"}}},
      {std::string("Title=A\n\0Titel=B", 16), false, {{2, "a NUL character"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    const std::vector<ScriptFinding> found = CheckScript(c.script, c.unicode);
    // ASSERT ends this case on a count mismatch, so the index loop below never reads past
    // c.findings.
    ASSERT_EQ(found.size(), c.findings.size()) << Describe(found);
    for (size_t i = 0; i < found.size(); i++) {
      EXPECT_EQ(found[i].line, c.findings[i].first) << Describe(found);
      // Only a part of each message is matched, so the wording around it may change; findings are
      // compared by index, so they must come in the listed order, which is by line here.
      EXPECT_NE(found[i].message.find(c.findings[i].second), std::string::npos) << Describe(found);
    }
  }
}

}  // namespace
