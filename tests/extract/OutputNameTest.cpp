// The last checks on output names: nothing that still reaches the
// destination itself or above it passes, in either form; a ':' never stays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extract/OutputName.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct NameCase {
  const char* name;
  bool safe;
};

const NameCase kNames[] = {
    {"x", true},        {"dir\\file.txt", true},
    {"a/b/c", true},    {".hidden", true},
    {"a.b\\..c", true}, {"x.\\y", true},
    {"", false},        {".", false},
    {"..", false},      {"x\\..", false},
    {"x/..", false},    {"a\\.\\b", false},
    {"..\\x", false},   {"a\\..\\..", false},
    {"x\\", true},      {"...", false},  // trimmed to nothing by the file system
    {".. \\x", false},                   // trimmed to ".."
    {"a\\ .", false},
};

TEST(OutputNameTest, RejectsDotComponentsInBothForms) {
  for (const NameCase& c : kNames) {
    EXPECT_EQ(IsSafeOutputName(c.name), c.safe) << c.name;
    EXPECT_EQ(IsSafeOutputNameW(Wide(c.name).c_str()), c.safe) << c.name;
  }
}

struct RepairCase {
  const char* name;
  const char* repaired;
  bool stream;
};

const RepairCase kRepairs[] = {
    {"plain.txt", "plain.txt", false},
    {"dir\\file.txt", "dir\\file.txt", false},
    {":x", "_x", true},  // a stream of the destination itself
    {"readme.txt:s", "readme.txt_s", true},
    {"sub:s\\file", "sub_s\\file", true},
    {"..:x", ".._x", true},
    {":$INDEX_ALLOCATION\\y", "_$INDEX_ALLOCATION\\y", true},
    {"12:30 notes.txt", "12_30 notes.txt", true},
    {"a?b*c<d>e|f\"g", "a_b_c_d_e_f_g", false},
    {"tab\there", "tab_here", false},
    {"dir \\x", "dir_\\x", false},
    {"dir /x", "dir_/x", false},
    {"end ", "end ", false},
};

TEST(OutputNameTest, RepairTurnsEveryRefusedCharacterAndColonIntoUnderscore) {
  for (const RepairCase& c : kRepairs) {
    char narrow[64];
    strcpy(narrow, c.name);
    std::u16string wide = Wide(c.name);
    EXPECT_EQ(HasStreamSeparator(c.name), c.stream) << c.name;
    EXPECT_EQ(HasStreamSeparatorW(wide.c_str()), c.stream) << c.name;
    const bool changes = strcmp(c.name, c.repaired) != 0;
    EXPECT_EQ(OutputNameNeedsRepair(c.name), changes) << c.name;
    EXPECT_EQ(OutputNameNeedsRepairW(wide.c_str()), changes) << c.name;
    RepairOutputName(narrow);
    RepairOutputNameW(&wide[0]);
    EXPECT_STREQ(narrow, c.repaired) << c.name;
    EXPECT_EQ(wide, Wide(c.repaired)) << c.name;
  }
}

// A lead byte followed by a trail byte equal to '\' is one character: the
// dots after it start no component of their own, and a trail byte equal to
// a refused character stays.
TEST(OutputNameTest, NarrowWalkStepsOverDoubleByteCharacters) {
  uint8_t saved[kLeadByteTableSize];
  memcpy(saved, gLeadByteTable, sizeof(saved));
  gLeadByteTable[0x81] = 1;
  gLeadByteTable[kMultiByteFlag] = 1;
  EXPECT_TRUE(IsSafeOutputName("\x81\\.."));
  EXPECT_FALSE(IsSafeOutputName("\x81\\\\.."));
  char name[] = "\x81|a|";  // the first '|' is a trail byte
  EXPECT_TRUE(OutputNameNeedsRepair(name));
  RepairOutputName(name);
  EXPECT_STREQ(name, "\x81|a_");
  memcpy(gLeadByteTable, saved, sizeof(saved));
  EXPECT_FALSE(IsSafeOutputName("\x81\\.."));
}

}  // namespace
