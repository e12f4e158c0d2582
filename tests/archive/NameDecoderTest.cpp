// The compressed wide-name decoder, on exact-size buffers so that any read
// past the encoded bytes or the name field shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/NameDecoder.h"

namespace {

struct DecodeCase {
  const char* what;
  std::vector<uint8_t> field;    // the name field as read (reference of runs)
  std::vector<uint8_t> encoded;  // the bytes after the zero byte
  std::u16string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

std::u16string Decode(const std::vector<uint8_t>& field, const std::vector<uint8_t>& encoded,
                      int capacity = 1024) {
  // Exact-size heap copies: no slack for a stray read to land in.
  std::vector<uint8_t> fieldCopy(field);
  std::vector<uint8_t> encodedCopy(encoded);
  std::vector<WideChar> out(capacity, 0x7777);
  NameDecoder decoder;
  decoder.Decode(fieldCopy.data(), static_cast<int>(fieldCopy.size()), encodedCopy.data(),
                 static_cast<int>(encodedCopy.size()), out.data(), capacity);
  std::u16string result;
  for (int i = 0; i < capacity && out[i] != 0; ++i)
    result.push_back(static_cast<char16_t>(out[i]));
  return result;
}

class NameDecoderCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(NameDecoderCases, DecodesAsSpecified) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Decode(c.field, c.encoded), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, NameDecoderCases,
    testing::Values(
        DecodeCase{"low byte, then shared high byte", {'x'}, {0x04, 0x10, 0x61, 0x31}, u"a\u0431"},
        DecodeCase{"run without correction widens the field",
                   {'a', 'b', 'c', 'd'},
                   {0x00, 0xC0, 0x02},
                   u"abcd"},
        DecodeCase{"run with correction adds and takes the high byte",
                   {'a', 'b', 'c'},
                   {0x04, 0xC0, 0x81, 0x10},
                   u"\u0471\u0472\u0473"},
        DecodeCase{"full character from two operands", {}, {0x00, 0x80, 0x34, 0x12}, u"\u1234"},
        DecodeCase{"second operand past the end reads as 0", {}, {0x00, 0x80, 0x34}, u"\u0034"},
        DecodeCase{"only the high byte: empty", {'a'}, {0x04}, u""},
        DecodeCase{"nothing at all: empty", {'a'}, {}, u""},
        DecodeCase{
            "unused opcodes of the last flag byte are ignored", {}, {0x00, 0x00, 'h', 'i'}, u"hi"},
        DecodeCase{"a new flag byte after four opcodes",
                   {},
                   {0x00, 0x00, 'a', 'b', 'c', 'd', 0x40, 0x21},
                   u"abcd!"},
        DecodeCase{"run past the field reads zeros, which end the name",
                   {'a', 'b'},
                   {0x00, 0xC0, 0x02},
                   u"ab"},
        DecodeCase{"corrected run past the field uses 0 plus the correction",
                   {0x01},
                   {0x00, 0xC0, 0x80, 0x41},
                   u"BA"}));

TEST(NameDecoder, RunStopsAtCapacityAndTerminatesAtTheLastPosition) {
  // A flag byte of four runs of 129 characters each, repeated: far more than
  // 1023 characters are asked for.
  std::vector<uint8_t> field(1100, 'z');
  std::vector<uint8_t> encoded = {0x00};
  for (int group = 0; group < 3; ++group) {
    encoded.push_back(0xFF);
    for (int op = 0; op < 4; ++op)
      encoded.push_back(0x7F);
  }
  const std::u16string name = Decode(field, encoded);
  EXPECT_EQ(name.size(), 1023u);
  EXPECT_EQ(name, std::u16string(1023, u'z'));
}

TEST(NameDecoder, SmallCapacitiesStayInside) {
  EXPECT_EQ(Decode({'a', 'b'}, {0x00, 0xC0, 0x00}, 2), u"a");
  EXPECT_EQ(Decode({'a', 'b'}, {0x00, 0xC0, 0x00}, 1), u"");
}

}  // namespace
