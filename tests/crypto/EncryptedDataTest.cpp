// Encrypted entries through the data flow, with the writer's encrypted
// archives: the flow keys its decryptor from the password and the entry's
// salt in the variant of the entry's version, and decrypts the packed bytes
// as one CBC stream over every read, for stored entries and for the decoder.
// An entry below the first version with a key derivation gets no key and is
// not decrypted.
#include <gtest/gtest.h>

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/KeyCache.h"
#include "decompress/LzDecoder.h"
#include "archive/DataFlow.h"
#include "platform/Crc32.h"
#include "platform/ErrorState.h"
#include "tests/archive/MemoryArchive.h"
#include "tests/crypto/EncryptedArchive.h"
#include "tests/support/ScriptedUi.h"
#include "tools/writer/lz/LzPacker.h"

namespace {

using namespace encrypted;

struct VectorSink : OutputSink {
  void SinkWrite(const uint8_t* data, uint32_t count) override {
    bytes.insert(bytes.end(), data, data + count);
  }
  std::vector<uint8_t> bytes;
};

// One volume only: a switch finds no next one.
class SingleVolumeFlow : public DataFlow {
protected:
  bool OpenNextVolume() override { return false; }
};

// Reads the archive's first File entry and sends its data through a fresh
// flow keyed as the extraction keys it; returns the bytes that came out.
struct EntryRun {
  std::vector<uint8_t> output;
  bool crcMatches = false;
  bool keyed = false;
};

EntryRun RunFirstEntry(const std::vector<uint8_t>& bytes, const char* password) {
  MemoryArchive archive(bytes);
  EntryRun run;
  if (!archive.Recognize(false) || archive.ReadBlockHeader() == 0 ||
      archive.currentType != BlockType::File) {
    ADD_FAILURE() << "no File entry";
    return run;
  }
  const EntryHeader& entry = archive.fileEntry;
  VectorSink sink;
  SingleVolumeFlow flow;
  const bool encrypted = (entry.flags & EntryFlags::Encrypted) != 0;
  flow.SetupCipher(encrypted ? entry.unpVersion : 0, password,
                   (entry.flags & EntryFlags::HasSalt) ? entry.salt : nullptr,
                   entry.unpVersion >= 36);
  flow.packedLeft = entry.packSize;
  flow.BindStreams(&archive, &sink);
  if (entry.method == yw::kMethodStored) {
    flow.CopyStored(entry.unpSize);
  } else {
    LzDecoder decoder(&flow);
    decoder.PrepareWindow();
    decoder.outputLimit = entry.unpSize;
    decoder.Decompress(entry.unpVersion, false);
  }
  run.output = sink.bytes;
  run.crcMatches = ~flow.unpackedCrc == entry.fileCrc;
  run.keyed = flow.decryptor.HasKey();
  return run;
}

class EncryptedDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetScriptedUi();
    WipeKeyCache();
    gErrorState.Reset();
    BuildCrcTable();
  }
  void TearDown() override { WipeKeyCache(); }
};

struct DataCase {
  const char* label;
  uint8_t version;
  std::string password;
  std::optional<yw::Salt> salt;
  size_t size;
  bool packed;
};

const yw::Salt kSalt{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Sizes that are no multiple of 16 (the last block is padding) and larger
// than one read of the stored copy or of the decoder, so the chaining value
// carries over between reads.
TEST_F(EncryptedDataTest, EntriesDecryptInBothVariantsWithAndWithoutSalt) {
  const DataCase cases[] = {
      {"36, salt, stored", 36, "secret", kSalt, 70001, false},
      {"36, no salt, stored", 36, kLongPassword, std::nullopt, 100, false},
      {"29, salt, long password, stored", 29, kLongPassword, kSalt, 70001, false},
      {"29, no salt, long password, stored", 29, kLongPassword, std::nullopt, 17, false},
      {"29, salt, long password, packed", 29, kLongPassword, kSalt, 150000, true},
      {"36, no salt, packed", 36, "secret", std::nullopt, 150000, true},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.label);
    yw::PasswordEncryptor secret(Utf16(c.password));
    lzwriter::LzPacker packer(c.version);
    const std::vector<uint8_t> data = Pattern(c.size, static_cast<uint8_t>(c.size));
    yw::EntryOptions entry = EncryptedFile("data.bin", data, &secret, c.version, c.salt);
    if (c.packed)
      entry.packer = &packer;
    const std::vector<uint8_t> archive = WriteArchive({entry}).bytes;

    const EntryRun right = RunFirstEntry(archive, c.password.c_str());
    EXPECT_TRUE(right.keyed);
    EXPECT_TRUE(right.crcMatches);
    EXPECT_TRUE(right.output == data);

    // A password one character off gives other bytes, which fail the check.
    const std::string wrong = c.password + "!";
    const EntryRun other = RunFirstEntry(archive, wrong.c_str());
    EXPECT_FALSE(other.crcMatches);
    EXPECT_FALSE(other.output == data);
  }
}

// Without a derivation for such a version the flow keys nothing and passes
// the bytes as stored; so does a run without a password.
TEST_F(EncryptedDataTest, NoKeyBelowVersion29OrWithoutAPassword) {
  const std::vector<uint8_t> data = Pattern(64, 9);
  yw::PasswordEncryptor secret(u"secret");
  struct Case {
    uint8_t version;
    const char* password;
  } cases[] = {{20, "secret"}, {28, "secret"}, {29, ""}, {36, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    yw::EntryOptions entry = EncryptedFile("old.bin", data, &secret, c.version, kSalt);
    const WrittenArchive written = WriteArchive({entry});
    const EntryRun run = RunFirstEntry(written.bytes, c.password);
    EXPECT_FALSE(run.keyed);
    EXPECT_FALSE(run.crcMatches);
    EXPECT_TRUE(run.output == written.entries[0].stored);
  }
}

}  // namespace
