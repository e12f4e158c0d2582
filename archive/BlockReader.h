// The reading side of an open archive that needs no operating system: the
// marker search, the check of the Main block, and the reading, decrypting,
// checking and decoding of every block header into the records below. It
// reads through the ArchiveSource operations, which ArchiveReader implements
// on its DiskFile, so the same code runs in the module, in native tests and
// under the fuzzer.
#pragma once

#include <stdint.h>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveSource.h"
#include "archive/BlockRecords.h"
#include "archive/ServiceFlow.h"
#include "crypto/Decryptor.h"

class HeaderBuffer;
class OutputSink;

// The most service data unpacked into memory: a comment (the setup script)
// and a security descriptor. A block that claims more is taken as damaged,
// so a hostile size cannot make the reader allocate gigabytes. Streams go to
// a file and have no limit.
constexpr uint32_t kMaxCommentSize = 16u << 20;
constexpr uint32_t kMaxSecurityDescriptorSize = 256u << 10;

class BlockReader : public ArchiveSource {
public:
  // Finds the marker at the current (start) position or in the search range
  // after it, reads and checks the Main block, sets the archive flags and
  // leaves the file at the first block after the Main block.
  bool Recognize(bool acceptBadMainCrc);
  // Recognize, or report the archive as unknown and end the process (code 2).
  bool CheckOrFail(bool acceptBadMainCrc);
  bool IsMarkerAt(const uint8_t* bytes) const;
  void AfterOpenHook() {}
  void SkipToNextBlock();

  // The header's byte count, or 0 when there is no further block, the header
  // is unusable or the archive is closed.
  int ReadBlockHeader();
  int FindBlockOfType(BlockType type);
  int FindServiceBlock(const char* name);

  // Unpacks the data of the Service block last read: into file when it is
  // given, else into out, resized to the unpacked size, which may be at most
  // memoryLimit bytes. True when the data was read whole and its CRC
  // matched, or when the block has none; on failure out is emptied.
  // Encrypted data is keyed with key, or with the reader's password when key
  // is null.
  bool ReadServiceData(ByteBuffer* out, OutputSink* file, uint32_t memoryLimit,
                       const char* key = nullptr);
  // The Service block last read as comment text (narrow, or UTF-16LE
  // converted to the ANSI code page) in text; its length, 0 on failure.
  int32_t ReadCommentBlock(ByteBuffer& text);
  // Finds and reads the archive comment; true when a non-empty text was
  // read. The file position is the same afterwards.
  bool ReadMainComment(ByteBuffer& text);

  // Moves to the next volume of a volume set and reads the header that
  // continues the archive; false when there is none. A reader over bytes in
  // memory has no next volume; ArchiveReader opens the next volume file.
  virtual bool SwitchToNextVolume() { return false; }

  bool EntryIsDirectory() const;
  bool EntryIsVolumeLabel() const;
  void NormalizeForeignAttributes();
  void NormalizeEntryName();

  Decryptor headerDecryptor;
  uint8_t headerSalt[kSaltSize] = {};
  // The password buffer (kPasswordBufferSize bytes) of the run's settings, or
  // ownPassword: keys encrypted headers; a password asked for them is stored
  // into it.
  char* password;
  char ownPassword[kPasswordBufferSize] = {};
  uint8_t markerBytes[kMarkerSize] = {};
  BlockType currentType = {};
  BlockPrefix prefix;
  ArchiveHeader mainHeader;
  EntryHeader fileEntry;
  EndHeader endHeader;
  EntryHeader serviceEntry;
  int64_t curBlockPos = 0;
  int64_t nextBlockPos = 0;
  bool solid = false;
  bool hasComment = false;
  bool encryptedHeaders = false;
  uint32_t markerOffset = 0;
  bool brokenHeader = false;
  uint16_t lastHeaderCrc = 0;
  ServiceFlow serviceFlow;

protected:
  // passwordBuffer: kPasswordBufferSize bytes, or null for a buffer of our own.
  explicit BlockReader(char* passwordBuffer);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

private:
  bool SearchMarker();
  void ScanForComment();
  bool PrepareHeaderCipher(HeaderBuffer& header);
  bool DecodeEntry(HeaderBuffer& header, EntryHeader& entry);
  void DecodeEntryName(HeaderBuffer& header, EntryHeader& entry);
  bool CheckEncryptedHeaderCrc();
  bool AdvanceNextBlock(uint64_t dataSize);
  bool ServiceDataReadable(uint32_t memoryLimit, bool toMemory);
  bool UnpackServiceData(ByteBuffer* out, OutputSink* file, const char* key);
  void ReportBrokenBlock();

  uint8_t marker[kMarkerSize];
  int64_t knownLength = 0;  // the archive's length as last asked for
};
