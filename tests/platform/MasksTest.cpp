// Wildcard and mask matching: the wildcard rules with their extension
// shortcuts, and the folder rules of masks against archived names.
#include "platform/Masks.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/Text.h"

namespace {

// The matcher in its plain recursive form, exponential in the stars: the
// module's matcher must give exactly its results.
bool RecursiveMatch(const char* mask, const char* name) {
  // Both sides pass through UpperCaseAnsiChar before comparing, so letter case never decides a
  // match.
  auto upper = [](char c) { return UpperCaseAnsiChar(static_cast<uint8_t>(c)); };
  for (;;) {
    const uint8_t n = upper(*name);
    const uint8_t m = upper(*mask++);
    if (m == '\0')
      return n == '\0';
    // '?' takes one character, never the end of the name.
    if (m == '?') {
      if (n == '\0')
        return false;
      name++;
      continue;
    }
    // A final star takes the rest; the shortcuts below handle ".*", "." and a literal extension on
    // a name with exactly one dot, and any other tail is tried at each position before the end.
    if (m == '*') {
      if (*mask == '\0')
        return true;
      if (*mask == '.') {
        const char* dot = strchr(name, '.');
        if (strcmp(mask, ".*") == 0)
          return true;
        if (strcmp(mask, ".") == 0)
          return dot == nullptr || dot[1] == '\0';
        if (dot != nullptr && strpbrk(mask + 1, "*?") == nullptr && strchr(dot + 1, '.') == nullptr)
          return CompareNames(mask + 1, dot + 1) == 0;
      }
      // The end position is never tried, so a** does not match a although a* does.
      for (; *name != '\0'; name++)
        if (RecursiveMatch(mask, name))
          return true;
      return false;
    }
    if (m == n) {
      name++;
      continue;
    }
    // A '.' in the mask may stand for the end of the name: abc. matches abc, with the rest of the
    // mask then matched against nothing.
    return m == '.' && n == '\0' && RecursiveMatch(mask, name);
  }
}

// Every mask of up to four symbols over a small alphabet against every name
// of up to four characters, and longer mixed ones: the same answers.
TEST(MatchWildcard, SameResultsAsTheRecursiveForm) {
  const char symbols[] = {'*', '?', '.', 'a', 'B'};
  const char letters[] = {'a', 'b', '.'};
  std::vector<std::string> masks{""}, names{""};
  // Each length grows from the one before: 1 + 5 + 25 + 125 + 625 = 781 masks, and the loop below
  // gives 1 + 3 + 9 + 27 + 81 = 121 names.
  for (size_t length = 0, from = 0; length < 4; length++) {
    const size_t to = masks.size();
    for (size_t k = from; k < to; k++)
      for (char c : symbols)
        masks.push_back(masks[k] + c);
    from = to;
  }
  for (size_t length = 0, from = 0; length < 4; length++) {
    const size_t to = names.size();
    for (size_t k = from; k < to; k++)
      for (char c : letters)
        names.push_back(names[k] + c);
    from = to;
  }
  for (const char* extra : {"*a*b*.c", "a*.*b", "*.b.a", "*?*.", "*b?.a*", "?*.*.?"})
    masks.push_back(extra);
  for (const char* extra : {"ab.ba.ab", "aaab.b", "b.a.b.a.", "abab.", ".a"})
    names.push_back(extra);
  // Reports at most 20 differing pairs while still counting all of them.
  int differences = 0;
  for (const std::string& mask : masks)
    for (const std::string& name : names)
      if (MatchWildcard(mask.c_str(), name.c_str()) != RecursiveMatch(mask.c_str(), name.c_str()) &&
          ++differences <= 20)
        ADD_FAILURE() << mask << " / " << name;
  EXPECT_EQ(differences, 0);
}

// The recursive form takes minutes over this (stars that each try every
// position); the bounded matcher answers at once.
TEST(MatchWildcard, ManyStarsOverALongNameStayCheap) {
  // With a mask ending in b nothing can match, so the recursive form would try every split of the
  // stars before failing.
  const std::string name(1023, 'a');
  EXPECT_FALSE(MatchWildcard("*a*a*a*a*a*a*a*a*a*a*b", name.c_str()));
  EXPECT_TRUE(MatchWildcard("*a*a*a*a*a*a*a*a*a*a*a", name.c_str()));
  EXPECT_FALSE(MatchWildcard("a*aaaaaaaaaa*aaaaaaaaa*c", name.c_str()));
  EXPECT_FALSE(MatchWildcard(std::string(4000, '*').append("b").c_str(), name.c_str()));
}

// a.b.txt has two dots, so *.txt matches it through the general search, not the extension
// shortcut.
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

// A folder mask selects the folder and all below it with either separator, a wildcard file mask
// reaches into subfolders, a plain name matches only in place, and __yul_ names in any case escape
// wildcards unless named exactly.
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
  // A 1000-character folder and a 22-character file make 1023 characters in all.
  const std::string folderName = std::string(1000, 'd') + "\\" + std::string(22, 'f');
  EXPECT_TRUE(MatchMaskToName("*", name.c_str()));
  EXPECT_TRUE(MatchMaskToName("*", folderName.c_str()));
  EXPECT_FALSE(MatchMaskToName(name.c_str(), "a"));
}

TEST(CompareNames, IgnoreCase) {
  EXPECT_EQ(CompareNames("ReadMe.TXT", "readme.txt"), 0);
  EXPECT_NE(CompareNames("a", "b"), 0);
  // Only the first three characters count; for ab against abc the third is the end of ab against
  // c, so they differ.
  EXPECT_EQ(CompareNamesN("abcX", "ABCy", 3), 0);
  EXPECT_NE(CompareNamesN("ab", "abc", 3), 0);
}

}  // namespace
