// The data flow over an archive in memory: reads capped by the entry and
// continued into the next volume, the packed CRC of split entries, writes to
// a sink, to memory or nowhere, the data CRC, progress and keep-alive.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "archive/DataFlow.h"
#include "platform/Crc32.h"
#include "tests/archive/MemoryArchive.h"
#include "tests/support/ScriptedUi.h"

namespace {

std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++)
    bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

uint32_t Crc(const std::vector<uint8_t>& bytes) {
  return ~UpdateCrc32(kCrcInitial, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

struct VectorSink : OutputSink {
  void SinkWrite(const uint8_t* data, uint32_t count) override {
    bytes.insert(bytes.end(), data, data + count);
  }
  std::vector<uint8_t> bytes;
};

// One part of a split entry as the next volume holds it: its header's place
// (headerSize bytes) and its packed data.
struct Part {
  std::vector<uint8_t> data;
  uint16_t flags;
  uint32_t headerSize;
};

// A flow whose next volumes are parts in memory: a switch puts the part's
// bytes in the archive and its header record in the reader, as the reader's
// volume switch does.
class MemoryFlow : public DataFlow {
public:
  explicit MemoryFlow(MemoryArchive& archive) : source(archive) {}
  ~MemoryFlow() = default;

  std::vector<Part> nextParts;
  int switches = 0;

protected:
  bool OpenNextVolume() override {
    switches++;
    if (nextParts.empty())
      return false;
    Part part = nextParts.front();
    nextParts.erase(nextParts.begin());
    source.bytes.assign(part.headerSize, 0);
    source.bytes.insert(source.bytes.end(), part.data.begin(), part.data.end());
    source.position = part.headerSize;
    source.curBlockPos = 0;
    source.fileEntry.flags = part.flags;
    source.fileEntry.packSize = part.data.size();
    return true;
  }

private:
  MemoryArchive& source;
};

class DataFlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetScriptedUi();
    BuildCrcTable();
  }

  // An archive whose current entry's packed data starts at offset 0.
  void Entry(const std::vector<uint8_t>& packed, uint16_t flags = 0) {
    archive.bytes = packed;
    archive.position = 0;
    archive.currentType = BlockType::File;
    archive.fileEntry.flags = flags;
    archive.fileEntry.packSize = packed.size();
    archive.fileEntry.unpSize = packed.size();
    archive.curBlockPos = 0;
    flow.BindStreams(&archive, &sink);
    flow.packedLeft = packed.size();
    flow.continuesInNext = (flags & EntryFlags::ContinuesInNext) != 0;
  }

  MemoryArchive archive{{}};
  MemoryFlow flow{archive};
  VectorSink sink;
};

TEST_F(DataFlowTest, ConstructedFlowHasEveryFieldSet) {
  // Constructed over memory that held other values, no field keeps them.
  alignas(MemoryFlow) unsigned char storage[sizeof(MemoryFlow)];
  memset(storage, 0xA5, sizeof(storage));
  auto* fresh = new (storage) MemoryFlow(archive);
  EXPECT_EQ(fresh->memoryRoom, 0u);
  EXPECT_EQ(fresh->memoryPos, nullptr);
  EXPECT_EQ(fresh->archiveLength, 0u);
  EXPECT_EQ(fresh->packedLeft, 0u);
  EXPECT_TRUE(fresh->progress);
  EXPECT_FALSE(fresh->memoryOutput || fresh->noOutput || fresh->skipCrc);
  EXPECT_EQ(fresh->archive, nullptr);
  EXPECT_EQ(fresh->outputFile, nullptr);
  EXPECT_EQ(fresh->unpackedCrc, kCrcInitial);
  EXPECT_EQ(fresh->packedCrc, kCrcInitial);
  EXPECT_EQ(fresh->decryptVersion, 0);
  fresh->~MemoryFlow();
}

TEST_F(DataFlowTest, ReadsStopAtTheEndOfTheEntry) {
  std::vector<uint8_t> bytes = Bytes(300, 1);
  Entry(bytes);
  flow.packedLeft = 200;  // the rest belongs to the next block
  std::vector<uint8_t> buffer(1024);
  EXPECT_EQ(flow.ReadPacked(buffer.data(), 150), 150);
  EXPECT_EQ(flow.ReadPacked(buffer.data() + 150, 150), 50);
  EXPECT_EQ(flow.packedRead, 200u);
  EXPECT_EQ(archive.position, 200);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 200, bytes.begin()));

  // Exhausted: 0, and still progress and keep-alive.
  const int keepAlive = Ui().keepAliveCalls;
  Ui().lastProgressCurrent = 0;
  EXPECT_EQ(flow.ReadPacked(buffer.data(), 16), 0);
  EXPECT_EQ(Ui().keepAliveCalls, keepAlive + 1);
  EXPECT_EQ(Ui().lastProgressCurrent, 200u);
  EXPECT_EQ(flow.switches, 0);
}

TEST_F(DataFlowTest, ShortFileGivesShortCountAndClosedArchiveFails) {
  Entry(Bytes(40, 2));
  flow.packedLeft = 100;  // the header promises more than the file holds
  uint8_t buffer[128];
  EXPECT_EQ(flow.ReadPacked(buffer, 100), 40);
  EXPECT_EQ(flow.ReadPacked(buffer, 100), 0);
  archive.SourceClose();
  EXPECT_EQ(flow.ReadPacked(buffer, 16), -1);
}

TEST_F(DataFlowTest, RequestAcrossAVolumeBoundaryIsFilledFromBothParts) {
  std::vector<uint8_t> first = Bytes(100, 3);
  std::vector<uint8_t> second = Bytes(60, 4);
  Entry(first, EntryFlags::ContinuesInNext);
  archive.fileEntry.unpVersion = 29;
  archive.fileEntry.fileCrc = Crc(first);  // of this part's packed bytes
  flow.nextParts.push_back({second, EntryFlags::ContinuedFromPrevious, 40});

  std::vector<uint8_t> buffer(32768);
  EXPECT_EQ(flow.ReadPacked(buffer.data(), 32768), 160);
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_TRUE(std::equal(both.begin(), both.end(), buffer.begin()));
  EXPECT_EQ(flow.switches, 1);
  EXPECT_FALSE(flow.continuesInNext);
  EXPECT_EQ(flow.packedRead, 60u);  // counted from the new volume's start
  EXPECT_EQ(flow.archiveLength, 100u);
  EXPECT_EQ(Ui().lastProgressTotal, 100u);
  EXPECT_EQ(Ui().lastProgressCurrent, 60u);  // position in the new volume
  EXPECT_TRUE(Ui().errorLines.empty());      // the part's CRC was right
  EXPECT_EQ(flow.packedCrc, kCrcInitial);    // the last part has no part CRC
}

TEST_F(DataFlowTest, PartWithWrongPackedCrcIsReportedAndReadOn) {
  Entry(Bytes(32, 5), EntryFlags::ContinuesInNext);
  strcpy(archive.fileEntry.name, "big.bin");
  archive.fileEntry.unpVersion = 29;
  archive.fileEntry.fileCrc = 0x12345678;
  flow.nextParts.push_back({Bytes(32, 6), 0, 0});
  uint8_t buffer[64];
  EXPECT_EQ(flow.ReadPacked(buffer, 64), 64);
  ASSERT_EQ(Ui().errorLines.size(), 1u);
  EXPECT_EQ(Ui().errorLines[0], "Packed data CRC failed in big.bin");
}

TEST_F(DataFlowTest, PartCrcIsNotComparedWhereTheFormatHasNone) {
  struct Case {
    uint8_t version;
    uint32_t crc;
  } cases[] = {{19, 0x12345678}, {29, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    ResetScriptedUi();
    Entry(Bytes(16, 7), EntryFlags::ContinuesInNext);
    archive.fileEntry.unpVersion = c.version;
    archive.fileEntry.fileCrc = c.crc;
    flow.nextParts.push_back({Bytes(16, 8), 0, 0});
    uint8_t buffer[32];
    EXPECT_EQ(flow.ReadPacked(buffer, 32), 32);
    EXPECT_TRUE(Ui().errorLines.empty()) << int(c.version);
  }
}

TEST_F(DataFlowTest, MissingNextVolumeFailsTheRead) {
  Entry(Bytes(16, 9), EntryFlags::ContinuesInNext);
  uint8_t buffer[64];
  EXPECT_EQ(flow.ReadPacked(buffer, 64), -1);
  EXPECT_TRUE(flow.nextVolumeMissing);
}

TEST_F(DataFlowTest, WritesGoToTheSinkWithCountAndCrc) {
  std::vector<uint8_t> data = Bytes(1000, 10);
  flow.BindStreams(&archive, &sink);
  flow.WriteUnpacked(data.data(), 400);
  flow.WriteUnpacked(data.data() + 400, 600);
  EXPECT_EQ(sink.bytes, data);
  EXPECT_EQ(flow.unpackedWritten, 1000u);
  EXPECT_EQ(~flow.unpackedCrc, Crc(data));
}

TEST_F(DataFlowTest, NoOutputCountsAndChecksWithoutWriting) {
  std::vector<uint8_t> data = Bytes(100, 11);
  flow.BindStreams(&archive, &sink);
  flow.noOutput = true;
  flow.WriteUnpacked(data.data(), 100);
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(flow.unpackedWritten, 100u);
  EXPECT_EQ(~flow.unpackedCrc, Crc(data));
  flow.skipCrc = true;
  flow.WriteUnpacked(data.data(), 100);
  EXPECT_EQ(~flow.unpackedCrc, Crc(data));
  EXPECT_EQ(flow.unpackedWritten, 200u);
}

TEST_F(DataFlowTest, MemoryOutputDropsABlockThatDoesNotFit) {
  uint8_t memory[25] = {};
  std::vector<uint8_t> data = Bytes(30, 12);
  flow.BindStreams(&archive, &sink);
  flow.DirectOutputToMemory(memory, sizeof(memory));
  flow.WriteUnpacked(data.data(), 10);
  flow.WriteUnpacked(data.data() + 10, 20);
  EXPECT_EQ(memcmp(memory, data.data(), 10), 0);
  EXPECT_EQ(memory[10], 0);
  EXPECT_EQ(flow.memoryRoom, 15u);
  EXPECT_EQ(flow.unpackedWritten, 30u);
  EXPECT_TRUE(sink.bytes.empty());
}

TEST_F(DataFlowTest, CopyStoredReadsTheWholeEntryAndWritesAtMostSize) {
  struct Case {
    size_t packed;
    uint64_t size;
  } cases[] = {{100, 10}, {0, 0}, {1, 1}, {65543, 65543}, {200000, 150000}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Bytes(c.packed, 13);
    Entry(bytes);
    sink.bytes.clear();
    flow.unpackedWritten = 0;
    flow.CopyStored(c.size);
    EXPECT_EQ(archive.position, static_cast<int64_t>(c.packed)) << c.packed;
    ASSERT_EQ(sink.bytes.size(), c.size) << c.packed;
    EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), bytes.begin()));
  }
}

// The copy buffer of an entry that ends in its volume is sized to the entry:
// packed data that is not whole cipher blocks (a damaged or hostile header)
// is still decrypted in whole blocks inside it.
TEST_F(DataFlowTest, CopyStoredOfEncryptedDataCutInsideABlockStaysInItsBuffer) {
  flow.SetupCipher(29, "secret", nullptr, false);
  ASSERT_NE(flow.decryptVersion, 0);
  for (size_t packed : {1, 5, 17, 100}) {
    std::vector<uint8_t> bytes = Bytes(packed, 15);
    Entry(bytes, EntryFlags::Encrypted);
    sink.bytes.clear();
    flow.CopyStored(packed);
    EXPECT_EQ(archive.position, static_cast<int64_t>(packed));
    EXPECT_EQ(sink.bytes.size(), packed);
  }
}

TEST_F(DataFlowTest, EmptyPasswordLeavesTheBytesAsStored) {
  std::vector<uint8_t> bytes = Bytes(100, 14);
  Entry(bytes, EntryFlags::Encrypted);
  flow.SetupCipher(29, "", nullptr, false);
  EXPECT_EQ(flow.decryptVersion, 0);
  std::vector<uint8_t> buffer(128);
  EXPECT_EQ(flow.ReadPacked(buffer.data(), 128), 100);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
}

TEST_F(DataFlowTest, BindStreamsKeepsWhatANullArgumentLeaves) {
  VectorSink other;
  flow.BindStreams(&archive, &sink);
  flow.BindStreams(nullptr, nullptr);
  EXPECT_EQ(flow.archive, &archive);
  EXPECT_EQ(flow.outputFile, &sink);
  flow.BindStreams(nullptr, &other);
  EXPECT_EQ(flow.outputFile, &other);
  EXPECT_EQ(flow.archive, &archive);
}

TEST_F(DataFlowTest, ProgressIsReportedOnlyWhenAsked) {
  Entry(Bytes(64, 15));
  archive.curBlockPos = 1000;
  flow.archiveLength = 5000;
  uint8_t buffer[64];
  flow.progress = false;
  flow.ReadPacked(buffer, 32);
  EXPECT_EQ(Ui().lastProgressTotal, 0u);
  flow.progress = true;
  flow.ReadPacked(buffer, 32);
  EXPECT_EQ(Ui().lastProgressTotal, 5000u);
  EXPECT_EQ(Ui().lastProgressCurrent, 1064u);
}

}  // namespace
