// The name field of File blocks: narrow, UTF-8 and compressed wide forms,
// over-long fields, and the separator and attribute normalisation.
#include <string.h>

#include "platform/Text.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace {

using yulwriter::EntryOptions;
using yulwriter::FileEntry;
using yulwriter::NameForm;

struct NameCase {
  const char* what;
  EntryOptions entry;
  std::string name;
  std::u16string wideName;
  bool unicodeFlag;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

EntryOptions WithField(std::vector<uint8_t> field, uint16_t flags = EntryFlags::UnicodeName) {
  EntryOptions entry = FileEntry("x", Bytes("data"));
  entry.raw.nameField = std::move(field);
  entry.raw.flags = flags;
  return entry;
}

class NameForms : public ArchiveTest, public testing::WithParamInterface<NameCase> {};

TEST_P(NameForms, DecodeIntoBothNames) {
  const NameCase& c = GetParam();
  auto archive = FirstBlock(ArchiveOf({c.entry}));
  const EntryHeader& e = archive->fileEntry;
  EXPECT_EQ(std::string(e.name), c.name) << c.what;
  EXPECT_EQ(Wide(e.wideName), c.wideName) << c.what;
  EXPECT_EQ((e.flags & EntryFlags::UnicodeName) != 0, c.unicodeFlag) << c.what;
  // The block's own fields after the name are still read right.
  EXPECT_EQ(e.packSize, 4u) << c.what;
  archive->SkipToNextBlock();
  EXPECT_NE(archive->ReadBlockHeader(), 0) << c.what;
  EXPECT_EQ(archive->currentType, BlockType::End) << c.what;
}

#ifdef _WIN32
const char kCafeOem[] = "caf\x82";
#else
const char kCafeOem[] = "caf\xe9";
#endif

std::vector<uint8_t> Repeated(size_t count, uint8_t byte) {
  return std::vector<uint8_t>(count, byte);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NameForms,
    testing::Values(
        NameCase{"narrow only", FileEntry("plain.txt", Bytes("data")), "plain.txt", u"", false},
        // The native test code page has no Cyrillic: the narrow name gets the
        // default character.
        NameCase{"UTF-8 gives both names",
                 FileEntry(u"\u0434a/b.txt", Bytes("data"), NameForm::Utf8), "?a\\b.txt",
                 u"\u0434a\\b.txt", true},
        // e-acute: 0xE9 in the ANSI code page (1252 under Wine, 8859-1
        // natively), then 0x82 in OEM code page 437 under Wine.
        NameCase{"UTF-8 narrow name goes through ANSI to OEM",
                 FileEntry(u"caf\u00e9", Bytes("data"), NameForm::Utf8), kCafeOem, u"caf\u00e9",
                 true},
        NameCase{"compressed keeps the narrow name as stored",
                 FileEntry(u"\u0434\u0432\u0430/c.txt", Bytes("data"), NameForm::Compressed),
                 "___\\c.txt", u"\u0434\u0432\u0430\\c.txt", true},
        NameCase{"compressed, hand-made opcodes", WithField({'a', 'b', 0, 0x04, 0x10, 0x61, 0x31}),
                 "ab", u"a\u0431", true},
        NameCase{"only the high byte: the flag goes", WithField({'a', 0, 0x04}), "a", u"", false},
        NameCase{"empty UTF-8 field: the flag goes", WithField({}), "", u"", false},
        NameCase{"UTF-8 field that decodes to nothing", WithField({0x80, 'a'}), "", u"", false}));

// A field of more than 4095 bytes without a zero byte among those read is
// UTF-8: the compressed form would start past the field and read beyond it.
TEST_F(ArchiveTest, OverlongUnicodeFieldWithoutZeroIsUtf8) {
  auto archive = FirstBlock(ArchiveOf({WithField(Repeated(5000, 'a'))}));
  const EntryHeader& e = archive->fileEntry;
  EXPECT_EQ(e.nameSize, 5000);
  EXPECT_EQ(std::string(e.name), std::string(1023, 'a'));
  EXPECT_EQ(Wide(e.wideName), std::u16string(1023, u'a'));
  EXPECT_TRUE(e.flags & EntryFlags::UnicodeName);
}

// The zero byte lies beyond the 4095 bytes read: still no zero was read.
TEST_F(ArchiveTest, ZeroByteBeyondTheBytesReadCountsAsNone) {
  std::vector<uint8_t> field = Repeated(4200, 'b');
  field[4100] = 0;
  auto archive = FirstBlock(ArchiveOf({WithField(field)}));
  EXPECT_EQ(Wide(archive->fileEntry.wideName), std::u16string(1023, u'b'));
}

// The last byte read is the zero byte: nothing encoded follows within the field.
TEST_F(ArchiveTest, ZeroByteAsTheLastByteReadLeavesNoEncodedName) {
  std::vector<uint8_t> field = Repeated(4200, 'c');
  field[4094] = 0;
  auto archive = FirstBlock(ArchiveOf({WithField(field)}));
  EXPECT_EQ(Wide(archive->fileEntry.wideName), u"");
  EXPECT_FALSE(archive->fileEntry.flags & EntryFlags::UnicodeName);
  EXPECT_EQ(std::string(archive->fileEntry.name), std::string(1023, 'c'));
}

// Only 4095 bytes of a longer field are consumed; what follows the name in
// the header (here the salt) is read from within the field.
TEST_F(ArchiveTest, OverlongNarrowFieldIsCutAt4095Bytes) {
  std::vector<uint8_t> field = Repeated(5000, 'n');
  for (int i = 0; i < 8; ++i)
    field[4095 + i] = static_cast<uint8_t>(0x10 + i);
  EntryOptions entry = WithField(field, EntryFlags::HasSalt);
  auto archive = FirstBlock(ArchiveOf({entry}));
  const EntryHeader& e = archive->fileEntry;
  EXPECT_EQ(std::string(e.name), std::string(1023, 'n'));
  const uint8_t salt[8] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  EXPECT_EQ(memcmp(e.salt, salt, 8), 0);
}

TEST_F(ArchiveTest, SeparatorsBecomeBackslashesExceptInsideDoubleByteCharacters) {
  EntryOptions entry = FileEntry("\x81/a/b\\c", Bytes("data"));
  {
    auto archive = FirstBlock(ArchiveOf({entry}));
    EXPECT_STREQ(archive->fileEntry.name, "\x81\\a\\b\\c");
  }
  uint8_t saved[kLeadByteTableSize];
  memcpy(saved, gLeadByteTable, sizeof saved);
  gLeadByteTable[0x81] = 1;
  gLeadByteTable[kMultiByteFlag] = 1;
  auto archive = FirstBlock(ArchiveOf({entry}));
  memcpy(gLeadByteTable, saved, sizeof saved);
  EXPECT_STREQ(archive->fileEntry.name, "\x81/a\\b\\c");
}

struct AttributeCase {
  const char* what;
  uint8_t hostSystem;
  uint8_t unpVersion;
  uint32_t attributes;
  uint16_t flags;
  bool directory;
  uint32_t afterRead;     // attributes once read
  uint32_t afterForeign;  // after NormalizeForeignAttributes
  bool volumeLabel;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.what; }

class Attributes : public ArchiveTest, public testing::WithParamInterface<AttributeCase> {};

TEST_P(Attributes, FollowTheHostSystem) {
  const AttributeCase& c = GetParam();
  EntryOptions entry = FileEntry("e", Bytes("data"));
  entry.hostSystem = c.hostSystem;
  entry.unpVersion = c.unpVersion;
  entry.attributes = c.attributes;
  entry.flags = c.flags;
  auto archive = FirstBlock(ArchiveOf({entry}));
  EXPECT_EQ(archive->EntryIsDirectory(), c.directory) << c.what;
  EXPECT_EQ(archive->fileEntry.attributes, c.afterRead) << c.what;
  EXPECT_EQ(archive->EntryIsVolumeLabel(), c.volumeLabel) << c.what;
  archive->NormalizeForeignAttributes();
  EXPECT_EQ(archive->fileEntry.attributes, c.afterForeign) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Attributes,
    testing::Values(AttributeCase{"Windows file", 2, 29, 0x21, 0, false, 0x21, 0x21, false},
                    AttributeCase{"old version marks directories by attribute", 0, 15, 0x10, 0,
                                  true, 0x10, 0x10, false},
                    AttributeCase{"newer version does not", 0, 20, 0x10, 0, false, 0x10, 0x10,
                                  false},
                    AttributeCase{"directory flags", 2, 29, 0x10, EntryFlags::Directory, true, 0x10,
                                  0x10, false},
                    AttributeCase{"volume label", 0, 29, 0x08, 0, false, 0x08, 0x08, true},
                    AttributeCase{"foreign host keeps its bits until normalised", 3, 29, 0x81A4, 0,
                                  false, 0x81A4, 0x20, false},
                    AttributeCase{"foreign directory", 3, 29, 0x41ED, EntryFlags::Directory, true,
                                  0x41ED, 0x10, false},
                    AttributeCase{"unknown host is normalised when read", 7, 29, 0x08, 0, false,
                                  0x20, 0x20, false},
                    AttributeCase{"unknown host directory", 7, 29, 0, EntryFlags::Directory, true,
                                  0x10, 0x10, false}));

}  // namespace
