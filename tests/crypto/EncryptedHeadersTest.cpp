// Encrypted headers through the block reader, with the writer's encrypted
// archives: every header behind its own salt and padded to whole cipher
// blocks, keyed in both variants from a password that the run gives or that
// is asked once for the archive; a wrong password or a damaged header closes
// the archive, and every read after it finds nothing; a cut anywhere gives
// the headers before it and nothing after it.
#include <gtest/gtest.h>

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/KeyCache.h"
#include "platform/ErrorState.h"
#include "tests/archive/MemoryArchive.h"
#include "tests/crypto/EncryptedArchive.h"
#include "tests/support/ScriptedUi.h"

namespace {

using namespace encrypted;

const char kWrongPasswordLine[] = "CRC failed in the encrypted file test.yul (wrong password ?)";

class EncryptedHeadersTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetScriptedUi();
    WipeKeyCache();
    gErrorState.Reset();
    // A refused password returns to the test instead of ending it.
    gErrorState.exitOnBreak = false;
  }
  void TearDown() override { WipeKeyCache(); }

  // The run's password buffer, holding the given password (empty: none).
  static void SetPassword(char (&buffer)[kPasswordBufferSize], const std::string& password) {
    memset(buffer, 0, sizeof(buffer));
    memcpy(buffer, password.data(), password.size());
  }
};

// What one ReadBlockHeader found.
struct ReadBlock {
  BlockType type;
  std::string name;
  int64_t start;
  int64_t next;
  int size;
};

std::vector<ReadBlock> ReadAllBlocks(MemoryArchive& archive) {
  std::vector<ReadBlock> blocks;
  // Bounded: a reader that stopped advancing fails the test, not the run.
  for (int guard = 0; guard < 64; guard++) {
    const int size = archive.ReadBlockHeader();
    if (size == 0)
      break;
    std::string name;
    if (archive.currentType == BlockType::File)
      name = archive.fileEntry.name;
    else if (archive.currentType == BlockType::Service)
      name = archive.serviceEntry.name;
    blocks.push_back({archive.currentType, name, archive.curBlockPos, archive.nextBlockPos, size});
    archive.SkipToNextBlock();
  }
  return blocks;
}

std::vector<yw::EntryOptions> SampleEntries(yw::Encryptor* dataEncryptor) {
  return {yw::CommentEntry("Title=Encrypted\r\n"), yw::FileEntry("a.txt", Pattern(45, 1)),
          EncryptedFile("dir\\b.bin", Pattern(1000, 2), dataEncryptor, 36,
                        yw::Salt{8, 7, 6, 5, 4, 3, 2, 1})};
}

struct VariantCase {
  const char* label;
  std::optional<uint8_t> encryptVersion;  // none: no version byte, the older variant
  std::string password;
  bool asked;  // the run has no password yet: the reader asks for it once
};

// Each header lies behind its salt, padded to 16 bytes; the positions the
// reader computes are where the writer put the blocks, and the headers read
// back as written. A key of the wrong variant would fail the first header.
TEST_F(EncryptedHeadersTest, HeadersDecryptInBothVariants) {
  const VariantCase cases[] = {
      {"standard variant, short password", 36, "secret", false},
      {"standard variant, long password", 36, kLongPassword, true},
      {"older variant, long password", 29, kLongPassword, true},
      {"no version byte, long password", std::nullopt, kLongPassword, false},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.label);
    ResetScriptedUi();
    gErrorState.Reset();
    yw::PasswordEncryptor secret(Utf16(c.password));
    const WrittenArchive written = WriteArchive(SampleEntries(&secret), &secret, c.encryptVersion);
    char password[kPasswordBufferSize];
    SetPassword(password, c.asked ? "" : c.password);
    if (c.asked)
      Ui().passwordAnswers.push_back(c.password);

    MemoryArchive archive(written.bytes, password);
    ASSERT_TRUE(archive.Recognize(false));
    EXPECT_TRUE(archive.encryptedHeaders);
    EXPECT_TRUE(archive.hasComment);  // the comment scan read the first encrypted header
    const std::vector<ReadBlock> blocks = ReadAllBlocks(archive);

    ASSERT_EQ(blocks.size(), 4u);
    const char* names[] = {"CMT", "a.txt", "dir\\b.bin"};
    for (size_t i = 0; i < 3; i++) {
      const yw::PartInfo& part = written.entries[i].parts[0];
      EXPECT_EQ(blocks[i].name, names[i]);
      EXPECT_EQ(blocks[i].start, static_cast<int64_t>(part.headerOffset));
      EXPECT_EQ(blocks[i].next, static_cast<int64_t>(part.dataOffset + part.dataBytes));
      EXPECT_EQ(part.headerBytes, yw::kSaltSize + RoundUpToCipherBlock(blocks[i].size));
    }
    EXPECT_EQ(blocks[3].type, BlockType::End);
    EXPECT_EQ(blocks[3].next, static_cast<int64_t>(written.bytes.size()));
    EXPECT_EQ(blocks[3].next - blocks[3].start, 8 + 16);  // a 7-byte header takes one block
    EXPECT_EQ(archive.fileEntry.packSize, RoundUpToCipherBlock(1000));
    EXPECT_EQ(memcmp(archive.fileEntry.salt, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);

    EXPECT_EQ(Ui().passwordPrompts,
              c.asked ? std::vector<std::string>{"test.yul"} : std::vector<std::string>{});
    EXPECT_EQ(std::string(password), c.password);  // an asked password stays for the entries
    EXPECT_TRUE(Ui().errorLines.empty());
    EXPECT_EQ(gErrorState.exitCode, kExitSuccess);
    EXPECT_FALSE(archive.brokenHeader);
  }
}

struct FailureCase {
  const char* label;
  std::string typed;    // the password the run has
  int damagedEntry;     // the entry whose header CRC is wrong, -1 for none
  bool recognized;      // the failing header lies past the comment scan
  size_t blocksBefore;  // headers read before the failure
};

// The failing header is reported (message 112), the archive closed and
// marked broken, and code 3 recorded; later reads of any kind then find
// nothing and ask nothing, where they used to question the closed file.
TEST_F(EncryptedHeadersTest, FailedHeaderClosesTheArchiveAndLaterReadsFindNothing) {
  const FailureCase cases[] = {
      {"wrong password", "secreT", -1, false, 0},
      {"damaged header in the comment scan", "secret", 1, false, 0},
      {"damaged header after the scan", "secret", 2, true, 2},
  };
  yw::PasswordEncryptor secret(u"secret");
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    ResetScriptedUi();
    gErrorState.Reset();
    gErrorState.exitOnBreak = false;
    std::vector<yw::EntryOptions> entries = SampleEntries(&secret);
    if (c.damagedEntry >= 0)
      entries[c.damagedEntry].raw.corruptHeaderCrc = true;
    char password[kPasswordBufferSize];
    SetPassword(password, c.typed);
    MemoryArchive archive(WriteArchive(entries, &secret, 36).bytes, password);

    EXPECT_EQ(archive.Recognize(false), c.recognized);
    if (c.recognized) {
      EXPECT_EQ(ReadAllBlocks(archive).size(), c.blocksBefore);
    }
    EXPECT_FALSE(archive.open);
    EXPECT_TRUE(archive.brokenHeader);
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
    ASSERT_FALSE(Ui().errorLines.empty());
    EXPECT_EQ(Ui().errorLines.back(), kWrongPasswordLine);

    const size_t lines = Ui().errorLines.size();
    EXPECT_EQ(archive.ReadBlockHeader(), 0);
    EXPECT_EQ(archive.FindBlockOfType(BlockType::End), 0);
    EXPECT_EQ(archive.FindServiceBlock("CMT"), 0);
    EXPECT_EQ(Ui().errorLines.size(), lines);
    EXPECT_TRUE(Ui().passwordPrompts.empty());
    EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
  }
}

// Cut anywhere after the Main block: the headers that lie wholly before the
// cut read back exactly, and the read at the cut ends the archive. A cut in
// a salt or right after one ends it quietly; a cut inside the encrypted
// bytes of a header leaves zeros in its last block, so the header fails its
// check.
TEST_F(EncryptedHeadersTest, CutArchiveGivesTheHeadersBeforeTheCut) {
  yw::PasswordEncryptor secret(u"secret");
  const WrittenArchive written = WriteArchive(SampleEntries(&secret), &secret, 36);
  const std::vector<uint8_t>& whole = written.bytes;
  const size_t firstHeader = written.entries[0].parts[0].headerOffset;
  for (size_t cut = firstHeader; cut < whole.size(); cut++) {
    SCOPED_TRACE(cut);
    ResetScriptedUi();
    gErrorState.Reset();
    char password[kPasswordBufferSize];
    SetPassword(password, "secret");
    MemoryArchive archive(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), password);
    archive.Recognize(false);
    std::vector<ReadBlock> blocks;
    if (archive.open)
      blocks = ReadAllBlocks(archive);

    // Where the block that the cut falls into begins, and its header's end.
    size_t complete = 0;
    size_t blockStart = firstHeader;
    size_t headerEnd = 0;
    for (const yw::EntryInfo& entry : written.entries) {
      const yw::PartInfo& part = entry.parts[0];
      headerEnd = part.headerOffset + part.headerBytes;
      if (cut < headerEnd) {
        blockStart = part.headerOffset;
        break;
      }
      complete++;
      blockStart = part.dataOffset + part.dataBytes;
      headerEnd = whole.size();  // the End block's, when the cut falls into it
    }
    ASSERT_LE(blocks.size(), complete);
    if (archive.open) {
      EXPECT_EQ(blocks.size(), complete);
    }
    for (size_t i = 0; i < blocks.size(); i++)
      EXPECT_EQ(blocks[i].start, static_cast<int64_t>(written.entries[i].parts[0].headerOffset));

    const bool cutInCipher = cut > blockStart + yw::kSaltSize && cut < headerEnd;
    if (cutInCipher) {
      EXPECT_TRUE(archive.brokenHeader);
      EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
    } else if (cut < headerEnd) {
      EXPECT_TRUE(Ui().errorLines.empty());
      EXPECT_FALSE(archive.brokenHeader);
    }
  }
}

// A packed size that brings the next block's position to the largest file
// position before the salt and the padding of the encrypted header are
// added: the sum must not overflow, and the header counts as corrupt.
TEST_F(EncryptedHeadersTest, PositionAtTheLimitBeforeSaltAndPaddingIsCorrupt) {
  yw::PasswordEncryptor secret(u"secret");
  yw::EntryOptions entry = yw::FileEntry("a.txt", Pattern(45, 1));
  entry.largeSizes = true;
  entry.raw.packSize = 0;
  const WrittenArchive probe = WriteArchive({entry}, &secret, 36);
  char password[kPasswordBufferSize];
  SetPassword(password, "secret");
  MemoryArchive measured(probe.bytes, password);
  ASSERT_TRUE(measured.Recognize(false));
  const int headerSize = measured.ReadBlockHeader();
  ASSERT_GT(headerSize, 0);
  const int64_t start = measured.curBlockPos;

  entry.raw.packSize = static_cast<uint64_t>(INT64_MAX - start - headerSize);
  SetPassword(password, "secret");
  MemoryArchive archive(WriteArchive({entry}, &secret, 36).bytes, password);
  ASSERT_TRUE(archive.Recognize(false));  // its comment scan reads the header too
  ResetScriptedUi();
  gErrorState.Reset();
  EXPECT_EQ(archive.ReadBlockHeader(), 0);
  EXPECT_TRUE(archive.brokenHeader);
  EXPECT_EQ(gErrorState.exitCode, kExitCrcError);
  EXPECT_EQ(Ui().errorLines, std::vector<std::string>{"The file \"???\" header is corrupt"});
}

}  // namespace
