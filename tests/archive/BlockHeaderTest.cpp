// Reading block headers into the records: every block type with its fields,
// sizes, extended times, header CRC rules, hostile sizes and truncation.
#include <string.h>

#include <functional>

#include "platform/Crc32.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace {

using yulwriter::ArchiveOptions;
using yulwriter::EntryOptions;
using yulwriter::FileEntry;
using yulwriter::RawBlock;

constexpr int64_t kFirstBlock = 20;  // marker and 13-byte Main block

// Every field a File block carries is set to a distinct value, so a field read from the wrong
// offset shows as a mismatch.
TEST_F(ArchiveTest, FileBlockFillsEveryField) {
  EntryOptions entry = FileEntry("dir/sub\\a.txt", Bytes("hello"));
  entry.hostSystem = yulwriter::HostSystem::Windows;
  entry.attributes = 0x21;
  entry.dosTime = yulwriter::MakeDosTime(2021, 6, 7, 8, 9, 10);
  entry.unpVersion = 29;
  entry.salt = yulwriter::Salt{1, 2, 3, 4, 5, 6, 7, 8};
  yulwriter::ArchiveWriter writer;
  const yulwriter::EntryInfo info = writer.AddEntry(entry);
  writer.Finish();

  auto archive = Open(writer.Bytes());
  ASSERT_TRUE(archive->Recognize(false));
  const int size = archive->ReadBlockHeader();
  const EntryHeader& e = archive->fileEntry;
  ASSERT_EQ(size, static_cast<int>(info.parts[0].headerBytes));
  EXPECT_EQ(archive->currentType, BlockType::File);
  EXPECT_EQ(archive->curBlockPos, kFirstBlock);
  EXPECT_EQ(archive->position, kFirstBlock + size);  // at the packed data
  // The next block starts after the header and the five packed bytes of "hello", which are stored
  // as they are.
  EXPECT_EQ(archive->nextBlockPos, kFirstBlock + size + 5);
  EXPECT_EQ(e.headerSize, size);
  EXPECT_TRUE(e.flags & EntryFlags::HasSalt);
  EXPECT_EQ(e.packSize, 5u);
  EXPECT_EQ(e.unpSize, 5u);
  // The writer's Windows host system reads back as the raw value 2.
  EXPECT_EQ(e.hostSystem, 2);
  EXPECT_EQ(e.fileCrc, yulwriter::DataCrc(Bytes("hello")));
  EXPECT_EQ(e.dosTime, entry.dosTime);
  EXPECT_EQ(e.unpVersion, 29);
  EXPECT_EQ(e.method, 0x30);
  EXPECT_EQ(e.nameSize, 13);
  EXPECT_EQ(e.attributes, 0x21u);
  // The '/' of the stored name comes back as '\\'; nameSize still counts the 13 stored characters.
  EXPECT_STREQ(e.name, "dir\\sub\\a.txt");
  // The entry has no Unicode name, so the wide name stays empty.
  EXPECT_EQ(e.wideName[0], 0);
  EXPECT_EQ(memcmp(e.salt, entry.salt->data(), 8), 0);
  EXPECT_EQ(e.modificationTime.year, 2021);
  EXPECT_EQ(e.modificationTime.second, 10);
  // Without extended times only the modification time is filled, from the DOS time; the creation
  // record keeps year 0.
  EXPECT_EQ(e.creationTime.year, 0);
  EXPECT_EQ(archive->lastHeaderCrc, e.headerCrc);
  EXPECT_FALSE(archive->brokenHeader);
  EXPECT_TRUE(Lines().empty());

  // After the End block the next read returns 0 without a message, so a normal end is silent.
  archive->SkipToNextBlock();
  ASSERT_NE(archive->ReadBlockHeader(), 0);
  EXPECT_EQ(archive->currentType, BlockType::End);
  archive->SkipToNextBlock();
  EXPECT_EQ(archive->ReadBlockHeader(), 0);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(gErrorState.exitCode, 0);
}

struct SizeCase {
  const char* what;
  bool largeSizes;
  std::optional<uint64_t> unpSize;
  uint64_t expectedUnpSize;
  uint32_t expectedLow, expectedHigh;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

class EntrySizes : public ArchiveTest, public testing::WithParamInterface<SizeCase> {};

// The writer's size options go into the header's low and high parts; the reader has to join them
// into unpSize and keep both parts as well.
TEST_P(EntrySizes, CombineLowAndHighParts) {
  const SizeCase& c = GetParam();
  EntryOptions entry = FileEntry("big", Bytes("12345678"));
  entry.largeSizes = c.largeSizes;
  entry.raw.unpSize = c.unpSize;
  auto archive = FirstBlock(ArchiveOf({entry}));
  EXPECT_EQ(archive->fileEntry.unpSize, c.expectedUnpSize) << c.what;
  EXPECT_EQ(archive->fileEntry.unpSizeLow, c.expectedLow) << c.what;
  EXPECT_EQ(archive->fileEntry.unpSizeHigh, c.expectedHigh) << c.what;
  EXPECT_EQ(archive->fileEntry.packSize, 8u) << c.what;
  EXPECT_STREQ(archive->fileEntry.name, "big") << c.what;
  EXPECT_TRUE(Lines().empty()) << c.what;
}

// 0x123456789 splits into low 0x23456789 and high 1. A low part of all ones without the
// large-sizes flag reads as unknown: low 0, high 0x7FFFFFFF, so unpSize is 0x7FFFFFFF00000000.
// With the flag set, the same all-ones low part is a plain size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, EntrySizes,
    testing::Values(SizeCase{"small", false, std::nullopt, 8, 8, 0},
                    SizeCase{"large sizes flag with zero high parts", true, std::nullopt, 8, 8, 0},
                    SizeCase{"large", true, 0x123456789ull, 0x123456789ull, 0x23456789, 1},
                    SizeCase{"all ones without large sizes is unknown", false, 0xFFFFFFFFull,
                             0x7FFFFFFF00000000ull, 0, 0x7FFFFFFF},
                    SizeCase{"all ones with large sizes is a size", true, 0xFFFFFFFFull,
                             0xFFFFFFFFull, 0xFFFFFFFF, 0}));

// The stream entry ":s" becomes a Service block named "STM" whose extra data is the name in UTF-16
// little-endian: ':', 0, 's', 0.
TEST_F(ArchiveTest, ServiceBlockKeepsItsExtraData) {
  auto archive = FirstBlock(
      ArchiveOf({FileEntry("f", Bytes("x")), yulwriter::StreamEntry(u":s", Bytes("data")),
                 yulwriter::CommentEntry("late")}));
  archive->SkipToNextBlock();
  ASSERT_NE(archive->ReadBlockHeader(), 0);
  ASSERT_EQ(archive->currentType, BlockType::Service);
  const EntryHeader& s = archive->serviceEntry;
  EXPECT_STREQ(s.name, "STM");
  EXPECT_EQ(std::vector<uint8_t>(s.serviceData.data, s.serviceData.data + s.serviceData.count),
            (std::vector<uint8_t>{':', 0, 's', 0}));
  EXPECT_STREQ(archive->fileEntry.name, "f");  // the File record is untouched

  // A Service block without extra data has none, not the previous block's.
  archive->SkipToNextBlock();
  ASSERT_NE(archive->ReadBlockHeader(), 0);
  // s refers to the reader's own serviceEntry, so after the second read it shows the comment
  // block.
  EXPECT_STREQ(s.name, "CMT");
  EXPECT_EQ(s.serviceData.count, 0);
  EXPECT_TRUE(Lines().empty());
}

struct BlockCase {
  const char* what;
  RawBlock block;
  int64_t expectedNext;  // from the block's start
  int expectedSize;      // header bytes read
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.what; }

// Builds a raw block of any type; its data is dataSize bytes of 0xEE, written after the header.
RawBlock Block(uint8_t type, uint16_t flags, std::vector<uint8_t> body, size_t dataSize = 0) {
  RawBlock block;
  block.type = type;
  block.flags = flags;
  block.body = std::move(body);
  block.data.assign(dataSize, 0xEE);
  return block;
}

class OtherBlocks : public ArchiveTest, public testing::WithParamInterface<BlockCase> {};

// A File block follows the odd block, so a wrong step lands in the middle of something and its
// name no longer reads "after".
TEST_P(OtherBlocks, AreSteppedOverByTheirSizes) {
  const BlockCase& c = GetParam();
  yulwriter::ArchiveWriter writer;
  writer.AddBlock(c.block);
  writer.AddEntry(FileEntry("after", Bytes("1")));
  writer.Finish();
  auto archive = FirstBlock(writer.Bytes());
  EXPECT_EQ(static_cast<uint8_t>(archive->currentType), c.block.type) << c.what;
  EXPECT_EQ(archive->prefix.flags, c.block.flags) << c.what;
  EXPECT_EQ(archive->nextBlockPos - archive->curBlockPos, c.expectedNext) << c.what;
  EXPECT_EQ(archive->position - archive->curBlockPos, c.expectedSize) << c.what;
  archive->SkipToNextBlock();
  ASSERT_NE(archive->ReadBlockHeader(), 0) << c.what;
  EXPECT_STREQ(archive->fileEntry.name, "after") << c.what;
  EXPECT_TRUE(Lines().empty()) << c.what;
}

// The cases with flags 0x8000 count four more header bytes plus the data: 7 + 4 + 2 = 13 read,
// then 100 bytes of data. Without that flag the block is only its prefix and body, for example 7 +
// 3 = 10.
INSTANTIATE_TEST_SUITE_P(
    Types, OtherBlocks,
    testing::Values(BlockCase{"unknown type with data size", Block(0x77, 0x8000, {1, 2}, 100),
                              7 + 4 + 2 + 100, 7 + 4 + 2},
                    BlockCase{"unknown type without data size", Block(0x77, 0, {1, 2, 3}), 10, 10},
                    BlockCase{"old signature", Block(0x76, 0, {9, 9}), 9, 9},
                    BlockCase{"signature with data", Block(0x79, 0x8000, {}, 3), 7 + 4 + 3, 11},
                    // An old comment block reads 13 header bytes whatever its size says.
                    BlockCase{"old comment", Block(0x75, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 17,
                              13}));

// The options set a data CRC and a volume number, and the reader adds the matching Has flags to
// NextVolume; the End block has no data after its 13-byte header.
TEST_F(ArchiveTest, EndBlockConsumesItsOptionalFields) {
  yulwriter::ArchiveWriter writer;
  yulwriter::EndOptions end;
  end.dataCrc = 0x11223344;
  end.volumeNumber = 3;
  end.flags = yulwriter::EndFlags::NextVolume;
  writer.Finish(end);
  auto archive = FirstBlock(writer.Bytes());
  EXPECT_EQ(archive->currentType, BlockType::End);
  EXPECT_EQ(archive->endHeader.flags,
            EndFlags::NextVolume | EndFlags::HasDataCrc | EndFlags::HasVolumeNumber);
  EXPECT_EQ(archive->endHeader.headerSize, 13);
  EXPECT_EQ(archive->position, kFirstBlock + 13);
  EXPECT_EQ(archive->nextBlockPos, kFirstBlock + 13);
}

struct TimeCase {
  const char* what;
  yulwriter::TimeSlot slot;
  yulwriter::ExtendedTime time;
  int expectedSecond;
  int32_t expectedRemainder;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.what; }

class ExtendedTimes : public ArchiveTest, public testing::WithParamInterface<TimeCase> {};

// Only the chosen slot and the modification time, which always comes from the DOS time, may be
// filled; any other record keeping year 0 shows that nothing spilled into it.
TEST_P(ExtendedTimes, FillTheirOwnRecordOnly) {
  const TimeCase& c = GetParam();
  EntryOptions entry = FileEntry("t", Bytes("x"));
  entry.dosTime = yulwriter::MakeDosTime(2020, 2, 3, 4, 5, 20);
  entry.extendedTimes = true;
  entry.times[c.slot] = c.time;
  auto archive = FirstBlock(ArchiveOf({entry}));
  const EntryHeader& e = archive->fileEntry;
  const TimeRecord* records[] = {&e.modificationTime, &e.creationTime, &e.accessTime,
                                 &e.archiveTime};
  for (int k = 0; k < 4; ++k) {
    if (k == c.slot || k == yulwriter::kModification)
      continue;
    EXPECT_EQ(records[k]->year, 0) << c.what << " slot " << k;
  }
  const TimeRecord& t = *records[c.slot];
  EXPECT_EQ(t.year, c.slot == yulwriter::kModification ? 2020 : 2019) << c.what;
  EXPECT_EQ(t.second, c.expectedSecond) << c.what;
  EXPECT_EQ(t.remainder, c.expectedRemainder) << c.what;
  EXPECT_FALSE(archive->brokenHeader) << c.what;
}

// Year 2019 and second 30 tell another slot's time from the modification time of 2020 and second
// 20.
constexpr uint32_t kOtherTime = yulwriter::MakeDosTime(2019, 5, 6, 7, 8, 30);

// With the third field set the second goes up by one, 20 to 21 and 30 to 31; remainder bytes fill
// the remainder from its top byte down, so one byte 0x12 gives 0x12 * 65536.
INSTANTIATE_TEST_SUITE_P(
    Nibbles, ExtendedTimes,
    testing::Values(
        // Nibble 9: present, one remainder byte, which is the remainder's top byte.
        TimeCase{"modification, one byte",
                 yulwriter::kModification,
                 {true, 0, false, 0x120000, 1},
                 20,
                 0x12 * 65536},
        TimeCase{
            "modification, extra second", yulwriter::kModification, {true, 0, true, 0, 0}, 21, 0},
        TimeCase{"creation, three bytes",
                 yulwriter::kCreation,
                 {true, kOtherTime, false, 0x123456, 3},
                 30,
                 0x123456},
        TimeCase{"access, two bytes",
                 yulwriter::kAccess,
                 {true, kOtherTime, true, 0xABCD00, 2},
                 31,
                 0xABCD00},
        TimeCase{
            "archive, no bytes", yulwriter::kArchive, {true, kOtherTime, false, 0, 0}, 30, 0}));

// Header CRC failures of entries are reported with the entry's name, and the
// block is still returned.
TEST_F(ArchiveTest, FileHeaderCrcMismatchIsAWarning) {
  EntryOptions entry = FileEntry("bad.txt", Bytes("x"));
  entry.raw.corruptHeaderCrc = true;
  auto archive = FirstBlock(ArchiveOf({entry, FileEntry("good", Bytes("y"))}));
  EXPECT_STREQ(archive->fileEntry.name, "bad.txt");
  EXPECT_TRUE(archive->brokenHeader);
  // A broken header is a warning: exit code 1, not the 3 of a block that cannot be read.
  EXPECT_EQ(gErrorState.exitCode, 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"The file \"bad.txt\" header is corrupt"});
  archive->SkipToNextBlock();
  ASSERT_NE(archive->ReadBlockHeader(), 0);
  EXPECT_STREQ(archive->fileEntry.name, "good");
  EXPECT_TRUE(archive->brokenHeader);  // never cleared
}

TEST_F(ArchiveTest, BrokenServiceBlockLosesItsName) {
  EntryOptions comment = yulwriter::CommentEntry("Title=x");
  comment.raw.corruptHeaderCrc = true;
  auto archive = Open(ArchiveOf({comment}));
  ASSERT_TRUE(archive->Recognize(true));
  EXPECT_FALSE(archive->hasComment);
  EXPECT_EQ(Lines(), std::vector<std::string>{"The file \"CMT- ???\" header is corrupt"});
  EXPECT_EQ(archive->FindServiceBlock("CMT"), 0);
  EXPECT_STREQ(archive->serviceEntry.name, "CMT- ???");
}

// With the entry flag OldComment the CRC covers only the fields decoded, not
// further bytes at the header's end.
TEST_F(ArchiveTest, OldCommentEntriesUseThePartialCrc) {
  EntryOptions entry = FileEntry("p", Bytes("x"));
  entry.flags = EntryFlags::OldComment;
  entry.raw.tail = {0xDE, 0xAD};
  yulwriter::ArchiveWriter probe;
  const auto info = probe.AddEntry(entry);
  probe.Finish();
  const auto& bytes = probe.Bytes();
  const auto start = bytes.begin() + info.parts[0].headerOffset;
  const std::vector<uint8_t> header(start, start + info.parts[0].headerBytes);
  // The tail bytes are left out of the partial CRC; the two must differ, or the test could not
  // tell which of them the reader checks.
  const uint16_t partialCrc = yulwriter::HeaderCrc(header, header.size() - entry.raw.tail.size());
  const uint16_t wholeCrc = yulwriter::HeaderCrc(header, header.size());
  ASSERT_NE(partialCrc, wholeCrc);

  entry.raw.headerCrc = partialCrc;
  auto partial = FirstBlock(ArchiveOf({entry}));
  EXPECT_FALSE(partial->brokenHeader);
  EXPECT_TRUE(Lines().empty());

  entry.raw.headerCrc = wholeCrc;
  auto whole = FirstBlock(ArchiveOf({entry}));
  EXPECT_TRUE(whole->brokenHeader);
  EXPECT_EQ(Lines(), std::vector<std::string>{"The file \"p\" header is corrupt"});
}

struct HostileCase {
  const char* what;
  EntryOptions entry;
  bool returned;                   // ReadBlockHeader gives the block
  std::vector<std::string> lines;  // after reading on to the end
  int exitCode;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

// Starts from a sound four-byte entry and lets the lambda set a single false field.
EntryOptions Lying(std::function<void(EntryOptions&)> lie) {
  EntryOptions entry = FileEntry("h", Bytes("data"));
  lie(entry);
  return entry;
}

class HostileSizes : public ArchiveTest, public testing::WithParamInterface<HostileCase> {};

// Every block that is returned must move forward, and ten blocks stop a reader that keeps standing
// still; no seek may ever go negative.
TEST_P(HostileSizes, NeverReadOutsideOrStandStill) {
  const HostileCase& c = GetParam();
  auto archive = Open(ArchiveOf({c.entry}));
  ASSERT_TRUE(archive->Recognize(true)) << c.what;
  ResetScriptedUi();
  gErrorState.exitCode = 0;
  int blocks = 0;
  int64_t last = -1;
  int size;
  while ((size = archive->ReadBlockHeader()) != 0) {
    ASSERT_GT(archive->nextBlockPos, archive->curBlockPos) << c.what;
    ASSERT_GT(archive->curBlockPos, last) << c.what;
    last = archive->curBlockPos;
    archive->SkipToNextBlock();
    ASSERT_LT(++blocks, 10) << c.what;
  }
  EXPECT_EQ(blocks > 0, c.returned) << c.what;
  EXPECT_EQ(Lines(), c.lines) << c.what;
  EXPECT_EQ(gErrorState.exitCode, c.exitCode) << c.what;
  EXPECT_FALSE(archive->negativeSeek) << c.what;
}

const char kCorrupt[] = "The file \"???\" header is corrupt";
const char kEnd[] = "Unexpected end of archive";

INSTANTIATE_TEST_SUITE_P(
    Lies, HostileSizes,
    testing::Values(HostileCase{"pack size past the end of the file",
                                Lying([](EntryOptions& e) {
                                  e.raw.packSize = 1ull << 40;
                                  e.largeSizes = true;
                                }),
                                true,
                                {kEnd},
                                1},
                    HostileCase{"pack size that overflows a file position",
                                Lying([](EntryOptions& e) {
                                  e.raw.packSize = ~0ull;
                                  e.largeSizes = true;
                                }),
                                false,
                                {kCorrupt},
                                3},
                    HostileCase{"header size below the prefix",
                                Lying([](EntryOptions& e) { e.raw.headerSize = 6; }),
                                false,
                                {kCorrupt},
                                3},
                    HostileCase{"header size past the file",
                                Lying([](EntryOptions& e) { e.raw.headerSize = 0xFFFF; }),
                                true,
                                {"The file \"h\" header is corrupt", kEnd},
                                1},
                    // The header's CRC holds, so only the name is lost, to zeros.
                    HostileCase{"name size past the header",
                                Lying([](EntryOptions& e) { e.raw.nameSize = 0xFFFF; }),
                                true,
                                {},
                                0},
                    HostileCase{"unicode name size past the header",
                                Lying([](EntryOptions& e) {
                                  e.raw.flags = EntryFlags::UnicodeName;
                                  e.raw.nameSize = 0xFFFF;
                                }),
                                true,
                                {},
                                0}));

// A data size of all ones on an odd block is cut at the end of the bytes: the skip stops exactly
// at the end, and the next read reports the unexpected end.
TEST_F(ArchiveTest, HugeDataSizeOfAnotherBlockStopsAtTheEnd) {
  yulwriter::ArchiveWriter writer;
  RawBlock block = Block(0x77, 0x8000, {});
  block.dataSizeField = 0xFFFFFFFF;
  writer.AddBlock(block);
  writer.Finish();
  auto archive = FirstBlock(writer.Bytes());
  archive->SkipToNextBlock();
  EXPECT_EQ(archive->position, static_cast<int64_t>(archive->bytes.size()));
  EXPECT_EQ(archive->ReadBlockHeader(), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{kEnd});
}

// Every cut of a small archive: the reading ends, and the message says
// where the cut fell.
TEST_F(ArchiveTest, TruncationAtEveryByte) {
  yulwriter::ArchiveWriter writer;
  std::vector<yulwriter::PartInfo> blocks;
  blocks.push_back(writer.AddEntry(yulwriter::CommentEntry("Title=t")).parts[0]);
  blocks.push_back(writer.AddEntry(FileEntry("one.txt", Bytes("first file"))).parts[0]);
  // A name stored in the compressed form gives a header with its own encoding, so cuts also fall
  // inside an encoded name.
  blocks.push_back(writer
                       .AddEntry(FileEntry(u"\u0434\u0432\u0430.txt", Bytes("second"),
                                           yulwriter::NameForm::Compressed))
                       .parts[0]);
  writer.Finish();
  const std::vector<uint8_t> full = writer.Bytes();
  // The End block starts right after the last entry's data.
  const size_t endBlock = blocks.back().dataOffset + blocks.back().dataBytes;

  enum Expect { kNotFound, kSilent, kCutHeader, kCutPrefix, kCutData };
  auto expected = [&](size_t cut) {
    if (cut < 7 + 7)
      return kNotFound;  // marker or the Main block's prefix
    if (cut < 20)
      return kCutData;  // Main block read in part: its CRC fails, then the end is unexpected
    // A cut exactly at the End block leaves a sound archive without an end, which reads silently;
    // any later cut falls inside the End block's prefix.
    if (cut >= endBlock)
      return cut == endBlock ? kSilent : kCutPrefix;
    // The blocks are in file order, so the first one whose range holds the cut decides: at its
    // start the cut is silent, then it falls in the prefix, the header or the data.
    for (const auto& b : blocks) {
      if (cut == b.headerOffset)
        return kSilent;
      if (cut < b.headerOffset + 7)
        return kCutPrefix;
      if (cut < b.headerOffset + b.headerBytes)
        return kCutHeader;
      if (cut < b.dataOffset + b.dataBytes)
        return kCutData;
    }
    return kSilent;
  };

  // The loop stops before full.size(), so every archive it builds is missing at least one byte.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    ResetScriptedUi();
    gErrorState.exitCode = 0;
    auto archive = Open(std::vector<uint8_t>(full.begin(), full.begin() + cut));
    const Expect expect = expected(cut);
    if (!archive->Recognize(true)) {
      EXPECT_EQ(expect, kNotFound);
      continue;
    }
    int blocksRead = 0;
    while (archive->ReadBlockHeader() != 0) {
      archive->SkipToNextBlock();
      ASSERT_LT(++blocksRead, 10);
    }
    // Every case but kSilent has to report something, and the checks below look at the last line.
    ASSERT_FALSE(Lines().empty() && expect != kSilent);
    const std::string last = Lines().empty() ? "" : Lines().back();
    switch (expect) {
      case kNotFound:
        ADD_FAILURE() << "recognised";
        break;
      case kSilent:
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(gErrorState.exitCode, 0);
        break;
      case kCutPrefix:
        EXPECT_EQ(last, kCorrupt);
        EXPECT_EQ(gErrorState.exitCode, 3);
        break;
      case kCutHeader:
        // The first line names a header that may have been read only in part, so only its ending
        // is checked, and the exit code is left open.
        EXPECT_NE(Lines().front().find("header is corrupt"), std::string::npos) << Lines().front();
        EXPECT_EQ(last, kEnd);
        break;
      case kCutData:
        EXPECT_EQ(last, kEnd);
        EXPECT_EQ(gErrorState.exitCode, 1);
        break;
    }
  }
}

TEST_F(ArchiveTest, ClosedArchiveReadsNoFurtherHeader) {
  auto archive = Open(ArchiveOf({FileEntry("a", Bytes("1"))}));
  ASSERT_TRUE(archive->Recognize(false));
  archive->SourceClose();
  // tells counts position requests; an unchanged count shows that none of the three calls asked
  // the closed source where it was.
  const int tells = archive->tells;
  EXPECT_EQ(archive->ReadBlockHeader(), 0);
  EXPECT_EQ(archive->FindBlockOfType(BlockType::End), 0);
  EXPECT_EQ(archive->FindServiceBlock("CMT"), 0);
  EXPECT_EQ(archive->tells, tells);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(gErrorState.exitCode, 0);
}

}  // namespace
