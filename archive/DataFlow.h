// The pipe between the archive, the decoder and the output of one entry's
// data. Packed bytes are read no further than the entry's packed size,
// followed into the next volume, fed to the packed CRC of a split entry and
// decrypted; unpacked bytes go to an output sink, to memory or nowhere, and
// are counted and fed to the data CRC. Both directions report progress and
// keep the user interface alive.
//
// Nothing here needs the operating system: the archive is read through the
// reader's byte source and written through an OutputSink, and opening the
// next volume is left to the owner (OpenNextVolume), so the whole flow is
// tested natively over memory. It sits with the archive reader because the
// reader's own service data (the comment, security descriptors, streams)
// flows through it as the extraction's entries do.
#pragma once

#include <stdint.h>

#include "archive/OutputSink.h"
#include "crypto/Decryptor.h"
#include "decompress/DataFlowPort.h"

class BlockReader;
struct EntryHeader;

constexpr uint32_t kStoredCopyBufferSize = 65536;

class DataFlow : public DataFlowPort {
public:
  DataFlow();
  DataFlow(const DataFlow&) = delete;
  DataFlow& operator=(const DataFlow&) = delete;

  // Every per-entry field to its start value; the volume length and the
  // memory buffer stay.
  void Reset();
  // Binds the arguments that are not null; a null one keeps its binding.
  void BindStreams(BlockReader* source, OutputSink* file);
  // Starts the data of one entry read from source: packedSize bytes to read,
  // continued into the next volume when the entry says so, counters and CRCs
  // from their start, and the decryptor keyed with password when the entry
  // is encrypted. The output binding and the memory buffer stay.
  void BeginEntry(BlockReader* source, const EntryHeader& entry, uint64_t packedSize,
                  const char* password);
  // Keys the decryptor for an entry of the given packing version (0: not
  // encrypted). An empty password leaves the data undecrypted.
  void SetupCipher(uint8_t version, const char* password, const uint8_t* salt, bool useScratch);
  void DirectOutputToMemory(uint8_t* buffer, uint32_t size);

  // Up to count packed bytes; 0 when the entry's packed data is exhausted,
  // -1 when the archive is closed or the next volume is missing. The buffer
  // must hold count rounded up to a multiple of 16.
  int32_t ReadPacked(uint8_t* buffer, int32_t count) override;
  void WriteUnpacked(const uint8_t* data, int32_t count) override;
  // Copies a stored entry's packed data to the output: all of it is read,
  // at most size bytes are written.
  void CopyStored(uint64_t size);
  void ReportProgress(uint64_t volumeLength, uint64_t position);

  bool memoryOutput;
  uint32_t memoryRoom;
  uint8_t* memoryPos;
  uint64_t packedLeft;
  bool progress;
  bool noOutput;
  bool skipCrc;
  BlockReader* archive;
  OutputSink* outputFile;
  EntryHeader* currentEntry;  // null: the archive's fileEntry
  Decryptor decryptor;
  bool continuesInNext;
  bool nextVolumeMissing;
  uint64_t archiveLength;
  uint64_t packedRead;
  uint64_t unpackedWritten;
  uint32_t unpackedCrc;
  uint32_t packedCrc;
  int32_t decryptVersion;

protected:
  ~DataFlow() = default;

  // The reader's half of a volume switch: close the current volume, open
  // the next one, check it and read the header that continues the archive,
  // leaving the file at its packed data. False when the volume is missing;
  // the previous volume is then open again where it was.
  virtual bool OpenNextVolume() = 0;

private:
  EntryHeader& FlowingEntry() const;
  int32_t StoredCopySize() const;
  bool SwitchToNextVolume();
};
