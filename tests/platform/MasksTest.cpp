// Wildcard and mask matching: the wildcard rules with their extension
// shortcuts, and the folder rules of masks against archived names.
#include "platform/Masks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MatchWildcard, Rules) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "anything", true},
      {"*", "", true},
      {"*.*", "readme", true},
      {"*.*", "a.b.c", true},
      {"*.", "abc", true},
      {"*.", "abc.", true},
      {"*.", "a.b", false},
      {"abc.", "abc", true},
      {"abc.", "abcd", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?", "", false},
      {"*.txt", "A.TXT", true},
      {"*.txt", ".txt", true},
      {"*.txt", "a.txtx", false},
      {"*.txt", "a.b.txt", true},
      {"*.t", "a.b.t", true},
      {"*.t?t", "A.TXT", true},
      {"a**", "a", false},
      {"a*", "a", true},
      {"a*c", "abbbc", true},
      {"a*c", "abbbd", false},
      {"ABC", "abc", true},
      {"abc", "abcd", false},
      {"", "", true},
      {"", "a", false},
      {"*b*", "abc", true},
      {"*x*", "abc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
  }
}

TEST(MatchMaskToName, FolderRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool selected;
  } cases[] = {
      {"*", "b.txt", true},
      {"*", "a\\b.txt", true},
      {"dir", "dir\\file", true},
      {"dir", "dir", true},
      {"dir", "dir/file", true},
      {"dir", "dirx\\file", false},
      {"DIR", "dir\\file", true},
      {"dir\\", "dir\\file", true},
      {"dir\\*.txt", "dir\\sub\\a.txt", true},
      {"dir\\*.txt", "dir\\a.txt", true},
      {"dir\\*.txt", "other\\a.txt", false},
      {"dir\\a.txt", "other\\dir\\a.txt", false},
      {"dir\\a.txt", "dir\\a.txt", true},
      {"a.txt", "a.txt", true},
      {"a.txt", "dir\\a.txt", false},
      {"*.txt", "dir\\a.txt", true},
      {"*", "__YUL_setup.exe", false},
      {"*", "dir\\__yul_x", false},
      {"__yul_x", "__yul_x", true},
      {"*.exe", "__yul_x.exe", false},
      {"d*\\*.txt", "dx\\a.txt", true},
      {"d*\\*.txt", "e\\a.txt", false},
      {"dir\\sub", "dir", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchMaskToName(c.mask, c.name), c.selected) << c.mask << " / " << c.name;
  }
}

TEST(MatchMaskToName, LongNamesStayInBounds) {
  const std::string name(1023, 'a');
  const std::string folderName = std::string(1000, 'd') + "\\" + std::string(22, 'f');
  EXPECT_TRUE(MatchMaskToName("*", name.c_str()));
  EXPECT_TRUE(MatchMaskToName("*", folderName.c_str()));
  EXPECT_FALSE(MatchMaskToName(name.c_str(), "a"));
}

TEST(CompareNames, IgnoreCase) {
  EXPECT_EQ(CompareNames("ReadMe.TXT", "readme.txt"), 0);
  EXPECT_NE(CompareNames("a", "b"), 0);
  EXPECT_EQ(CompareNamesN("abcX", "ABCy", 3), 0);
  EXPECT_NE(CompareNamesN("ab", "abc", 3), 0);
}

}  // namespace
