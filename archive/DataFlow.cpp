// The data flow of one entry: capped packed reads with volume continuation,
// packed CRC and decryption; unpacked writes with data CRC; progress.
#include "archive/DataFlow.h"

#include <string.h>

#include "archive/ArchiveFormat.h"
#include "archive/BlockReader.h"
#include "archive/BlockRecords.h"
#include "platform/Crc32.h"
#include "platform/ErrorState.h"
#include "platform/Memory.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

// Split entries of older packing versions carry no CRC of their parts.
constexpr uint8_t kFirstVersionWithPartCrc = 20;
constexpr uint32_t kNoPartCrc = 0xFFFFFFFFu;

}  // namespace

DataFlow::DataFlow() : memoryRoom(0), memoryPos(nullptr), archiveLength(0) { Reset(); }

void DataFlow::Reset() {
  memoryOutput = false;
  packedLeft = 0;
  progress = true;
  noOutput = false;
  skipCrc = false;
  archive = nullptr;
  outputFile = nullptr;
  currentEntry = nullptr;
  continuesInNext = false;
  nextVolumeMissing = false;
  packedRead = 0;
  unpackedWritten = 0;
  unpackedCrc = kCrcInitial;
  packedCrc = kCrcInitial;
  decryptVersion = 0;
}

void DataFlow::BindStreams(BlockReader* source, OutputSink* file) {
  if (source != nullptr)
    archive = source;
  if (file != nullptr)
    outputFile = file;
}

void DataFlow::BeginEntry(BlockReader* source, const EntryHeader& entry, uint64_t packedSize,
                          const char* password) {
  archive = source;
  packedLeft = packedSize;
  continuesInNext = (entry.flags & EntryFlags::ContinuesInNext) != 0;
  nextVolumeMissing = false;
  packedRead = 0;
  unpackedWritten = 0;
  unpackedCrc = packedCrc = kCrcInitial;
  const bool encrypted = (entry.flags & EntryFlags::Encrypted) != 0;
  SetupCipher(encrypted ? entry.unpVersion : 0, password,
              (entry.flags & EntryFlags::HasSalt) != 0 ? entry.salt : nullptr,
              entry.unpVersion >= kFirstScratchVersion);
}

// Without a key there is nothing to decrypt with: such data passes unchanged
// and fails its CRC check, as it would with any wrong key.
void DataFlow::SetupCipher(uint8_t version, const char* password, const uint8_t* salt,
                           bool useScratch) {
  const bool keyed = password[0] != '\0' && version >= kFirstEncryptedVersion;
  decryptVersion = keyed ? version : 0;
  decryptor.DeriveKeyFromPassword(password, salt, !keyed, useScratch);
}

void DataFlow::DirectOutputToMemory(uint8_t* buffer, uint32_t size) {
  memoryOutput = true;
  memoryPos = buffer;
  memoryRoom = size;
}

EntryHeader& DataFlow::FlowingEntry() const {
  return currentEntry != nullptr ? *currentEntry : archive->fileEntry;
}

int32_t DataFlow::ReadPacked(uint8_t* buffer, int32_t count) {
  int32_t total = 0;
  // One read from each volume: a short read from the file gives a short
  // count, and only a part that ends inside the request moves on to the next
  // volume to fill the rest.
  while (count > 0) {
    if (archive == nullptr || !archive->SourceIsOpen())
      return -1;
    const int32_t n =
        packedLeft < static_cast<uint64_t>(count) ? static_cast<int32_t>(packedLeft) : count;
    const int32_t got = n > 0 ? archive->SourceRead(buffer + total, n) : 0;
    if ((FlowingEntry().flags & EntryFlags::ContinuesInNext) != 0)
      packedCrc = UpdateCrc32(packedCrc, buffer + total, static_cast<uint32_t>(got));
    packedRead += static_cast<uint64_t>(got);
    packedLeft -= static_cast<uint64_t>(got);
    total += got;
    count -= got;
    if (packedLeft != 0 || !continuesInNext)
      break;
    if (!SwitchToNextVolume()) {
      nextVolumeMissing = true;
      return -1;
    }
  }
  if (archive != nullptr)
    ReportProgress(archiveLength, static_cast<uint64_t>(archive->curBlockPos) + packedRead);
  if (decryptVersion != 0 && total > 0)
    decryptor.DecryptInPlace(buffer, RoundUpToCipherBlock(total));
  KeepUiAlive();
  return total;
}

// The flow's half of a volume switch: the check of the finished part's
// packed CRC before, and the counters of the new part after.
bool DataFlow::SwitchToNextVolume() {
  const BlockType type = archive->currentType;
  const bool isService = type == BlockType::Service;
  EntryHeader& entry = isService ? archive->serviceEntry : archive->fileEntry;
  const bool entryBlock = isService || type == BlockType::File;
  const bool split = entryBlock && (entry.flags & EntryFlags::ContinuesInNext) != 0;
  if (split && entry.unpVersion >= kFirstVersionWithPartCrc && entry.fileCrc != kNoPartCrc &&
      ~packedCrc != entry.fileCrc)
    ReportError(archive->SourceName(), LoadText(kTextPackedCrcFailed), entry.name);
  if (!OpenNextVolume())
    return false;
  // The record now holds the header of the part in the new volume.
  continuesInNext = entryBlock && (entry.flags & EntryFlags::ContinuesInNext) != 0;
  if (entryBlock)
    packedLeft = entry.packSize;
  archiveLength = static_cast<uint64_t>(archive->SourceLength());
  packedRead = 0;
  packedCrc = kCrcInitial;
  return true;
}

void DataFlow::WriteUnpacked(const uint8_t* data, int32_t count) {
  const uint32_t size = count > 0 ? static_cast<uint32_t>(count) : 0;
  if (memoryOutput) {
    // A block that does not fit is dropped whole; it is still counted and
    // fed to the CRC, so the owner's check reports the entry.
    if (size <= memoryRoom) {
      memcpy(memoryPos, data, size);
      memoryPos += size;
      memoryRoom -= size;
    }
  } else if (!noOutput && outputFile != nullptr) {
    outputFile->SinkWrite(data, size);
  }
  unpackedWritten += size;
  if (!skipCrc)
    unpackedCrc = UpdateCrc32(unpackedCrc, data, size);
  KeepUiAlive();
}

// A full buffer for every small file would make each one a large
// allocation, which the system hands back and maps again every time: an
// entry that ends in this volume gets what its packed data takes, in whole
// cipher blocks, which a decryption fills.
int32_t DataFlow::StoredCopySize() const {
  if (continuesInNext || packedLeft >= kStoredCopyBufferSize)
    return static_cast<int32_t>(kStoredCopyBufferSize);
  const int32_t size = RoundUpToCipherBlock(static_cast<int32_t>(packedLeft));
  return size > 0 ? size : kCipherBlockSize;
}

void DataFlow::CopyStored(uint64_t size) {
  const int32_t bufferSize = StoredCopySize();
  uint8_t* buffer = static_cast<uint8_t*>(AllocMemory(static_cast<size_t>(bufferSize)));
  if (buffer == nullptr)
    gErrorState.FailOutOfMemory();
  // Read to the end of the entry even once size bytes are out, so that the
  // archive is left at the block after it.
  for (;;) {
    const int32_t n = ReadPacked(buffer, bufferSize);
    if (n <= 0)
      break;
    const uint64_t w = static_cast<uint64_t>(n) < size ? static_cast<uint64_t>(n) : size;
    WriteUnpacked(buffer, static_cast<int32_t>(w));
    size -= w;
  }
  FreeMemory(buffer);
}

void DataFlow::ReportProgress(uint64_t volumeLength, uint64_t position) {
  if (progress && archive != nullptr)
    ShowProgress(volumeLength, position, archive->fileEntry.unpSize, unpackedWritten);
}
