// Finding the carried archive and checking its Main block: the marker's
// bounds, false starts, short files, the Main block rules and the comment
// pre-scan.
#include <algorithm>

#include "tests/archive/ArchiveTestSupport.h"
#include "tools/writer/VolumeFiles.h"

namespace {

using yulwriter::ArchiveOptions;
using yulwriter::CommentEntry;
using yulwriter::FileEntry;

// Each call builds the same one-entry archive, a file "a.txt" holding "hello", and only the Main
// block options change. The cases below expect its marker at offset 0, so Prefixed(n, ...) moves
// the marker to offset n.
std::vector<uint8_t> SmallArchive(ArchiveOptions options = {}) {
  return ArchiveOf({FileEntry("a.txt", Bytes("hello"))}, options);
}

// markerOffset is checked only when found is true, and bytes is the whole file handed to Open.
struct MarkerCase {
  const char* what;
  std::vector<uint8_t> bytes;
  bool found;
  uint32_t markerOffset;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.what; }

class MarkerSearch : public ArchiveTest, public testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerSearch, FindsTheFirstMarkerWithinTheRange) {
  const MarkerCase& c = GetParam();
  auto archive = Open(c.bytes);
  // The argument to Recognize decides whether a Main block with a bad CRC is still taken. No case
  // here has one, so false suffices.
  ASSERT_EQ(archive->Recognize(false), c.found) << c.what;
  // A search that fails, or that skips false starts, reports nothing.
  EXPECT_TRUE(Lines().empty()) << c.what;
  if (!c.found)
    return;
  EXPECT_EQ(archive->markerOffset, c.markerOffset);
  // Positioned at the first block after the Main block, whatever the comment
  // scan read.
  const int64_t firstBlock = c.markerOffset + 7 + 13;
  // With the marker at 100, the Main block starts at 107 and the next block at 120. This holds
  // however far the comment pre-scan read ahead.
  EXPECT_EQ(archive->position, firstBlock);
  EXPECT_EQ(archive->nextBlockPos, firstBlock);
  EXPECT_EQ(archive->curBlockPos, c.markerOffset + 7);
  ASSERT_NE(archive->ReadBlockHeader(), 0);
  EXPECT_STREQ(archive->fileEntry.name, "a.txt");
}

// The first copy of the archive starts at 100 and the second follows it in full, so two complete
// markers exist.
std::vector<uint8_t> TwoMarkers() {
  std::vector<uint8_t> bytes = Prefixed(100, SmallArchive());
  const std::vector<uint8_t> second = SmallArchive();
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

// After 100 prefix bytes the file ends with 6 of the 7 marker bytes. A match must not run past the
// end of the file.
std::vector<uint8_t> PartialMarkerAtTheEnd() {
  std::vector<uint8_t> bytes = Prefixed(100, {});
  const std::vector<uint8_t> archive = SmallArchive();
  bytes.insert(bytes.end(), archive.begin(), archive.begin() + 6);
  return bytes;
}

// 524272 is the highest marker offset found, and one byte later is not searched. The cases with
// 9000 and 20000 prefix bytes hold no marker bytes, since the prefix is made by Prefixed.
INSTANTIATE_TEST_SUITE_P(
    Offsets, MarkerSearch,
    testing::Values(
        MarkerCase{"marker opens the file", SmallArchive(), true, 0},
        MarkerCase{"right after the first 7 bytes", Prefixed(7, SmallArchive()), true, 7},
        MarkerCase{"past false starts", Prefixed(9000, SmallArchive()), true, 9000},
        MarkerCase{"last offset in range", Prefixed(524272, SmallArchive()), true, 524272},
        MarkerCase{"one past the range", Prefixed(524273, SmallArchive()), false, 0},
        MarkerCase{"two markers: the lower wins", TwoMarkers(), true, 100},
        MarkerCase{"only part of a marker", PartialMarkerAtTheEnd(), false, 0},
        MarkerCase{"no marker at all", Prefixed(20000, {}), false, 0}));

TEST_F(ArchiveTest, FilesShorterThanTheMarkerAreRefusedAfterOneRead) {
  const std::vector<uint8_t> archive = SmallArchive();
  for (size_t size = 0; size < 7; ++size) {
    auto reader = Open(std::vector<uint8_t>(archive.begin(), archive.begin() + size));
    EXPECT_FALSE(reader->Recognize(true)) << size;
    // An empty file is refused without a read. Sizes 1 to 6 take exactly one read and no retry.
    EXPECT_EQ(reader->reads, size == 0 ? 0 : 1) << size;
  }
  EXPECT_TRUE(Lines().empty());
}

// A volume whose first block is not a Main block must not be taken, or the
// flags of the archive read before would stay in force.
TEST_F(ArchiveTest, OnlyAMainBlockMayFollowTheMarker) {
  ArchiveOptions options;
  options.mainFlags = yulwriter::MainFlags::Solid;
  auto archive = Open(SmallArchive(options));
  // Recognising a solid archive first sets solid on this reader, so a refusal later must keep the
  // Main block's flags from being reused.
  ASSERT_TRUE(archive->Recognize(true));
  ASSERT_TRUE(archive->solid);

  std::vector<uint8_t> withoutMain = SmallArchive();
  // Removing the 13-byte Main block leaves a File block directly after the 7-byte marker.
  withoutMain.erase(withoutMain.begin() + 7, withoutMain.begin() + 7 + 13);
  archive->bytes = withoutMain;
  // The same reader is reused with new bytes, rewound to the start, so any state left from the
  // first archive is still present.
  archive->position = 0;
  EXPECT_FALSE(archive->Recognize(true));
  // The File block's header was read before the refusal, which is how its type is known.
  EXPECT_EQ(archive->currentType, BlockType::File);
}

TEST_F(ArchiveTest, BadMainCrcIsReportedAndAcceptedOnlyWhenAsked) {
  ArchiveOptions options;
  options.mainRaw.corruptHeaderCrc = true;
  for (bool accept : {true, false}) {
    // Each pass clears the recorded lines, so each pass expects exactly one message.
    ResetScriptedUi();
    auto archive = Open(SmallArchive(options));
    EXPECT_EQ(archive->Recognize(accept), accept);
    EXPECT_EQ(Lines(), std::vector<std::string>{"The archive header is corrupt"});
  }
  // A bad Main CRC is reported whether or not it is accepted, and it never sets an exit code.
  EXPECT_EQ(gErrorState.exitCode, 0);
}

TEST_F(ArchiveTest, EncryptionVersionAbove36IsRefusedWithAWarning) {
  ArchiveOptions options;
  options.encryptVersion = 36;
  auto accepted = Open(SmallArchive(options));
  EXPECT_TRUE(accepted->Recognize(false));
  EXPECT_EQ(accepted->mainHeader.encryptVersion, 36);
  EXPECT_EQ(gErrorState.exitCode, 0);

  options.encryptVersion = 37;
  auto archive = Open(SmallArchive(options));
  EXPECT_FALSE(archive->Recognize(false));
  // mainHeader is filled in before the version check refuses the archive. The refusal sets exit
  // code 1 without adding a recorded line.
  EXPECT_EQ(archive->mainHeader.encryptVersion, 37);
  EXPECT_EQ(gErrorState.exitCode, 1);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ArchiveTest, MainFlagsBecomeArchiveFlags) {
  ArchiveOptions options;
  options.mainFlags = yulwriter::MainFlags::Solid | yulwriter::MainFlags::NewNumbering;
  auto archive = Open(SmallArchive(options));
  ASSERT_TRUE(archive->Recognize(false));
  EXPECT_TRUE(archive->solid);
  EXPECT_FALSE(archive->hasComment);
  EXPECT_FALSE(archive->encryptedHeaders);
  EXPECT_EQ(archive->mainHeader.flags, options.mainFlags);
  // 13 is the Main header size that the offset arithmetic in MarkerSearch assumes.
  EXPECT_EQ(archive->mainHeader.headerSize, 13);
}

struct CommentCase {
  const char* what;
  std::vector<yulwriter::EntryOptions> entries;
  bool hasComment;
};

void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.what; }

class CommentScan : public ArchiveTest, public testing::WithParamInterface<CommentCase> {};

TEST_P(CommentScan, SeesOnlyServiceBlocksBeforeTheFirstFile) {
  const CommentCase& c = GetParam();
  auto archive = Open(ArchiveOf(c.entries));
  ASSERT_TRUE(archive->Recognize(false)) << c.what;
  EXPECT_EQ(archive->hasComment, c.hasComment) << c.what;
  // Position 20, that is 7 + 13, is restored after the comment pre-scan, however many blocks it
  // read.
  EXPECT_EQ(archive->position, 20) << c.what;
  EXPECT_EQ(archive->nextBlockPos, 20) << c.what;
}

// The block stays a comment block in kind and content, but carries another name.
yulwriter::EntryOptions ServiceNamed(const std::string& name) {
  yulwriter::EntryOptions entry = CommentEntry("x");
  entry.name = name;
  return entry;
}

// "cmt" and "CMTX" both fail to count, so the name is matched with case and length both
// significant. With no blocks at all, the scan meets the end and finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Placement, CommentScan,
    testing::Values(
        CommentCase{"comment first", {CommentEntry("Title=x"), FileEntry("a", Bytes("1"))}, true},
        CommentCase{"comment after another service block",
                    {ServiceNamed("ACL"), CommentEntry("Title=x"), FileEntry("a", Bytes("1"))},
                    true},
        CommentCase{
            "comment after the first file", {FileEntry("a", Bytes("1")), CommentEntry("x")}, false},
        CommentCase{"name must match exactly", {ServiceNamed("cmt"), ServiceNamed("CMTX")}, false},
        CommentCase{"no blocks at all", {}, false}));

TEST_F(ArchiveTest, OldCommentMainFlagMeansAComment) {
  ArchiveOptions options;
  options.mainFlags = yulwriter::MainFlags::OldComment;
  auto archive = Open(SmallArchive(options));
  // The OldComment flag alone sets hasComment, with no comment block in the archive.
  ASSERT_TRUE(archive->Recognize(false));
  EXPECT_TRUE(archive->hasComment);
}

}  // namespace

namespace {

// The marker must never stand in the product code, or the search would find
// the module itself; the reader builds it at run time.
TEST(ArchiveProductCode, HoldsNoMarker) {
  // YUL_ARCHIVE_LIBRARY is the path of the built library file, which is read as raw bytes.
  std::string path = YUL_ARCHIVE_LIBRARY;
#ifdef _WIN32
  path = "Z:" + path;  // the Linux root under Wine
#endif
  std::vector<uint8_t> library;
  ASSERT_TRUE(yulwriter::ReadFileBytes(path, library)) << path;
  // The size floor keeps an empty or wrong file from passing the search trivially.
  ASSERT_GT(library.size(), 1000u);
  const uint8_t marker[] = {'Y', 'u', 'l', '!', 0x1A, 0x07, 0x00};
  EXPECT_EQ(std::search(library.begin(), library.end(), std::begin(marker), std::end(marker)),
            library.end());
}

}  // namespace
