// Block-by-block archive writing; see ArchiveWriter.h for the model.
//
// Every header is first built in full as plain bytes (prefix, fields, tail),
// then its size and CRC are filled in, then it is written: as it is, or with
// encrypted headers as salt + encrypted header. Overrides replace single
// values after the writer has computed them, so a lie never shifts the
// layout of what follows.
#include "tools/writer/ArchiveWriter.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/Crc32.h"

namespace yulwriter {

namespace {

constexpr uint32_t kLow32 = 0xFFFFFFFFu;
constexpr uint8_t kSplitCrcVersion = 20;  // parts of older entries carry the data CRC

// A request no archive can satisfy is a fault in the calling test.
[[noreturn]] void Fail(const char* why) {
  fprintf(stderr, "archive writer: %s\n", why);
  abort();
}

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}
void PutBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
  out.insert(out.end(), data, data + size);
}
void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void SetU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Prefix, body and tail, with size and CRC filled in. The CRC covers the
// bytes from offset 2 to crcEnd (clamped to the header), or all of them.
std::vector<uint8_t> FinishHeader(uint8_t type, uint16_t flags, const std::vector<uint8_t>& body,
                                  const HeaderOverrides& raw, size_t crcEnd = SIZE_MAX) {
  std::vector<uint8_t> header;
  header.reserve(kPrefixSize + body.size() + raw.tail.size());
  header.resize(kPrefixSize, 0);
  header[2] = type;
  PutBytes(header, body);
  PutBytes(header, raw.tail);
  if (header.size() > 0xFFFF)
    Fail("a header longer than 65535 bytes");
  SetU16(header, 3, raw.flags.value_or(flags));
  SetU16(header, 5, raw.headerSize.value_or(static_cast<uint16_t>(header.size())));
  uint16_t crc = HeaderCrc(header, crcEnd < header.size() ? crcEnd : header.size());
  if (raw.corruptHeaderCrc)
    crc = static_cast<uint16_t>(~crc);
  SetU16(header, 0, raw.headerCrc.value_or(crc));
  return header;
}

uint8_t FewestRemainderBytes(uint32_t remainder) {
  if (remainder == 0)
    return 0;
  if ((remainder & 0xFFFF) == 0)
    return 1;
  if ((remainder & 0xFF) == 0)
    return 2;
  return 3;
}

// extFlags, then each present time: its DOS time (but the modification
// time's) and the high bytes of its remainder, lowest first.
std::vector<uint8_t> EncodeExtendedTimes(const std::array<ExtendedTime, 4>& times) {
  uint16_t extFlags = 0;
  std::vector<uint8_t> fields;
  for (int k = 0; k < 4; k++) {
    const ExtendedTime& t = times[k];
    if (!t.present)
      continue;
    if (t.remainder >= (1u << 24) || t.storedBytes > 3)
      Fail("a time remainder beyond 24 bits");
    const int count = t.storedBytes >= 0 ? t.storedBytes : FewestRemainderBytes(t.remainder);
    const unsigned nibble = 0x8 | (t.addSecond ? 0x4 : 0) | static_cast<unsigned>(count);
    extFlags |= static_cast<uint16_t>(nibble << (12 - 4 * k));
    if (k != kModification)
      PutU32(fields, t.dosTime);
    for (int j = 0; j < count; j++)
      PutU8(fields, static_cast<uint8_t>(t.remainder >> (8 * (j + 3 - count))));
  }
  std::vector<uint8_t> out;
  PutU16(out, extFlags);
  PutBytes(out, fields);
  return out;
}

// What one part of an entry's header says.
struct PartFields {
  uint16_t flags;
  uint64_t packSize;
  uint32_t fileCrc;
};

std::vector<uint8_t> EntryHeader(const EntryOptions& e, const PartFields& part, uint64_t unpSize,
                                 uint8_t unpVersion, uint8_t method,
                                 const std::vector<uint8_t>& nameField,
                                 const std::optional<Salt>& salt) {
  const EntryOverrides& raw = e.raw;
  const uint64_t packSize = raw.packSize.value_or(part.packSize);
  const uint64_t claimedUnpSize = raw.unpSize.value_or(unpSize);
  uint16_t flags = part.flags;
  if (e.largeSizes || packSize > kLow32 || claimedUnpSize > kLow32)
    flags |= EntryFlags::LargeSizes;
  if (nameField.size() > 0xFFFF)
    Fail("a name field longer than 65535 bytes");

  std::vector<uint8_t> body;
  PutU32(body, static_cast<uint32_t>(packSize));
  PutU32(body, static_cast<uint32_t>(claimedUnpSize));
  PutU8(body, e.hostSystem);
  PutU32(body, raw.fileCrc.value_or(part.fileCrc));
  PutU32(body, e.dosTime);
  PutU8(body, unpVersion);
  PutU8(body, method);
  PutU16(body, raw.nameSize.value_or(static_cast<uint16_t>(nameField.size())));
  PutU32(body, e.attributes);
  if (flags & EntryFlags::LargeSizes) {
    PutU32(body, static_cast<uint32_t>(packSize >> 32));
    PutU32(body, static_cast<uint32_t>(claimedUnpSize >> 32));
  }
  PutBytes(body, nameField);
  if (e.service)
    PutBytes(body, e.serviceData);
  if (salt)
    PutBytes(body, salt->data(), salt->size());
  if (e.extendedTimes)
    PutBytes(body, EncodeExtendedTimes(e.times));
  // An entry with OldComment is checked over its decoded fields only; the
  // tail (an old-style comment) lies outside that range.
  const size_t crcEnd = (flags & EntryFlags::OldComment) ? kPrefixSize + body.size() : SIZE_MAX;
  return FinishHeader(e.service ? BlockType::Service : BlockType::File, flags, body, raw, crcEnd);
}

std::vector<uint8_t> EndHeader(const EndOptions& end, uint16_t extraFlags) {
  uint16_t flags = end.flags | extraFlags;
  std::vector<uint8_t> body;
  if (end.dataCrc) {
    flags |= EndFlags::HasDataCrc;
    PutU32(body, *end.dataCrc);
  }
  if (end.volumeNumber) {
    flags |= EndFlags::HasVolumeNumber;
    PutU16(body, *end.volumeNumber);
  }
  return FinishHeader(BlockType::End, flags, body, end.raw);
}

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

uint16_t HeaderCrc(const std::vector<uint8_t>& header, size_t end) {
  if (end <= 2)
    return static_cast<uint16_t>(~kCrcInitial);
  const uint32_t crc = UpdateCrc32(kCrcInitial, header.data() + 2, static_cast<uint32_t>(end - 2));
  return static_cast<uint16_t>(~crc);
}

uint32_t DataCrc(const uint8_t* data, size_t size) {
  uint32_t crc = kCrcInitial;
  constexpr size_t kStep = 1u << 30;
  for (size_t done = 0; done < size; done += kStep) {
    const size_t n = size - done < kStep ? size - done : kStep;
    crc = UpdateCrc32(crc, data + done, static_cast<uint32_t>(n));
  }
  return ~crc;
}

ArchiveWriter::ArchiveWriter(ArchiveOptions options)
    : options_(std::move(options)), saltState_(options_.saltSeed) {
  OpenVolume();
}

std::vector<uint8_t> ArchiveWriter::MainHeader(bool firstVolume) const {
  uint16_t flags = options_.mainFlags;
  if (options_.encryptVersion)
    flags |= MainFlags::HasEncryptVersion;
  if (EncryptsHeaders())
    flags |= MainFlags::EncryptedHeaders;
  if (firstVolume && (flags & MainFlags::Volume))
    flags |= MainFlags::FirstVolume;
  std::vector<uint8_t> body;
  PutU16(body, options_.mainReserved1);
  PutU32(body, options_.mainReserved2);
  if (options_.encryptVersion)
    PutU8(body, *options_.encryptVersion);
  // With OldComment the reader takes in the first 13 bytes only, and checks
  // the CRC over them.
  const uint16_t written = options_.mainRaw.flags.value_or(flags);
  const size_t crcEnd = (written & MainFlags::OldComment) ? kMainHeaderSize : SIZE_MAX;
  return FinishHeader(BlockType::Main, flags, body, options_.mainRaw, crcEnd);
}

size_t ArchiveWriter::MainSize() const { return MainHeader(false).size(); }

void ArchiveWriter::OpenVolume() {
  volumes_.emplace_back();
  std::vector<uint8_t>& volume = volumes_.back();
  PutBytes(volume, kMarker, kMarkerSize);
  PutBytes(volume, MainHeader(volumes_.size() == 1));
}

void ArchiveWriter::CheckOpen() const {
  if (finished_)
    Fail("the archive is finished");
}

Salt ArchiveWriter::NextSalt() {
  const uint64_t v = SplitMix(saltState_);
  Salt salt;
  for (size_t i = 0; i < salt.size(); i++)
    salt[i] = static_cast<uint8_t>(v >> (8 * i));
  return salt;
}

size_t ArchiveWriter::HeaderFootprint(size_t headerSize) const {
  if (!EncryptsHeaders())
    return headerSize;
  return kSaltSize + (headerSize + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
}

size_t ArchiveWriter::EndFootprint(const EndOptions& end) const {
  return end.write ? HeaderFootprint(EndHeader(end, EndFlags::NextVolume).size()) : 0;
}

PartInfo ArchiveWriter::WriteBlock(const std::vector<uint8_t>& header,
                                   const std::vector<uint8_t>& data,
                                   const std::optional<Salt>& headerSalt) {
  PartInfo info;
  info.volume = volumes_.size() - 1;
  std::vector<uint8_t>& volume = volumes_.back();
  info.headerOffset = volume.size();
  if (EncryptsHeaders()) {
    const Salt salt = headerSalt ? *headerSalt : NextSalt();
    PutBytes(volume, salt.data(), salt.size());
    PutBytes(volume, options_.headerEncryptor->Encrypt(header.data(), header.size(), salt.data(),
                                                       options_.encryptVersion.value_or(0)));
  } else {
    PutBytes(volume, header);
  }
  info.headerBytes = volume.size() - info.headerOffset;
  info.dataOffset = volume.size();
  PutBytes(volume, data);
  info.dataBytes = data.size();
  return info;
}

EntryInfo ArchiveWriter::AddEntry(const EntryOptions& e) {
  CheckOpen();
  EntryInfo info;
  StoredPacker stored;
  // A folder has no data for a decoder to see, so it must not move a
  // solid packer's state either.
  const bool directory = (e.flags & EntryFlags::Directory) == EntryFlags::Directory;
  EntryPacker& packer = e.packer && !directory ? *e.packer : stored;
  PackResult packed = packer.Pack(e.data.data(), e.data.size(), (e.flags & EntryFlags::Solid) != 0);
  info.unpVersion = e.unpVersion.value_or(packed.unpVersion);
  info.method = e.method.value_or(packed.method);
  info.dataCrc = DataCrc(e.data);

  std::optional<Salt> salt = e.salt;
  if (e.encryptor && !salt && e.autoSalt)
    salt = NextSalt();
  info.stored = e.encryptor ? e.encryptor->Encrypt(packed.packed.data(), packed.packed.size(),
                                                   salt ? salt->data() : nullptr, info.unpVersion)
                            : std::move(packed.packed);
  if (e.raw.storedData)
    info.stored = *e.raw.storedData;

  uint16_t flags = e.flags;
  if (e.nameForm != NameForm::Narrow)
    flags |= EntryFlags::UnicodeName;
  if (salt)
    flags |= EntryFlags::HasSalt;
  if (e.extendedTimes)
    flags |= EntryFlags::ExtendedTimes;
  if (e.encryptor)
    flags |= EntryFlags::Encrypted;
  const std::vector<uint8_t> nameField =
      e.raw.nameField ? *e.raw.nameField : BuildNameField(e.nameForm, e.name, e.wideName);
  const uint32_t dataCrc = e.raw.corruptFileCrc ? ~info.dataCrc : info.dataCrc;
  auto header = [&](const PartFields& part) {
    return EntryHeader(e, part, e.data.size(), info.unpVersion, info.method, nameField, salt);
  };
  // Every part's header has the same size: only flags and values differ.
  const size_t footprint = HeaderFootprint(header({flags, info.stored.size(), dataCrc}).size());

  size_t offset = 0;
  for (size_t part = 0;; part++) {
    if (part > 0)
      NextVolume();
    const size_t remaining = info.stored.size() - offset;
    size_t take = remaining;
    if (part < e.splitAfter.size()) {
      if (e.splitAfter[part] > remaining)
        Fail("a split beyond the entry's stored bytes");
      take = e.splitAfter[part];
    } else if (e.splitAfter.empty() && options_.volumeSize != 0) {
      take = AutoPartSize(footprint, remaining, part == 0);
    }
    const bool last = part >= e.splitAfter.size() && take == remaining;
    PartFields fields{flags, take, dataCrc};
    if (part > 0)
      fields.flags |= EntryFlags::ContinuedFromPrevious;
    if (!last) {
      fields.flags |= EntryFlags::ContinuesInNext;
      if (info.unpVersion >= kSplitCrcVersion)
        fields.fileCrc = DataCrc(info.stored.data() + offset, take);
    }
    if (static_cast<int>(part) == e.raw.corruptPartCrc)
      fields.fileCrc = ~fields.fileCrc;
    const std::vector<uint8_t> data(info.stored.begin() + offset,
                                    info.stored.begin() + offset + take);
    info.parts.push_back(WriteBlock(header(fields), data, e.raw.headerSalt));
    offset += take;
    if (last)
      break;
  }
  return info;
}

// The stored bytes of the next part that fit the current volume with its
// End block. A first part whose header does not fit (with a data byte, when
// there is data) moves to a new volume, unless the volume holds nothing yet.
size_t ArchiveWriter::AutoPartSize(size_t footprint, size_t remaining, bool firstPart) {
  for (;;) {
    const size_t used = volumes_.back().size() + footprint + EndFootprint(options_.volumeEnd);
    const size_t room = options_.volumeSize > used ? options_.volumeSize - used : 0;
    const bool fits = used <= options_.volumeSize && (room > 0 || remaining == 0);
    const bool fresh = volumes_.back().size() == kMarkerSize + MainSize();
    if (fits)
      return room < remaining ? room : remaining;
    if (fresh || !firstPart)
      Fail("the volume size leaves no room for an entry");
    NextVolume();
  }
}

PartInfo ArchiveWriter::AddBlock(const RawBlock& block) {
  CheckOpen();
  std::vector<uint8_t> body;
  if (block.flags & kHasDataSize)
    PutU32(body, block.dataSizeField.value_or(static_cast<uint32_t>(block.data.size())));
  PutBytes(body, block.body);
  return WriteBlock(FinishHeader(block.type, block.flags, body, block.raw), block.data,
                    block.headerSalt);
}

void ArchiveWriter::AppendRaw(const std::vector<uint8_t>& bytes) {
  CheckOpen();
  PutBytes(volumes_.back(), bytes);
}

void ArchiveWriter::WriteEnd(const EndOptions& end, uint16_t extraFlags) {
  if (end.write)
    WriteBlock(EndHeader(end, extraFlags), {}, end.headerSalt);
}

void ArchiveWriter::NextVolume(const EndOptions& end) {
  CheckOpen();
  WriteEnd(end, EndFlags::NextVolume);
  OpenVolume();
}

void ArchiveWriter::Finish(const EndOptions& end) {
  CheckOpen();
  WriteEnd(end, 0);
  finished_ = true;
}

const std::vector<uint8_t>& ArchiveWriter::Bytes() const {
  if (!finished_ || volumes_.size() != 1)
    Fail("Bytes() needs a finished archive of one volume");
  return volumes_.front();
}

EntryOptions FileEntry(const std::string& name, const std::vector<uint8_t>& data) {
  EntryOptions e;
  e.name = name;
  e.data = data;
  return e;
}

EntryOptions FileEntry(const std::u16string& name, const std::vector<uint8_t>& data,
                       NameForm form) {
  EntryOptions e;
  e.wideName = name;
  e.name = form == NameForm::Utf8 ? std::string() : NarrowFallback(name);
  e.nameForm = form;
  e.data = data;
  return e;
}

EntryOptions DirectoryEntry(const std::string& name) {
  EntryOptions e;
  e.name = name;
  e.flags = EntryFlags::Directory;
  e.attributes = kAttrDirectory;
  return e;
}

EntryOptions ServiceEntry(const std::string& name, const std::vector<uint8_t>& data) {
  EntryOptions e;
  e.service = true;
  e.name = name;
  e.attributes = 0;
  e.data = data;
  return e;
}

EntryOptions CommentEntry(const std::string& text) {
  return ServiceEntry(kCommentName, std::vector<uint8_t>(text.begin(), text.end()));
}

EntryOptions CommentEntry(const std::u16string& text) {
  EntryOptions e = ServiceEntry(kCommentName, Utf16ToLeBytes(text));
  e.attributes = kServiceUtf16Text;
  return e;
}

EntryOptions SecurityEntry(const std::vector<uint8_t>& descriptor) {
  return ServiceEntry(kSecurityName, descriptor);
}

EntryOptions StreamEntry(const std::u16string& streamName, const std::vector<uint8_t>& data) {
  EntryOptions e = ServiceEntry(kStreamName, data);
  e.serviceData = Utf16ToLeBytes(streamName);
  return e;
}

}  // namespace yulwriter
