// Recognising the archive and reading its block headers; see BlockReader.h.
#include "archive/BlockReader.h"

#include <string.h>

#include "archive/HeaderBuffer.h"
#include "archive/NameDecoder.h"
#include "platform/ErrorState.h"
#include "platform/Memory.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

const char kUnknownName[] = "???";
const char kBrokenServiceSuffix[] = "- ???";

bool NamesEqual(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == 0)
      return true;
  return false;
}

int NarrowLength(const char* s, int limit) {
  int n = 0;
  while (n < limit && s[n] != 0)
    ++n;
  return n;
}

template <typename Record>
void CopyPrefix(const BlockPrefix& prefix, Record& record) {
  record.headerCrc = prefix.headerCrc;
  record.type = prefix.type;
  record.flags = prefix.flags;
  record.headerSize = prefix.headerSize;
}

uint16_t LowCrc16(uint32_t crcRegister) { return static_cast<uint16_t>(~crcRegister & 0xFFFF); }

// Extended times: a u16 of four nibbles (modification, creation, access,
// archive, highest first). Bit 3: present (a DOS time follows, except for the
// modification time, which is the header's); bit 2: one second more; bits
// 0-1: how many high bytes of the 24-bit 100-ns remainder follow.
constexpr uint32_t kTimePresent = 8;
constexpr uint32_t kTimeExtraSecond = 4;
constexpr uint32_t kTimeRemainderBytes = 3;
constexpr int kRemainderBytes = 3;

void DecodeExtendedTimes(HeaderBuffer& header, EntryHeader& entry) {
  TimeRecord* const times[] = {&entry.modificationTime, &entry.creationTime, &entry.accessTime,
                               &entry.archiveTime};
  const uint32_t extFlags = header.ReadU16();
  for (int k = 0; k < 4; ++k) {
    const uint32_t nibble = (extFlags >> (12 - 4 * k)) & 0xF;
    if (!(nibble & kTimePresent))
      continue;
    TimeRecord& time = *times[k];
    if (k > 0)
      time.SetFromDosTime(header.ReadU32());
    if (nibble & kTimeExtraSecond)
      time.second++;
    const int count = nibble & kTimeRemainderBytes;
    uint32_t remainder = 0;
    for (int j = 0; j < count; ++j)
      remainder |= static_cast<uint32_t>(header.ReadU8()) << (8 * (j + kRemainderBytes - count));
    time.remainder = static_cast<int32_t>(remainder);
  }
}

}  // namespace

BlockReader::BlockReader(char* passwordBuffer)
    : password(passwordBuffer ? passwordBuffer : ownPassword) {
  BuildArchiveMarker(marker);
  mainHeader.type = BlockType::Main;
  mainHeader.headerSize = kOldHeaderSize;
}

BlockReader::~BlockReader() { SecureZero(ownPassword, sizeof(ownPassword)); }

bool BlockReader::IsMarkerAt(const uint8_t* bytes) const {
  return memcmp(bytes, marker, kMarkerSize) == 0;
}

// The marker lies at offset 0 or wholly within the bytes that one read of the
// search range takes in after the first 7; the first match wins.
bool BlockReader::SearchMarker() {
  ByteBuffer buffer(kMarkerSearchBuffer);
  const int64_t searchStart = SourceTell();
  const int32_t count = SourceRead(buffer.data, kMarkerSearchRange);
  for (int32_t i = 0; i + kMarkerSize <= count; ++i) {
    if (buffer.data[i] == marker[0] && IsMarkerAt(buffer.data + i)) {
      markerOffset = static_cast<uint32_t>(searchStart + i);
      SourceSeek(markerOffset);
      SourceRead(markerBytes, kMarkerSize);
      return true;
    }
  }
  return false;
}

bool BlockReader::Recognize(bool acceptBadMainCrc) {
  encryptedHeaders = false;
  knownLength = 0;
  if (SourceRead(markerBytes, kMarkerSize) < kMarkerSize)
    return false;
  markerOffset = 0;
  if (!IsMarkerAt(markerBytes) && !SearchMarker())
    return false;

  // Only a Main block may follow the marker: anything else would leave the
  // flags of a previous volume in force.
  if (ReadBlockHeader() == 0 || currentType != BlockType::Main)
    return false;
  SkipToNextBlock();
  if (lastHeaderCrc != mainHeader.headerCrc) {
    ReportError(SourceName(), LoadText(kTextArchiveHeaderCorrupt));
    OnErrorReported();
    if (!acceptBadMainCrc)
      return false;
  }
  solid = (mainHeader.flags & MainFlags::Solid) != 0;
  hasComment = (mainHeader.flags & MainFlags::OldComment) != 0;
  encryptedHeaders = (mainHeader.flags & MainFlags::EncryptedHeaders) != 0;
  if (mainHeader.encryptVersion > kMaxEncryptVersion) {
    gErrorState.SetExitCode(kExitWarning);
    return false;
  }
  ScanForComment();
  // A failed encrypted header closes the archive inside the scan.
  return SourceIsOpen();
}

// A "CMT" Service block among those right after the Main block means a
// comment. The scan leaves the positions where it found them.
void BlockReader::ScanForComment() {
  SourcePositionGuard guard(*this);
  const int64_t savedCur = curBlockPos;
  const int64_t savedNext = nextBlockPos;
  while (ReadBlockHeader() != 0 && currentType == BlockType::Service) {
    if (NamesEqual(serviceEntry.name, kCommentBlockName))
      hasComment = true;
    SkipToNextBlock();
  }
  curBlockPos = savedCur;
  nextBlockPos = savedNext;
}

bool BlockReader::CheckOrFail(bool acceptBadMainCrc) {
  if (!Recognize(acceptBadMainCrc)) {
    ReportError(SourceName(), LoadText(kTextUnknownFormat));
    gErrorState.Exit(kExitFatal);
  }
  return true;
}

// A block that claims more data than the file holds is not followed past its
// end: the next read then finds no header there and reports the unexpected
// end of the archive.
void BlockReader::SkipToNextBlock() {
  int64_t target = nextBlockPos;
  if (target > knownLength) {
    knownLength = SourceLength();
    if (target > knownLength)
      target = knownLength;
  }
  SourceSeek(target);
}

void BlockReader::ReportBrokenBlock() {
  ReportError(SourceName(), LoadText(kTextFileHeaderCorrupt), kUnknownName);
  brokenHeader = true;
  gErrorState.SetExitCode(kExitCrcError);
}

// False when the sum does not fit a file position: such a block cannot be
// stepped over.
bool BlockReader::AdvanceNextBlock(uint64_t dataSize) {
  if (dataSize > static_cast<uint64_t>(INT64_MAX - nextBlockPos))
    return false;
  nextBlockPos += static_cast<int64_t>(dataSize);
  return true;
}

bool BlockReader::PrepareHeaderCipher(HeaderBuffer& header) {
  if (SourceRead(headerSalt, kSaltSize) < kSaltSize)
    return false;
  if (password[0] == 0 &&
      !AskPassword(kPasswordForHeaders, SourceName(), password, kPasswordBufferSize)) {
    SourceClose();
    gErrorState.Exit(kExitUserBreak);
    return false;  // a break that does not end the process
  }
  password[kPasswordBufferSize - 1] = 0;
  // Every header has its own salt and costs a key derivation of several
  // milliseconds: an archive of many small headers keeps this busy for
  // long, so the window stays alive and a cancel is seen.
  KeepUiAlive();
  headerDecryptor.DeriveKeyFromPassword(password, headerSalt, false,
                                        mainHeader.encryptVersion >= kFirstScratchVersion);
  header.cipher = &headerDecryptor;
  return true;
}

// An encrypted End block that ends in seven zero bytes passes despite its
// CRC.
bool BlockReader::CheckEncryptedHeaderCrc() {
  if (prefix.headerCrc == lastHeaderCrc)
    return true;
  if (prefix.type != BlockType::End || !(prefix.flags & EndFlags::TrailingZeros))
    return false;
  SourcePositionGuard guard(*this);
  const int64_t end = SourceTell();
  uint8_t tail[kMarkerSize];
  if (end < kMarkerSize)
    return false;
  SourceSeek(end - kMarkerSize);
  if (SourceRead(tail, kMarkerSize) != kMarkerSize)
    return false;
  for (uint8_t b : tail)
    if (b != 0)
      return false;
  return true;
}

int BlockReader::ReadBlockHeader() {
  // After a failed encrypted header the archive is closed: nothing to read.
  if (!SourceIsOpen())
    return 0;
  curBlockPos = SourceTell();
  HeaderBuffer header(this);
  const bool decrypting = encryptedHeaders && curBlockPos >= static_cast<int64_t>(markerOffset) +
                                                                 kEncryptedHeadersStart;
  if (decrypting && !PrepareHeaderCipher(header))
    return 0;

  header.FillFromArchive(kPrefixSize);
  if (header.size == 0) {
    const int64_t length = SourceLength();
    if (curBlockPos > length || nextBlockPos > length) {
      ReportError(SourceName(), LoadText(kTextUnexpectedEnd));
      gErrorState.SetExitCode(kExitWarning);
    }
    return 0;
  }
  prefix.headerCrc = header.ReadU16();
  prefix.type = static_cast<BlockType>(header.ReadU8());
  prefix.flags = header.ReadU16();
  prefix.headerSize = header.ReadU16();
  if (prefix.headerSize < kPrefixSize) {
    ReportBrokenBlock();
    return 0;
  }
  const bool oldFormat = prefix.type == BlockType::OldComment ||
                         (prefix.type == BlockType::Main && (prefix.flags & MainFlags::OldComment));
  header.FillFromArchive(oldFormat ? kOldHeaderSize - kPrefixSize
                                   : prefix.headerSize - kPrefixSize);
  nextBlockPos = curBlockPos + prefix.headerSize;

  bool fits = true;
  switch (prefix.type) {
    case BlockType::Main:
      CopyPrefix(prefix, mainHeader);
      header.ReadU16();
      header.ReadU32();
      if (prefix.flags & MainFlags::HasEncryptVersion)
        mainHeader.encryptVersion = header.ReadU8();
      break;
    case BlockType::End:
      CopyPrefix(prefix, endHeader);
      if (prefix.flags & EndFlags::HasDataCrc)
        header.ReadU32();
      if (prefix.flags & EndFlags::HasVolumeNumber)
        header.ReadU16();
      break;
    case BlockType::File:
      fits = DecodeEntry(header, fileEntry);
      break;
    case BlockType::Service:
      fits = DecodeEntry(header, serviceEntry);
      break;
    default:
      if (prefix.flags & PrefixFlags::HasDataSize)
        fits = AdvanceNextBlock(header.ReadU32());
      break;
  }
  lastHeaderCrc = LowCrc16(header.ComputeCrc(false));
  currentType = prefix.type;

  if (decrypting) {
    // The salt and the padding count too: a huge data size may leave no room
    // for them in a file position.
    fits = fits && AdvanceNextBlock(static_cast<uint64_t>(header.PaddingBytes()) + kSaltSize);
    if (!CheckEncryptedHeaderCrc()) {
      ReportError(SourceName(), LoadText(kTextEncryptedCrcFailed), SourceName());
      SourceClose();
      brokenHeader = true;
      gErrorState.SetExitCode(kExitCrcError);
      return 0;
    }
  }
  if (!fits || nextBlockPos <= curBlockPos) {
    ReportBrokenBlock();
    return 0;
  }
  return header.size;
}

bool BlockReader::DecodeEntry(HeaderBuffer& header, EntryHeader& entry) {
  CopyPrefix(prefix, entry);
  entry.packSizeLow = header.ReadU32();
  entry.unpSizeLow = header.ReadU32();
  entry.hostSystem = header.ReadU8();
  entry.fileCrc = header.ReadU32();
  entry.dosTime = header.ReadU32();
  entry.unpVersion = header.ReadU8();
  entry.method = header.ReadU8();
  entry.nameSize = header.ReadU16();
  entry.attributes = header.ReadU32();
  if (entry.flags & EntryFlags::LargeSizes) {
    entry.packSizeHigh = header.ReadU32();
    entry.unpSizeHigh = header.ReadU32();
  } else {
    entry.packSizeHigh = 0;
    entry.unpSizeHigh = 0;
    if (entry.unpSizeLow == kUnknownSizeLow) {
      entry.unpSizeLow = 0;
      entry.unpSizeHigh = kUnknownSizeHigh;
    }
  }
  entry.packSize = static_cast<uint64_t>(entry.packSizeHigh) << 32 | entry.packSizeLow;
  entry.unpSize = static_cast<uint64_t>(entry.unpSizeHigh) << 32 | entry.unpSizeLow;

  DecodeEntryName(header, entry);
  if (entry.flags & EntryFlags::HasSalt)
    header.ReadBytes(entry.salt, kSaltSize);
  entry.modificationTime.SetFromDosTime(entry.dosTime);
  entry.creationTime = TimeRecord();
  entry.accessTime = TimeRecord();
  entry.archiveTime = TimeRecord();
  if (entry.flags & EntryFlags::ExtendedTimes)
    DecodeExtendedTimes(header, entry);
  const bool fits = AdvanceNextBlock(entry.packSize);

  const bool partial = (entry.flags & EntryFlags::OldComment) != 0;
  if (LowCrc16(header.ComputeCrc(partial)) != entry.headerCrc) {
    if (entry.type == BlockType::Service) {
      const int length = NarrowLength(entry.name, kNameBufferSize - 1);
      CopyStringTruncated(entry.name + length, kBrokenServiceSuffix, kNameBufferSize - length);
    }
    brokenHeader = true;
    gErrorState.SetExitCode(kExitWarning);
    ReportError(SourceName(), LoadText(kTextFileHeaderCorrupt), OemToAnsiScratch(entry.name));
  }
  return fits;
}

// The name field: the narrow name up to its first zero byte; with UnicodeName
// either the whole field as UTF-8 (no zero byte was read) or a compressed wide
// name after the zero byte. At most kNameFieldLimit bytes of a longer field
// are consumed.
void BlockReader::DecodeEntryName(HeaderBuffer& header, EntryHeader& entry) {
  uint8_t field[kNameFieldBuffer];
  const int fieldSize = entry.nameSize < kNameFieldLimit ? entry.nameSize : kNameFieldLimit;
  header.ReadBytes(field, fieldSize);
  field[fieldSize] = 0;
  const char* narrow = reinterpret_cast<const char*>(field);
  CopyStringTruncated(entry.name, narrow, kNameBufferSize);

  if (entry.type == BlockType::Service) {
    int extra = entry.headerSize - entry.nameSize - kEntryFixedSize;
    if (entry.flags & EntryFlags::HasSalt)
      extra -= kSaltSize;
    entry.serviceData.Resize(extra > 0 ? extra : 0);
    header.ReadBytes(entry.serviceData.data, entry.serviceData.count);
    return;
  }

  entry.wideName[0] = 0;
  if (entry.flags & EntryFlags::UnicodeName) {
    const int length = NarrowLength(narrow, fieldSize);
    if (length == fieldSize) {
      Utf8ToWide(narrow, entry.wideName, kNameBufferSize);
      WideToAnsi(entry.wideName, entry.name, kNameBufferSize);
      AnsiToOem(entry.name, entry.name);
    } else {
      // The encoded bytes are those read after the zero byte, no more than
      // the field claims: never a negative count, never past the field.
      int encodedSize = entry.nameSize - length - 1;
      if (encodedSize > fieldSize - length - 1)
        encodedSize = fieldSize - length - 1;
      NameDecoder decoder;
      decoder.Decode(field, fieldSize, field + length + 1, encodedSize, entry.wideName,
                     kNameBufferSize);
    }
    if (entry.wideName[0] == 0)
      entry.flags &= static_cast<uint16_t>(~EntryFlags::UnicodeName);
  }
  NormalizeEntryName();
}

void BlockReader::NormalizeEntryName() {
  EntryHeader& entry = fileEntry;
  if (entry.unpVersion < kFirstVersionWithDirectoryFlags &&
      (entry.attributes & kAttributeDirectory))
    entry.flags |= EntryFlags::Directory;
  if (entry.hostSystem >= kFirstUnknownHost)
    entry.attributes = EntryIsDirectory() ? kAttributeDirectory : kAttributeArchive;
  // Step over double-byte characters so that a trail byte is never changed.
  for (char* p = entry.name; *p; p = const_cast<char*>(NextCharDbcs(gLeadByteTable, p)))
    if (*p == '/')
      *p = '\\';
  for (WideChar* p = entry.wideName; *p; ++p)
    if (*p == '/')
      *p = '\\';
}

bool BlockReader::EntryIsDirectory() const {
  return (fileEntry.flags & EntryFlags::Directory) == EntryFlags::Directory;
}

bool BlockReader::EntryIsVolumeLabel() const {
  return fileEntry.hostSystem <= kLastDosHost && (fileEntry.attributes & kAttributeVolumeLabel);
}

void BlockReader::NormalizeForeignAttributes() {
  if (fileEntry.hostSystem >= kFirstForeignHost)
    fileEntry.attributes = EntryIsDirectory() ? kAttributeDirectory : kAttributeArchive;
}

int BlockReader::FindBlockOfType(BlockType type) {
  for (int headers = 1;; ++headers) {
    const int size = ReadBlockHeader();
    if (size == 0)
      return 0;
    if (type != BlockType::End && currentType == BlockType::End)
      return 0;
    if (headers % kKeepAliveHeaderInterval == 0)
      KeepUiAlive();
    if (currentType == type)
      return size;
    SkipToNextBlock();
  }
}

int BlockReader::FindServiceBlock(const char* name) {
  for (;;) {
    const int size = ReadBlockHeader();
    if (size == 0 || currentType == BlockType::End)
      return 0;
    if (currentType == BlockType::Service && NamesEqual(serviceEntry.name, name))
      return size;
    SkipToNextBlock();
  }
}
