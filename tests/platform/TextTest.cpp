// Text: UTF-8 decoding and encoding, byte pairs, double-byte stepping over a
// synthetic lead-byte table, bounded copies, plain-ASCII tests, decimal
// parsing and FormatString.
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills one unit past size with 0x7777 so a write beyond the bound shows; the result is read up to
// the first zero, so the decoder must also terminate within size.
std::u16string Decode(const std::string& utf8, int size) {
  std::vector<WideChar> out(size + 1, 0x7777);
  Utf8ToWide(utf8.c_str(), out.data(), size);
  EXPECT_EQ(out[size], 0x7777) << "wrote beyond the destination";
  return std::u16string(out.data());
}

TEST(Utf8ToWide, DecodesAndStopsAtTheFirstProblem) {
  struct Case {
    const char* name;
    std::string utf8;
    int size;
    std::u16string expected;
  } cases[] = {
      {"two-byte", "\x41\xC3\xA9", 16, u"A\u00E9"},
      {"three-byte", "\xE2\x82\xAC", 16, u"\u20AC"},
      {"four-byte pair", "\xF0\x9F\x98\x80", 16, u"\xD83D\xDE00"},
      {"pair does not fit", "\x41\xF0\x9F\x98\x80", 3, u"A"},
      {"pair just fits", "\x41\xF0\x9F\x98\x80", 4, u"A\xD83D\xDE00"},
      {"size one", "abc", 1, u""},
      {"fills exactly", "abcdef", 4, u"abc"},
      {"stray continuation", "\x41\x80\x42", 16, u"A"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 16, u""},
      {"lead then terminator", "A\xC3", 16, u"A"},
      {"three-byte cut short", "A\xE2\x82", 16, u"A"},
      {"bad second continuation", "A\xE2\x82\x41", 16, u"A"},
      {"five-byte lead", "A\xF8\x88\x80\x80\x80", 16, u"A"},
      {"overlong kept", std::string("\xC1\x81", 2), 16, u"A"},
      {"encoded surrogate kept", "\xED\xA0\x80", 16, u"\xD800"},
  };
  // Decoding stops at the first invalid sequence and keeps what came before it, terminated. After
  // "A" with size 3, the four-byte sequence needs two units plus the terminator, 4 in all, so the
  // pair is dropped whole rather than split; size 4 fits it. Overlong and surrogate encodings are
  // decoded, not refused: C1 81 gives (0x01 << 6) | 0x01 = 0x41, 'A'.
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.utf8, c.size), c.expected) << c.name;
}

TEST(Utf8ToWide, OverlongNulEndsTheString) {
  std::vector<WideChar> out(8, 0x7777);
  // Since the overlong C0 80 is decoded rather than refused, it yields a zero unit that ends the
  // string before "B".
  Utf8ToWide(
      "A\xC0\x80"
      "B",
      out.data(), 8);
  EXPECT_EQ(out[0], u'A');
  EXPECT_EQ(out[1], 0);  // C0 80 decodes to the character 0
}

TEST(WideToUtf8, EncodesAndRoundTrips) {
  struct Case {
    std::u16string wide;
    int size;
    std::string expected;
  } cases[] = {
      {u"A\u00E9\u20AC", 16, "A\xC3\xA9\xE2\x82\xAC"},
      {u"\xD83D\xDE00", 16, "\xF0\x9F\x98\x80"},
      {u"a\xD800"
       u"b",
       16,
       "a\xEF\xBF\xBD"
       "b"},  // unpaired surrogate
      {u"a\xDC00", 16, "a\xEF\xBF\xBD"},
      {u"ab\u20AC", 5, "ab"},  // the euro's three bytes do not fit in 2
      {u"ab\u20AC", 6, "ab\xE2\x82\xAC"},
      {u"abc", 1, ""},
  };
  // Unpaired surrogates, lead or trail, become EF BF BD, the UTF-8 form of U+FFFD. With size 5,
  // "ab" plus the euro's three bytes and a terminator need 6, so the euro is dropped whole; size 6
  // fits it.
  for (const Case& c : cases) {
    std::vector<char> out(c.size + 1, '#');
    WideToUtf8(c.wide.c_str(), out.data(), c.size);
    EXPECT_EQ(std::string(out.data()), c.expected);
    EXPECT_EQ(out[c.size], '#');
  }
  // The round trip covers the edges of each encoded length: U+00FF (two bytes), U+0800 and U+FFFF
  // (three), and DBFF DFFF, the highest pair (four); 13 bytes plus a terminator fit in 32.
  const std::u16string text = u"x\u00FF\u0800\uFFFF\xDBFF\xDFFF";
  char utf8[32];
  WideToUtf8(text.c_str(), utf8, sizeof utf8);
  WideChar back[16];
  Utf8ToWide(utf8, back, 16);
  EXPECT_EQ(std::u16string(back), text);
}

TEST(BytePairs, ConvertLittleEndianAndStopAtZero) {
  const WideChar wide[] = {0x1234, 0x00FF, 0, 0x5555};
  uint8_t bytes[8];
  memset(bytes, 0xEE, sizeof bytes);
  // Each unit is written low byte first; the zero unit is written as two zero bytes and ends the
  // conversion, so 0x5555 is never written and bytes 6 and 7 keep 0xEE.
  WideToLeBytes(wide, bytes, 4);
  const uint8_t expected[8] = {0x34, 0x12, 0xFF, 0x00, 0x00, 0x00, 0xEE, 0xEE};
  EXPECT_EQ(memcmp(bytes, expected, 8), 0);

  WideChar back[4] = {9, 9, 9, 9};
  LeBytesToWide(bytes, back, 4);
  EXPECT_EQ(back[0], 0x1234);
  EXPECT_EQ(back[1], 0x00FF);
  EXPECT_EQ(back[2], 0);
  EXPECT_EQ(back[3], 9) << "stops after the zero character";

  WideChar two[3] = {9, 9, 9};
  LeBytesToWide(bytes, two, 1);
  EXPECT_EQ(two[1], 9) << "writes no terminator of its own";
}

// A table in which 0x81..0x9F and 0xE0..0xFC are lead bytes, as in the
// Japanese code page, with the multi-byte flag set.
struct DbcsTable {
  // Zero-initialised, so every byte outside the two ranges is a single-byte character.
  uint8_t table[kLeadByteTableSize] = {};
  DbcsTable() {
    for (int b = 0x81; b <= 0x9F; b++)
      table[b] = 1;
    for (int b = 0xE0; b <= 0xFC; b++)
      table[b] = 1;
    table[kMultiByteFlag] = 1;
  }
};

TEST(DoubleByte, StepsOverLeadAndTrailTogether) {
  DbcsTable dbcs;
  const char* text =
      "a\x95\x5C"
      "b\\\x81";
  // 'a' at 0 is one byte; the lead 0x95 at 1 takes 0x5C with it, so the next character is at 3.
  EXPECT_EQ(NextCharDbcs(dbcs.table, text), text + 1);
  EXPECT_EQ(NextCharDbcs(dbcs.table, text + 1), text + 3);
  EXPECT_EQ(NextCharDbcs(dbcs.table, text + 6), text + 7) << "a lead byte before the terminator";
  // 0x5C is a trail byte at 2; the real backslash is at 4.
  EXPECT_EQ(FindCharDbcs(dbcs.table, text, '\\'), text + 4);
  EXPECT_EQ(FindLastCharDbcs(dbcs.table, text, '\\'), text + 4);
  EXPECT_EQ(FindCharDbcs(dbcs.table, "\x95\x5C", '\\'), nullptr);
  EXPECT_EQ(FindLastCharDbcs(dbcs.table, "x", '\\'), nullptr);
  // A lead byte at 2 right before the terminator is found as a character of its own; the
  // terminator is not taken as its trail byte.
  const char* lone = "ab\x95";
  EXPECT_EQ(FindCharDbcs(dbcs.table, lone, 0x95), lone + 2)
      << "a lead byte before the terminator is a character";

  // Without the multi-byte flag every byte is one character.
  dbcs.table[kMultiByteFlag] = 0;
  // With the flag cleared, 0x95 steps one byte and the 0x5C at 2 is a real backslash.
  EXPECT_EQ(NextCharDbcs(dbcs.table, text + 1), text + 2);
  EXPECT_EQ(FindCharDbcs(dbcs.table, text, '\\'), text + 2);
}

TEST(BoundedCopies, NeverWriteBeyondTheirBound) {
  struct Case {
    const char* source;
    size_t size;
    const char* expected;
  } cases[] = {{"abcdef", 4, "abc"}, {"abcdef", 1, ""}, {"ab", 8, "ab"}, {"abc", 4, "abc"}};
  // At most size bytes are written, terminator included: "abcdef" in 4 gives "abc", in 1 only the
  // terminator, and out[size] stays '#'.
  for (const Case& c : cases) {
    char out[16];
    memset(out, '#', sizeof out);
    EXPECT_EQ(CopyStringTruncated(out, c.source, c.size), out);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(out[c.size], '#');
  }
  char untouched[2] = {'#', '#'};
  // With size 0 nothing is written, not even a terminator.
  CopyStringTruncated(untouched, "abc", 0);
  EXPECT_EQ(untouched[0], '#');

  char out[8];
  memset(out, '#', sizeof out);
  // At most n characters are copied and the result is one past the last written: "ab" with 3
  // copies its terminator too, while "abcdef" with 3 stops with no terminator.
  EXPECT_EQ(CopyStringN(out, "ab", 3), out + 3) << "copies the terminator";
  EXPECT_EQ(memcmp(out, "ab\0#", 4), 0);
  memset(out, '#', sizeof out);
  EXPECT_EQ(CopyStringN(out, "abcdef", 3), out + 3);
  EXPECT_EQ(memcmp(out, "abc#", 4), 0) << "no terminator added";

  WideChar wide[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(CopyWideN(wide, u"xy", 0), wide);
  EXPECT_EQ(wide[0], '#');
  // With n 8 on a 4-unit array the copy stops after the terminator and pads nothing, returning
  // wide + 3.
  EXPECT_EQ(CopyWideN(wide, u"xy", 8), wide + 3);
  EXPECT_EQ(std::u16string(wide), u"xy");
  WideChar truncated[3];
  // Three units hold "ab" and the terminator.
  CopyWideTruncated(truncated, u"abcdef", 3);
  EXPECT_EQ(std::u16string(truncated), u"ab");
  EXPECT_EQ(WideLength(u"abc"), 3u);
  // A null pointer gives an empty string, not a null result.
  EXPECT_EQ(WideOrEmpty(nullptr)[0], 0);
}

TEST(Characters, PlainAsciiAndDecimals) {
  // Space to 0x7F count as plain; a control character such as tab or 0x1F, or any byte from 0x80
  // up, does not.
  EXPECT_TRUE(IsPlainAscii(""));
  EXPECT_TRUE(IsPlainAscii("abc ~\x7F"));
  EXPECT_FALSE(IsPlainAscii("a\tb"));
  EXPECT_FALSE(IsPlainAscii("a\x80"));
  EXPECT_TRUE(IsPlainAsciiW(u"abc"));
  EXPECT_FALSE(IsPlainAsciiW(u"a\u00E9"));
  EXPECT_FALSE(IsPlainAsciiW(u"a\x1F"));

  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {{"12ab", 12},      {"-5", 0}, {"", 0}, {" 7", 0}, {"4294967295", 4294967295u},
               {"4294967296", 0}, {"007", 7}};
  // Leading digits are read up to the first other character; a leading '-' or space gives 0, and
  // so does a value past 4294967295, rather than wrapping; leading zeros are fine.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    std::u16string wide(c.text, c.text + strlen(c.text));
    EXPECT_EQ(ParseDecimalW(wide.c_str()), c.value) << c.text;
  }
  EXPECT_EQ(UpperChar('i'), 'I');
  EXPECT_EQ(UpperChar('a'), 'A');
  EXPECT_EQ(UpperChar('1'), '1');
  EXPECT_EQ(CompareNoCase("ABC", "abc"), 0);
  EXPECT_LT(CompareNoCase("abc", "abd"), 0);
  EXPECT_GT(CompareNoCase("abd", "ABC"), 0);
  EXPECT_EQ(CompareNoCaseN("abcX", "ABCy", 3), 0);
  // With n 3 but "ab" ending at 2, its terminator is compared with 'c', so the two differ.
  EXPECT_NE(CompareNoCaseN("ab", "abc", 3), 0) << "a shorter string takes part up to its end";
  EXPECT_EQ(CompareNamesNoCase("Dir\\File", "dir\\file"), 0);
  EXPECT_TRUE(SupportsWideNames());
}

// The buffer has 8 spare '#' bytes past size, all of which must stay untouched; with size 0 no
// terminator can be written, so nothing is read back, and otherwise the returned length must equal
// strlen of the output.
std::string Format(size_t size, const char* format, ...) {
  std::vector<char> out(size + 8, '#');
  va_list args;
  va_start(args, format);
  const int length = FormatStringV(out.data(), size, format, args);
  va_end(args);
  for (size_t i = size; i < out.size(); i++)
    EXPECT_EQ(out[i], '#') << "wrote beyond " << size;
  if (size == 0)
    return "";
  EXPECT_EQ(static_cast<size_t>(length), strlen(out.data()));
  return out.data();
}

TEST(FormatString, DirectivesOfTheMessages) {
  EXPECT_EQ(Format(64, "Cannot open %s", "a.txt"), "Cannot open a.txt");
  EXPECT_EQ(Format(64, "%.*s|", 3, "abcdef"), "abc|");
  EXPECT_EQ(Format(64, "%.*s|", 0, "abcdef"), "|");
  EXPECT_EQ(Format(64, "%.*s|", -1, "abc"), "abc|") << "a negative precision is none";
  EXPECT_EQ(Format(64, "%.*s|", 10, "ab"), "ab|");
  EXPECT_EQ(Format(64, "%.2s%s", "xyz", "!"), "xy!");
  EXPECT_EQ(Format(64, "%08x", 0x1234abu), "001234ab");
  EXPECT_EQ(Format(64, "%08X", 0xDEADBEEFu), "DEADBEEF");
  EXPECT_EQ(Format(64, "%d %d %d", 0, -42, INT32_MIN), "0 -42 -2147483648");
  EXPECT_EQ(Format(64, "%u %i", 4294967295u, 17), "4294967295 17");
  EXPECT_EQ(Format(64, "%c%c", 'o', 'k'), "ok");
  // With %05d the sign comes first and zeros fill up to the width: -42 gives "-0042".
  EXPECT_EQ(Format(64, "%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
  EXPECT_EQ(Format(64, "%6s|%-6s|", "ab", "ab"), "    ab|ab    |");
  // The 0x or 0X prefix is not added to a zero value.
  EXPECT_EQ(Format(64, "%#x %#X %#x", 255u, 255u, 0u), "0xff 0XFF 0");
  EXPECT_EQ(Format(64, "%.3d", 7), "007");
  EXPECT_EQ(Format(64, "%ld %hd", 5, 6), "5 6");
  // An unknown directive writes its letter without the '%', and a '%' at the end of the format
  // writes nothing.
  EXPECT_EQ(Format(64, "100%% %q"), "100% q");
  EXPECT_EQ(Format(64, "%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(Format(64, "end %"), "end ");
}

TEST(FormatString, EnforcesTheDestinationSizeAndTheLimit) {
  // Output is cut to size - 1 characters plus a terminator: 6 gives "abcde", and padding is cut
  // the same way.
  EXPECT_EQ(Format(6, "%s", "abcdefgh"), "abcde");
  EXPECT_EQ(Format(1, "%s", "abc"), "");
  EXPECT_EQ(Format(0, "%s", "abc"), "");
  EXPECT_EQ(Format(4, "%08x", 1u), "000");
  EXPECT_EQ(Format(4, "%10s", "a"), "   ");

  const std::string big(3000, 'x');
  // Output is capped at kFormatLimit - 1 characters even with a 2000-byte destination, both for a
  // long argument and for a huge width.
  EXPECT_EQ(Format(2000, "%s", big.c_str()).size(), kFormatLimit - 1);
  EXPECT_EQ(Format(2000, "%999999999d", 1).size(), kFormatLimit - 1);

  char out[16];
  // The returned length excludes the terminator.
  EXPECT_EQ(FormatString(out, sizeof out, "%s=%d", "n", 5), 3);
  EXPECT_STREQ(out, "n=5");
}

TEST(FormatString, TellsWhetherTwoFormatsReadTheSameArguments) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Extracting %s", "Entpacke %s", true},
      {"Cannot open %s",
       "%s kann nicht ge\xf6"
       "ffnet werden",
       true},
      {"no directive", "100%% fertig", true},
      {"no directive", "50% f", true},  // an unknown letter reads nothing
      {"%d of %s", "%x von %s", true},  // both read a 32-bit number
      {"%c", "%05u", true},
      {"%.*s", "%-10.*s", true},
      {"end %", "end", true},
      {"Extracting %s", "Entpacke %d", false},
      {"Extracting %s", "Entpacke %s %s", false},
      {"Extracting %s", "Entpacke", false},
      {"Not enough memory", "%s", false},
      {"%.*s", "%s", false},
      {"%.*s", "%d%s", true},  // the same arguments, read differently
      {"%s %d", "%d %s", false},
      {"end %.*", "end %d", true},  // a ".*" before the end still reads its number
  };
  // Each pair is checked in both orders, so the comparison must be symmetric. Only the sequence of
  // argument kinds matters: %d, %x, %c and %u all read a 32-bit number, ".*" reads a number before
  // its string, so "%.*s" matches "%d%s"; "%%" and unknown letters read nothing, and a trailing
  // "%.*" still reads its number.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatsReadSameArguments(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(FormatsReadSameArguments(c.b, c.a), c.same) << c.b << " | " << c.a;
  }
}

}  // namespace
