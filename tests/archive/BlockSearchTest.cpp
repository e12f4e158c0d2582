// The block searches, and what the reader does when an encrypted header
// cannot be read: the password refused, or a header that fails its check.
#include <new>

#include "tests/archive/ArchiveTestSupport.h"

namespace {

using yulwriter::ArchiveOptions;
using yulwriter::FileEntry;

std::vector<uint8_t> ManyBlocks(int unknownBlocks) {
  yulwriter::ArchiveWriter writer;
  writer.AddEntry(yulwriter::CommentEntry("c"));
  yulwriter::RawBlock block;
  block.type = 0x77;
  for (int i = 0; i < unknownBlocks; ++i)
    writer.AddBlock(block);
  writer.AddEntry(FileEntry("a", Bytes("1")));
  writer.AddEntry(yulwriter::StreamEntry(u":s", Bytes("2")));
  writer.Finish();
  return writer.Bytes();
}

TEST_F(ArchiveTest, FindBlockOfTypeStopsAtTheEndUnlessAskedForIt) {
  auto archive = Open(ManyBlocks(3));
  ASSERT_TRUE(archive->Recognize(false));
  const int64_t first = archive->position;

  EXPECT_NE(archive->FindBlockOfType(BlockType::File), 0);
  EXPECT_STREQ(archive->fileEntry.name, "a");
  archive->SourceSeek(first);
  EXPECT_NE(archive->FindBlockOfType(BlockType::End), 0);
  EXPECT_EQ(archive->currentType, BlockType::End);
  archive->SourceSeek(first);
  EXPECT_EQ(archive->FindBlockOfType(BlockType::Signature), 0);
  EXPECT_EQ(archive->currentType, BlockType::End);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ArchiveTest, FindBlockOfTypeKeepsTheInterfaceAliveEvery128Headers) {
  auto archive = Open(ManyBlocks(300));
  ASSERT_TRUE(archive->Recognize(false));
  EXPECT_EQ(archive->FindBlockOfType(BlockType::OldSignature), 0);
  EXPECT_EQ(Ui().keepAliveCalls, 2);  // 303 headers before the End block
}

TEST_F(ArchiveTest, FindServiceBlockMatchesTheNameExactly) {
  auto archive = Open(ManyBlocks(2));
  ASSERT_TRUE(archive->Recognize(false));
  const int64_t first = archive->position;
  EXPECT_NE(archive->FindServiceBlock("STM"), 0);
  EXPECT_STREQ(archive->serviceEntry.name, "STM");
  archive->SourceSeek(first);
  EXPECT_EQ(archive->FindServiceBlock("stm"), 0);
  archive->SourceSeek(first);
  EXPECT_EQ(archive->FindServiceBlock("ST"), 0);
  EXPECT_EQ(archive->currentType, BlockType::End);
}

// Headers flagged as encrypted. The writer's blocks after the Main block are
// plain here, so with any password they fail their check.
std::vector<uint8_t> FlaggedEncrypted() {
  ArchiveOptions options;
  options.mainFlags = yulwriter::MainFlags::EncryptedHeaders;
  return ArchiveOf({FileEntry("a", Bytes("1"))}, options);
}

TEST_F(ArchiveTest, RefusedHeaderPasswordClosesTheArchive) {
  auto archive = Open(FlaggedEncrypted());
  EXPECT_FALSE(archive->Recognize(false));
  EXPECT_EQ(Ui().passwordPrompts, std::vector<std::string>{"test.yul"});
  EXPECT_FALSE(archive->open);
  EXPECT_EQ(archive->ReadBlockHeader(), 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ArchiveTest, RefusedHeaderPasswordIsAUserBreak) {
  EXPECT_EXIT(
      {
        gErrorState.Reset();
        Open(FlaggedEncrypted())->Recognize(false);
      },
      testing::ExitedWithCode(255), "");
}

// The header that fails closes the archive; Recognize then fails, and later
// reads find the archive closed instead of asking a closed file for its
// position.
TEST_F(ArchiveTest, FailedEncryptedHeaderClosesTheArchiveAndRecognizeFails) {
  Ui().passwordAnswers.push_back(std::string("secret"));
  char password[kPasswordBufferSize] = {};
  MemoryArchive archive(FlaggedEncrypted(), password);
  EXPECT_FALSE(archive.Recognize(false));
  EXPECT_STREQ(password, "secret");  // kept in the run's settings
  EXPECT_FALSE(archive.open);
  EXPECT_TRUE(archive.brokenHeader);
  EXPECT_EQ(gErrorState.exitCode, 3);
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "CRC failed in the encrypted file test.yul (wrong password ?)");
  const size_t lines = Lines().size();
  EXPECT_EQ(archive.ReadBlockHeader(), 0);
  EXPECT_EQ(Lines().size(), lines);
}

// A password asked for encrypted headers of a reader without settings stays
// in the reader's own buffer, which is wiped when the reader goes away.
TEST_F(ArchiveTest, OwnPasswordIsWipedWithTheReader) {
  alignas(MemoryArchive) unsigned char storage[sizeof(MemoryArchive)];
  auto* archive = new (storage) MemoryArchive(FlaggedEncrypted());
  Ui().passwordAnswers.push_back(std::string("secret"));
  EXPECT_FALSE(archive->Recognize(false));
  ASSERT_EQ(archive->password, archive->ownPassword);
  ASSERT_STREQ(archive->ownPassword, "secret");
  const size_t offset = reinterpret_cast<unsigned char*>(archive->ownPassword) - storage;
  archive->~MemoryArchive();
  EXPECT_EQ(std::vector<unsigned char>(storage + offset, storage + offset + kPasswordBufferSize),
            std::vector<unsigned char>(kPasswordBufferSize, 0));
}

TEST_F(ArchiveTest, CheckOrFailEndsTheProcessForAnUnknownFile) {
  EXPECT_EXIT(Open(Prefixed(100, {}))->CheckOrFail(true), testing::ExitedWithCode(2), "");
  auto archive = Open(ArchiveOf({}));
  EXPECT_TRUE(archive->CheckOrFail(true));
}

}  // namespace
