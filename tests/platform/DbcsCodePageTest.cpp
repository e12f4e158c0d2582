// The double-byte code page of a Japanese locale (932) under Wine: the
// lead-byte table that main fills, and the narrow scans of names over it,
// where 0x5C is often the trail byte of a character and no separator.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Masks.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// U+8868, a character whose second byte in code page 932 is 0x5C.
const char kTable[] = "\x95\x5C";

class DbcsCodePage : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 932u) << "run with LANG=ja_JP.UTF-8";
    FillLeadByteTable(gLeadByteTable);
  }
};

TEST_F(DbcsCodePage, LeadByteTable) {
  EXPECT_EQ(gLeadByteTable[kMultiByteFlag], 1);
  EXPECT_EQ(gLeadByteTable[0x81], 1);
  EXPECT_EQ(gLeadByteTable[0x95], 1);
  EXPECT_EQ(gLeadByteTable[0xE0], 1);
  EXPECT_EQ(gLeadByteTable[0x5C], 0);
  EXPECT_EQ(gLeadByteTable[0x41], 0);
  EXPECT_EQ(gLeadByteTable[0xA1], 0) << "half-width katakana are single bytes";
}

TEST_F(DbcsCodePage, ConversionsRoundTrip) {
  WideChar wide[8];
  ASSERT_TRUE(AnsiToWide(kTable, wide, 8));
  EXPECT_EQ(std::u16string(wide), u"\u8868");
  char narrow[8];
  ASSERT_TRUE(WideToAnsi(u"\u8868", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, kTable);
  EXPECT_FALSE(WideToAnsi(u"\u8868\u8868", narrow, 4)) << "4 bytes and the terminator need 5";
  EXPECT_STREQ(narrow, "");
}

TEST_F(DbcsCodePage, ScansStepOverTrailBytes) {
  const std::string path = std::string("dir\\") + kTable + "\\name.txt";
  EXPECT_STREQ(FindNamePart(path.c_str()), "name.txt");
  const std::string name = std::string("dir\\") + kTable;
  EXPECT_STREQ(FindNamePart(name.c_str()), kTable);
  char folder[32];
  strcpy(folder, name.c_str());
  TruncateToFolder(folder);
  EXPECT_STREQ(folder, "dir");
  EXPECT_EQ(FindCharDbcs(gLeadByteTable, kTable, '\\'), nullptr);
  EXPECT_TRUE(IsValidFileName(kTable));
  EXPECT_TRUE(MatchMaskToName("*", name.c_str()));
  EXPECT_TRUE(MatchMaskToName("dir", name.c_str()));
}

}  // namespace
