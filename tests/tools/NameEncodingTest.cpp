// The name-field forms: the compressed wide name against hand-worked
// encodings (each opcode, the correction byte, a second flag byte), a round
// trip through a decoder written from the format's opcode table, and the
// UTF-8/UTF-16 conversions.
#include <gtest/gtest.h>

#include <random>

#include "tools/writer/NameEncoding.h"

using namespace yulwriter;

namespace {

using Bytes = std::vector<uint8_t>;

struct CompressedCase {
  const char* what;
  std::string narrow;
  std::u16string wide;
  Bytes encoded;
};

TEST(CompressedName, HandWorkedEncodings) {
  const CompressedCase cases[] = {
      // H = 04; flag 00 01 .. ..: opcode 0 'a', opcode 1 (04)31
      {"opcodes 0 and 1", "a_", u"a\u0431", {0x04, 0x10, 0x61, 0x31}},
      // high bytes 04 and 05 once each: H is the lower; flag 01 10: 31, then 61 05
      {"opcode 2", "__", u"\u0431\u0561", {0x04, 0x60, 0x31, 0x61, 0x05}},
      // no non-zero high byte: H = 0; flag 11: run of 2 + 2 equal to the narrow bytes
      {"opcode 3 without correction", "abcd", u"abcd", {0x00, 0xC0, 0x02}},
      // 8F 90 91 + 0x90 = 1F 20 21 under H = 04: run of 1 + 2 with bit 7, then c
      {"opcode 3 with correction", "\x8F\x90\x91", u"\u041F\u0420\u0421", {0x04, 0xC0, 0x81, 0x90}},
      // flag 11 11 00 10: "ab" as a run, the corrected run, 'x', then 0561
      {"all four in one group",
       "ab\x8F\x90\x91__",
       u"ab\u041F\u0420\u0421x\u0561",
       {0x04, 0xF2, 0x00, 0x81, 0x90, 0x78, 0x61, 0x05}},
      // five single characters: the fifth opcode needs a new flag byte
      {"second flag byte", "_____", u"aXbYc", {0x00, 0x00, 0x61, 0x58, 0x62, 0x59, 0x00, 0x63}},
      // a run is never longer than 129: 130 equal characters take 129 + 1
      {"longest run", std::string(130, 'z'), std::u16string(130, u'z'), {0x00, 0xC0, 0x7F, 0x7A}},
      {"empty name", "", u"", {0x00}},
  };
  for (const CompressedCase& c : cases)
    EXPECT_EQ(EncodeCompressedName(c.narrow, c.wide), c.encoded) << c.what;
}

// The decoder of the format's opcode table, over the whole name field.
std::u16string Decode(const Bytes& field, size_t zeroAt) {
  const uint8_t* enc = field.data() + zeroAt + 1;
  const size_t size = field.size() - zeroAt - 1;
  auto at = [&](size_t i) -> uint8_t { return i < size ? enc[i] : 0; };
  auto ref = [&](size_t j) -> uint8_t { return j < field.size() ? field[j] : 0; };
  std::u16string out;
  const uint8_t high = at(0);
  size_t i = 1;
  int bits = 0;
  uint8_t flags = 0;
  while (i < size) {
    if (bits == 0) {
      flags = at(i++);
      bits = 8;
    }
    switch (flags >> 6) {
      case 0:
        out += char16_t(at(i++));
        break;
      case 1:
        out += char16_t(high << 8 | at(i++));
        break;
      case 2:
        out += char16_t(at(i) | at(i + 1) << 8);
        i += 2;
        break;
      default: {
        const uint8_t length = at(i++);
        const uint8_t correction = (length & 0x80) ? at(i++) : 0;
        for (int n = (length & 0x7F) + 2; n > 0; n--) {
          const size_t j = out.size();
          out += (length & 0x80) ? char16_t(high << 8 | uint8_t(ref(j) + correction))
                                 : char16_t(ref(j));
        }
      }
    }
    flags = static_cast<uint8_t>(flags << 2);
    bits -= 2;
  }
  return out;
}

TEST(CompressedName, RandomNamesDecodeBack) {
  std::mt19937 rng(7);
  const char16_t alphabet[] = {u'a',   u'b',   u'.',   u'\\',  0x0410, 0x0411,
                               0x0430, 0x0561, 0x4E2D, 0x00E9, 0xD83D};
  for (int round = 0; round < 2000; round++) {
    std::u16string wide;
    std::string narrow;
    const int length = rng() % 40;
    for (int k = 0; k < length; k++) {
      const char16_t c = alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      wide += c;
      // The narrow twin: sometimes the low byte shifted by a constant, as
      // an OEM code page holds a script, sometimes a stand-in.
      narrow += rng() % 3 == 0 ? '_' : static_cast<char>((c & 0xFF) - 0x60);
    }
    const Bytes field = BuildNameField(NameForm::Compressed, narrow, wide);
    ASSERT_EQ(field[narrow.size()], 0);
    EXPECT_EQ(Decode(field, narrow.size()), wide) << "round " << round;
  }
}

TEST(NameField, Forms) {
  EXPECT_EQ(BuildNameField(NameForm::Narrow, "a\\b", u"ignored"), (Bytes{'a', '\\', 'b'}));
  // UTF-8: the field has no zero byte
  EXPECT_EQ(BuildNameField(NameForm::Utf8, "", u"\u00E9\\x"), (Bytes{0xC3, 0xA9, '\\', 'x'}));
  // Compressed with no narrow name given: ASCII kept, the rest '_'
  EXPECT_EQ(BuildNameField(NameForm::Compressed, "", u"a\u0431"),
            (Bytes{'a', '_', 0, 0x04, 0x10, 0x61, 0x31}));
}

TEST(TextConversion, Utf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case both[] = {
      {"A", u"A"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},                    // a surrogate pair
      {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},  // a lone surrogate, as is
  };
  for (const Case& c : both) {
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
  // invalid, overlong, truncated and beyond U+10FFFF: one U+FFFD per bad byte
  EXPECT_EQ(Utf8ToUtf16("a\x80"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToLeBytes(u"A\u0431"), (Bytes{0x41, 0x00, 0x31, 0x04}));
}

}  // namespace
