// Stream names from "STM" blocks and the paths they are written under: a
// name is taken as it stands when it names one stream of the file, and
// refused otherwise; nothing of it is ever read as a path.
#include "extract/StreamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

struct NameCase {
  std::u16string name;
  bool safe;
};

TEST(StreamName, OnlyAStreamOfTheFileItselfIsTaken) {
  const NameCase cases[] = {
      {u":s", true},
      {u":a:$DATA", true},  // one letter: a stream, not a drive
      {u":Zone.Identifier:$DATA", true},
      {u":x:$data", true},
      {u":.hidden", true},
      {u":\u65E5\u672C", true},
      {u"", false},
      {u"s", false},
      {u":", false},
      {u"::$DATA", false},  // the file's own data
      {u":a\\b", false},
      {u":..\\..\\x", false},
      {u":a/b", false},
      {u":..", false},
      {u":a..b", false},
      {u":s:$DATA:x", false},
      {u":s:$INDEX_ALLOCATION", false},
      {u":s:", false},
      {u":s::$DATA", false},
      {u"x:s", false},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(IsSafeStreamName(reinterpret_cast<const WideChar*>(c.name.c_str())), c.safe)
        << Narrow(c.name);
}

std::u16string Decode(const std::vector<uint8_t>& data) {
  WideChar name[kNameBufferSize];
  EXPECT_TRUE(DecodeStreamName(data.data(), static_cast<uint32_t>(data.size()), name));
  return reinterpret_cast<const char16_t*>(name);
}

TEST(StreamName, ExtraDataIsReadAsByteCharacterPairs) {
  EXPECT_EQ(Decode({':', 0, 's', 0, 't', 0}), u":st");
  EXPECT_EQ(Decode({':', 0, 's', 0, 't', 0, 'x'}), u":st");  // 7 bytes: 3 characters
  EXPECT_EQ(Decode({':', 0, 0, 0, 'x', 0}), u":");           // a zero character ends it
  EXPECT_EQ(Decode({':', 0, 0xE5, 0x65}), u":\u65E5");
  EXPECT_EQ(Decode({}), u"");
  const std::vector<uint8_t> fits((kNameBufferSize - 1) * 2, 'a');
  EXPECT_EQ(Decode(fits).size(), static_cast<size_t>(kNameBufferSize - 1));
  WideChar name[kNameBufferSize];
  const std::vector<uint8_t> tooLong(kNameBufferSize * 2, 'a');
  EXPECT_FALSE(DecodeStreamName(tooLong.data(), static_cast<uint32_t>(tooLong.size()), name));
}

std::u16string Path(const std::u16string& base, const std::u16string& stream, bool* fits) {
  WideChar path[kNameBufferSize] = {};
  *fits = MakeStreamPath(reinterpret_cast<const WideChar*>(base.c_str()),
                         reinterpret_cast<const WideChar*>(stream.c_str()), path);
  return *fits ? std::u16string(reinterpret_cast<const char16_t*>(path)) : u"";
}

TEST(StreamName, PathIsTheFileFollowedByTheName) {
  bool fits = false;
  EXPECT_EQ(Path(u"dir\\file.txt", u":s", &fits), u"dir\\file.txt:s");
  EXPECT_EQ(Path(u"a", u":s:$DATA", &fits), u".\\a:s:$DATA");  // not the drive a:
  EXPECT_EQ(Path(u"ab", u":s", &fits), u"ab:s");
  Path(u"", u":s", &fits);
  EXPECT_FALSE(fits) << "a stream of the current folder";

  // The whole path fits the 1023 characters a file object keeps, so the
  // name it deletes on failure is the stream's and never the file's.
  const std::u16string base(1020, u'f');
  EXPECT_EQ(Path(base, u":ab", &fits).size(), 1023u);
  EXPECT_TRUE(fits);
  Path(base, u":abc", &fits);
  EXPECT_FALSE(fits);
  Path(std::u16string(1023, u'f'), u":s", &fits);
  EXPECT_FALSE(fits);
}

}  // namespace
