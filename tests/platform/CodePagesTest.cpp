// The system's code pages under Wine with its default locale (ANSI 1252,
// OEM 437): OEM and ANSI conversions, wide conversions without best fit,
// failures that leave a terminated empty string, upper-casing and the
// locale's comparison.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

TEST(CodePages, TheDefaultLocaleIsSingleByte) {
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(GetOEMCP(), 437u);
  uint8_t table[kLeadByteTableSize];
  memset(table, 0x77, sizeof table);
  FillLeadByteTable(table);
  for (int i = 0; i < kLeadByteTableSize; i++)
    EXPECT_EQ(table[i], 0) << i;
}

TEST(CodePages, OemAndAnsi) {
  char text[] = "caf\x82";  // "cafe" with an acute accent, in OEM 437
  char ansi[8];
  OemToAnsi(text, ansi);
  EXPECT_STREQ(ansi, "caf\xE9");
  OemToAnsi(text, text);
  EXPECT_STREQ(text, "caf\xE9") << "in place";
  AnsiToOem(text, text);
  EXPECT_STREQ(text, "caf\x82");
  EXPECT_STREQ(OemToAnsiScratch("\x82t\x82"), "\xE9t\xE9");
  const std::string longOem(1500, '\x82');
  EXPECT_EQ(strlen(OemToAnsiScratch(longOem.c_str())), 1023u);
}

TEST(CodePages, WideConversions) {
  char narrow[16];
  EXPECT_TRUE(WideToAnsi(u"caf\u00E9", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "caf\xE9");
  // Fullwidth full stops and backslash: best fit would make them "..\".
  EXPECT_TRUE(WideToAnsi(u"\uFF0E\uFF0E\uFF3Cx", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "???x");
  EXPECT_TRUE(WideToAnsi(u"\u0410\u00C0", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "?\xC0") << "no look-alike for Cyrillic A either";

  EXPECT_FALSE(WideToAnsi(u"abcdef", narrow, 4));
  EXPECT_STREQ(narrow, "") << "a failure leaves the empty string";
  EXPECT_FALSE(WideToAnsi(u"abc", narrow, 0));
  EXPECT_TRUE(WideToAnsi(u"abc", narrow, 4));

  WideChar wide[16];
  EXPECT_TRUE(AnsiToWide("caf\xE9", wide, 16));
  EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
  EXPECT_TRUE(AnsiToWide("\x80", wide, 16));
  EXPECT_EQ(wide[0], 0x20AC) << "the euro sign of 1252";
  EXPECT_FALSE(AnsiToWide("abcdef", wide, 3));
  EXPECT_EQ(wide[0], 0);

  // Only an exact form may name a file; an inexact one still comes out for
  // messages.
  char name[kNameBufferSize];
  EXPECT_TRUE(WideToExactAnsi(u"Gr\u00FC\u00DFe\\caf\u00E9.txt", name));
  EXPECT_STREQ(name,
               "Gr\xFC\xDF"
               "e\\caf\xE9.txt");
  EXPECT_FALSE(WideToExactAnsi(u"\u65E5\u672C.txt", name));
  EXPECT_STREQ(name, "??.txt");
  EXPECT_FALSE(WideToExactAnsi(u"?\uFF1F", name)) << "a real '?' beside a lost character";
  EXPECT_TRUE(WideToExactAnsi(u"", name));
}

TEST(CodePages, CharactersAndComparison) {
  EXPECT_EQ(UpperCaseOemChar(0x82), 0x90) << "OEM e-acute to E-acute";
  EXPECT_EQ(UpperCaseOemChar('a'), 'A');
  EXPECT_EQ(UpperCaseOemChar('1'), '1');
  EXPECT_EQ(UpperCaseAnsiChar(0xE9), 0xC9);
  EXPECT_EQ(UpperCaseAnsiChar(0), 0);
  EXPECT_EQ(UpperChar('i'), 'I');
  EXPECT_EQ(CompareNoCase("\xE9t\xE9", "\xC9T\xC9"), 0);
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_EQ(CompareNoCaseN("Setup.EXE", "setup.exe-more", 9), 0);
  EXPECT_TRUE(StartsWithDriveLetter("c:"));
}

}  // namespace
