// The last check on output names: nothing that still reaches the destination
// itself or above it passes, in either form.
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

// A lead byte followed by a trail byte equal to '\' is one character: the
// dots after it start no component of their own.
TEST(OutputNameTest, NarrowWalkStepsOverDoubleByteCharacters) {
  uint8_t saved[kLeadByteTableSize];
  memcpy(saved, gLeadByteTable, sizeof(saved));
  gLeadByteTable[0x81] = 1;
  gLeadByteTable[kMultiByteFlag] = 1;
  EXPECT_TRUE(IsSafeOutputName("\x81\\.."));
  EXPECT_FALSE(IsSafeOutputName("\x81\\\\.."));
  memcpy(gLeadByteTable, saved, sizeof(saved));
  EXPECT_FALSE(IsSafeOutputName("\x81\\.."));
}

}  // namespace
