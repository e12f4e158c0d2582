// The archive writer: writes an archive block by block, into memory
// (one byte vector per volume) or through an ArchiveOutput (files: the
// tool). Every field of every block is under the caller's control, and each
// block carries raw overrides so that tests can build broken fixtures
// (wrong CRCs, lying sizes, odd header sizes, junk between blocks, a
// missing End block).
//
// Typical use:
//   yulwriter::ArchiveWriter writer;            // marker and Main block
//   writer.AddEntry(yulwriter::CommentEntry("Title=Demo\r\n"));
//   writer.AddEntry(yulwriter::FileEntry("dir\\a.txt", bytes));
//   writer.Finish();                            // End block
//   std::vector<uint8_t> archive = writer.Bytes();
//
// Entry data, from memory or from a ByteSource, goes through
// EntryOptions::packer (stored when null), then EntryOptions::encryptor,
// then is split across volumes (EntryPacker.h), in pieces all the way: an
// entry of any size takes the memory of the packer's window and buffers
// only. Volumes start with the marker and a copy of the Main block; a
// volume that another follows ends with an End block carrying NextVolume.
//
// A request no archive can satisfy (a header over 65,535 bytes, a split
// beyond the data, use after Finish) is a fault of the caller: the writer
// prints it and aborts. The tooling builds with the product's flags, which
// have no exceptions.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/writer/ArchiveOutput.h"
#include "tools/writer/ByteStreams.h"
#include "tools/writer/EntryPacker.h"
#include "tools/writer/NameEncoding.h"
#include "tools/writer/WriterFormat.h"

namespace yulwriter {

using Salt = std::array<uint8_t, kSaltSize>;

// Lies a fixture may tell in a header. Each value, when set, is written in
// place of the one the writer computed; the layout of the header and the
// bytes that follow it are not changed by them.
struct HeaderOverrides {
  std::optional<uint16_t> headerCrc;
  bool corruptHeaderCrc = false;  // write the computed CRC with its bits inverted
  std::optional<uint16_t> flags;  // the whole flags word
  std::optional<uint16_t> headerSize;
  std::vector<uint8_t> tail;  // extra bytes at the header's end, counted in its size
};

// One time of the extended-times field.
struct ExtendedTime {
  bool present = false;
  uint32_t dosTime = 0;    // not stored for the modification time, which is the header's
  bool addSecond = false;  // one second more than the DOS time says
  uint32_t remainder = 0;  // 100-ns units below the second, below 2^24
  int storedBytes = -1;    // high bytes of the remainder stored, 0 to 3; -1: as few as keep it
};

// DOS date and time from calendar fields (year 1980 to 2107; an odd second
// is rounded down, the DOS format counting two-second steps).
constexpr uint32_t MakeDosTime(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(month) << 21 |
         static_cast<uint32_t>(day) << 16 | static_cast<uint32_t>(hour) << 11 |
         static_cast<uint32_t>(minute) << 5 | static_cast<uint32_t>(second / 2);
}

// The time entries get unless told otherwise: 2024-01-02 03:04:06.
constexpr uint32_t kDefaultDosTime = MakeDosTime(2024, 1, 2, 3, 4, 6);

enum TimeSlot { kModification = 0, kCreation = 1, kAccess = 2, kArchive = 3 };

struct EntryOverrides : HeaderOverrides {
  std::optional<uint64_t> packSize;  // the sizes the header claims
  std::optional<uint64_t> unpSize;
  std::optional<uint32_t> fileCrc;
  bool corruptFileCrc = false;  // the data CRC (last part) with its bits inverted
  int corruptPartCrc = -1;      // this part's packed-data CRC with its bits inverted
  std::optional<uint16_t> nameSize;
  std::optional<std::vector<uint8_t>> nameField;   // the name field bytes exactly
  std::optional<std::vector<uint8_t>> storedData;  // written after the header in place of the data
  std::optional<Salt> headerSalt;                  // encrypted headers: this header's salt
};

// A File or Service entry.
struct EntryOptions {
  bool service = false;  // Service block (0x7A) instead of File (0x74)
  std::string name;      // narrow name bytes, OEM code page
  std::u16string wideName;
  NameForm nameForm = NameForm::Narrow;  // Utf8 and Compressed set UnicodeName
  std::vector<uint8_t> data;             // the unpacked content
  ByteSource* source = nullptr;          // set: the content comes from here (data stays empty)
  uint8_t hostSystem = HostSystem::Windows;
  uint32_t attributes = kAttrArchive;  // of a Service block: its sub-flags
  uint32_t dosTime = kDefaultDosTime;
  uint16_t flags = 0;        // further EntryFlags: Solid, Directory, OldComment, HasVersion
  bool largeSizes = false;   // store the high parts even when they are 0
  std::optional<Salt> salt;  // HasSalt and the salt
  bool autoSalt = true;      // an encrypted entry without salt gets a generated one
  bool extendedTimes = false;
  std::array<ExtendedTime, 4> times{};  // by TimeSlot
  std::vector<uint8_t> serviceData;     // a Service block's extra data
  EntryPacker* packer = nullptr;        // null: stored
  Encryptor* encryptor = nullptr;       // set: Encrypted, data passed through it
  std::optional<uint8_t> unpVersion;    // in place of the packer's
  std::optional<uint8_t> method;
  std::vector<uint64_t> splitAfter;  // stored bytes of each part but the last, one volume each
  EntryOverrides raw;
};

// Where one part of an entry landed (all offsets within its volume).
struct PartInfo {
  size_t volume = 0;
  uint64_t headerOffset = 0;  // the salt of an encrypted header, else the prefix
  uint64_t headerBytes = 0;   // on disk: salt and padding included
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;
};

struct EntryInfo {
  std::vector<PartInfo> parts;
  uint8_t unpVersion = 0;
  uint8_t method = 0;
  uint32_t dataCrc = 0;  // CRC-32 of the unpacked data
  // The bytes after the header(s), before splitting: of entries whose data
  // is in memory only.
  std::vector<uint8_t> stored;
  // False when the source or the output failed before the data's end: the
  // entry was ended there, and the archive is of no use.
  bool complete = true;
};

struct EndOptions {
  bool write = true;                     // false: the volume has no End block
  uint16_t flags = 0;                    // further EndFlags; NextVolume is added between volumes
  std::optional<uint32_t> dataCrc;       // HasDataCrc and the value
  std::optional<uint16_t> volumeNumber;  // HasVolumeNumber and the value
  HeaderOverrides raw;
  std::optional<Salt> headerSalt;
};

// A block of any other type (or a hand-made one of a known type).
struct RawBlock {
  uint8_t type = 0;
  uint16_t flags = 0;
  std::vector<uint8_t> body;              // the header after the prefix (after the data size)
  std::vector<uint8_t> data;              // follows the header
  std::optional<uint32_t> dataSizeField;  // with kHasDataSize: in place of data.size()
  HeaderOverrides raw;
  std::optional<Salt> headerSalt;
};

struct ArchiveOptions {
  uint16_t mainFlags = 0;  // MainFlags; FirstVolume is added to the first volume of a set
  std::optional<uint8_t> encryptVersion;  // HasEncryptVersion and the byte
  uint16_t mainReserved1 = 0;
  uint32_t mainReserved2 = 0;
  HeaderOverrides mainRaw;
  // Set: every header after the Main block is encrypted (the flag
  // EncryptedHeaders is added), each with a salt of its own.
  Encryptor* headerEncryptor = nullptr;
  uint64_t saltSeed = 0x5EED;  // generated salts are a function of it
  // Not 0: entries are split so that no volume grows beyond this size
  // (its End block included). Other blocks are not split.
  uint64_t volumeSize = 0;
  EndOptions volumeEnd;  // End block of each volume another follows
};

class ArchiveWriter {
public:
  // Into memory (Volumes, Bytes), or into the given output, which must
  // outlive the writer.
  explicit ArchiveWriter(ArchiveOptions options = {});
  ArchiveWriter(ArchiveOptions options, ArchiveOutput& output);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  EntryInfo AddEntry(const EntryOptions& entry);
  PartInfo AddBlock(const RawBlock& block);
  // Bytes written as they are at the current position (junk, a hand-made
  // header, trailing zeros).
  void AppendRaw(const std::vector<uint8_t>& bytes);
  // Ends the current volume with `end` (NextVolume added) and opens the next.
  void NextVolume(const EndOptions& end);
  void NextVolume() { NextVolume(options_.volumeEnd); }
  // Ends the last volume. Nothing may be added afterwards.
  void Finish(const EndOptions& end = {});

  // An archive written into memory:
  const std::vector<std::vector<uint8_t>>& Volumes() const;
  // The volumes moved out of a finished archive, which keeps none.
  std::vector<std::vector<uint8_t>> TakeVolumes();
  // The only volume of a finished one-volume archive.
  const std::vector<uint8_t>& Bytes() const;
  // Size and offset of the Main block of every volume.
  size_t MainOffset() const { return kMarkerSize; }
  size_t MainSize() const;

private:
  class EntryParts;

  void OpenVolume();
  void WriteEnd(const EndOptions& end, uint16_t extraFlags);
  PartInfo WriteBlock(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                      const std::optional<Salt>& headerSalt);
  // The header as it goes to the volume: plain, or salt and ciphertext.
  std::vector<uint8_t> SealHeader(const std::vector<uint8_t>& header, const Salt& salt);
  void Append(const std::vector<uint8_t>& bytes) { output_->Append(bytes.data(), bytes.size()); }
  uint64_t HeaderFootprint(size_t headerSize) const;
  uint64_t EndFootprint(const EndOptions& end) const;
  bool EncryptsHeaders() const { return options_.headerEncryptor != nullptr; }
  Salt NextSalt();
  void CheckOpen() const;
  const MemoryOutput& Memory() const;

  ArchiveOptions options_;
  MemoryOutput memory_;
  ArchiveOutput* output_;
  size_t volumeCount_ = 0;
  uint64_t saltState_;
  bool finished_ = false;
};

// Ready-made entries. A file from its narrow name (backslashes separate
// folders) or wide name; the wide form uses the UTF-8 name field.
EntryOptions FileEntry(const std::string& name, const std::vector<uint8_t>& data);
EntryOptions FileEntry(const std::u16string& name, const std::vector<uint8_t>& data,
                       NameForm form = NameForm::Utf8);
EntryOptions DirectoryEntry(const std::string& name);
// A Service block of any name (stored as given, OEM code page) with this
// data; its sub-flags are 0.
EntryOptions ServiceEntry(const std::string& name, const std::vector<uint8_t>& data);
// The archive comment: narrow text (ANSI code page) or UTF-16LE text.
EntryOptions CommentEntry(const std::string& text);
EntryOptions CommentEntry(const std::u16string& text);
// A security descriptor for the entry before it.
EntryOptions SecurityEntry(const std::vector<uint8_t>& descriptor);
// An alternate stream of the entry before it; streamName starts with ':'.
EntryOptions StreamEntry(const std::u16string& streamName, const std::vector<uint8_t>& data);

// The header CRC as stored: low 16 bits of the inverted CRC-32 of the bytes
// from offset 2 to `end`.
uint16_t HeaderCrc(const std::vector<uint8_t>& header, size_t end);
// CRC-32 of a byte range (inverted).
uint32_t DataCrc(const uint8_t* data, size_t size);
inline uint32_t DataCrc(const std::vector<uint8_t>& data) {
  return DataCrc(data.data(), data.size());
}

}  // namespace yulwriter
