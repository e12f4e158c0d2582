// Block-by-block archive writing; see ArchiveWriter.h for the model and
// HeaderBytes.h for the headers' bytes.
//
// An entry's data streams from memory or its source through the packer,
// the cipher and the volume split (EntryParts) into the output, a piece at
// a time. Each part's header goes out first as a placeholder of its final
// size, its salt already drawn, and is rewritten once the part's bytes are
// known. Every part's header has the same size, since only flags and values
// differ: whether the sizes have high parts is decided before the data.
#include "tools/writer/ArchiveWriter.h"

#include <algorithm>

#include "platform/Crc32.h"
#include "tools/writer/HeaderBytes.h"

namespace yulwriter {

namespace {

constexpr uint8_t kSplitCrcVersion = 20;    // parts of older entries carry the data CRC
constexpr size_t kPiece = size_t(1) << 20;  // entry bytes read and packed at a time

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The CRC-32 register over any number of bytes.
uint32_t UpdateCrc(uint32_t crc, const uint8_t* data, size_t size) {
  constexpr size_t kStep = size_t(1) << 30;
  for (size_t done = 0; done < size; done += kStep)
    crc = UpdateCrc32(crc, data + done, static_cast<uint32_t>(std::min(size - done, kStep)));
  return crc;
}

uint64_t RoundToCipherBlocks(uint64_t size) {
  return (size + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
}

// Passes bytes on and keeps a copy (the stored bytes of an entry in memory).
class CopyingSink final : public ByteSink {
public:
  CopyingSink(ByteSink& next, std::vector<uint8_t>& copy) : next_(next), copy_(copy) {}
  void Put(const uint8_t* data, size_t size) override {
    copy_.insert(copy_.end(), data, data + size);
    next_.Put(data, size);
  }

private:
  ByteSink& next_;
  std::vector<uint8_t>& copy_;
};

class DiscardingSink final : public ByteSink {
public:
  void Put(const uint8_t*, size_t) override {}
};

}  // namespace

uint32_t DataCrc(const uint8_t* data, size_t size) { return ~UpdateCrc(kCrcInitial, data, size); }

// The parts of one entry as its stored bytes arrive: a part ends where an
// explicit split says, where the volume is full (auto splitting: only once
// a further byte shows that the entry goes on), or with the entry.
class ArchiveWriter::EntryParts final : public ByteSink {
public:
  EntryParts(ArchiveWriter& writer, const EntryOptions& e, const EntryFields& fields,
             uint16_t flags, std::optional<uint32_t> earlyDataCrc, std::vector<PartInfo>& parts)
      : w_(writer), e_(e), fields_(fields), flags_(flags), dataCrc_(earlyDataCrc), parts_(parts) {
    split_ = !e.splitAfter.empty()         ? Split::kExplicit
             : w_.options_.volumeSize != 0 ? Split::kAuto
                                           : Split::kNone;
    partCrcs_ = split_ != Split::kNone && fields.unpVersion >= kSplitCrcVersion;
    footprint_ = w_.HeaderFootprint(EntryHeader(e, fields, {flags, 0, 0}).size());
  }

  void Put(const uint8_t* data, size_t size) override {
    while (size > 0) {
      if (!open_) {
        Open(true);
      } else if (Capacity() == 0) {
        Close(false);
        w_.NextVolume();
        Open(true);
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(size, Capacity()));
      w_.output_->Append(data, take);
      if (partCrcs_)
        partCrc_ = UpdateCrc(partCrc_, data, take);
      partBytes_ += take;
      data += take;
      size -= take;
    }
  }

  // Ends the last part (and the empty ones that explicit splits still ask
  // for); dataCrc goes into the header of the last one.
  void Finish(uint32_t dataCrc) {
    dataCrc_ = dataCrc;
    if (!open_)
      Open(false);
    while (split_ == Split::kExplicit && part_ < e_.splitAfter.size()) {
      if (Capacity() != 0)
        FailRequest("a split beyond the entry's stored bytes");
      Close(false);
      w_.NextVolume();
      Open(false);
    }
    Close(true);
  }

private:
  enum class Split { kNone, kExplicit, kAuto };

  // The stored bytes the open part may still take.
  uint64_t Capacity() const {
    if (split_ == Split::kExplicit && part_ < e_.splitAfter.size())
      return e_.splitAfter[part_] - std::min(partBytes_, e_.splitAfter[part_]);
    if (split_ == Split::kAuto)
      return room_ - partBytes_;
    return UINT64_MAX;
  }

  // The data bytes the current volume has room for with this part's header
  // and its End block. A first part whose header does not fit (with a data
  // byte, when there is data) moves to a new volume, unless the volume
  // holds nothing yet.
  uint64_t PlaceAutoPart(bool hasBytes) {
    const uint64_t volumeSize = w_.options_.volumeSize;
    for (;;) {
      const uint64_t size = w_.output_->VolumeSize();
      const uint64_t used = size + footprint_ + w_.EndFootprint(w_.options_.volumeEnd);
      const uint64_t room = volumeSize > used ? volumeSize - used : 0;
      if (used <= volumeSize && (room > 0 || !hasBytes))
        return room;
      if (size == kMarkerSize + w_.MainSize() || part_ > 0)
        FailRequest("the volume size leaves no room for an entry");
      w_.NextVolume();
    }
  }

  void Open(bool hasBytes) {
    if (split_ == Split::kAuto)
      room_ = PlaceAutoPart(hasBytes);
    if (w_.EncryptsHeaders())
      salt_ = e_.raw.headerSalt ? *e_.raw.headerSalt : w_.NextSalt();
    PartInfo info;
    info.volume = w_.volumeCount_ - 1;
    info.headerOffset = w_.output_->VolumeSize();
    info.headerBytes = footprint_;
    w_.Append(std::vector<uint8_t>(static_cast<size_t>(footprint_), 0));
    info.dataOffset = w_.output_->VolumeSize();
    parts_.push_back(info);
    open_ = true;
    partBytes_ = 0;
    partCrc_ = kCrcInitial;
  }

  void Close(bool last) {
    PartFields part{flags_, partBytes_, 0};
    if (part_ > 0)
      part.flags |= EntryFlags::ContinuedFromPrevious;
    if (!last)
      part.flags |= EntryFlags::ContinuesInNext;
    if (!last && fields_.unpVersion >= kSplitCrcVersion)
      part.fileCrc = ~partCrc_;
    else if (dataCrc_)
      part.fileCrc = *dataCrc_;
    else
      FailRequest("a part before the data's end carries the data CRC: give the data in memory");
    if (static_cast<int>(part_) == e_.raw.corruptPartCrc)
      part.fileCrc = ~part.fileCrc;
    const std::vector<uint8_t> header = w_.SealHeader(EntryHeader(e_, fields_, part), salt_);
    if (header.size() != footprint_)
      FailRequest("a part header whose size differs from the entry's others");
    w_.output_->Rewrite(parts_.back().headerOffset, header.data(), header.size());
    parts_.back().dataBytes = partBytes_;
    open_ = false;
    part_++;
  }

  ArchiveWriter& w_;
  const EntryOptions& e_;
  const EntryFields& fields_;
  const uint16_t flags_;
  std::optional<uint32_t> dataCrc_;  // as the header carries it
  std::vector<PartInfo>& parts_;
  Split split_;
  bool partCrcs_;
  uint64_t footprint_;
  bool open_ = false;
  size_t part_ = 0;  // index of the open part, or of the next one
  uint64_t partBytes_ = 0;
  uint64_t room_ = 0;
  uint32_t partCrc_ = kCrcInitial;
  Salt salt_{};
};

ArchiveWriter::ArchiveWriter(ArchiveOptions options) : ArchiveWriter(std::move(options), memory_) {}

ArchiveWriter::ArchiveWriter(ArchiveOptions options, ArchiveOutput& output)
    : options_(std::move(options)), output_(&output), saltState_(options_.saltSeed) {
  OpenVolume();
}

ArchiveWriter::~ArchiveWriter() = default;

size_t ArchiveWriter::MainSize() const { return MainHeader(options_, false).size(); }

void ArchiveWriter::OpenVolume() {
  output_->BeginVolume();
  volumeCount_++;
  output_->Append(kMarker, kMarkerSize);
  Append(MainHeader(options_, volumeCount_ == 1));
}

void ArchiveWriter::CheckOpen() const {
  if (finished_)
    FailRequest("the archive is finished");
}

Salt ArchiveWriter::NextSalt() {
  const uint64_t v = SplitMix(saltState_);
  Salt salt;
  for (size_t i = 0; i < salt.size(); i++)
    salt[i] = static_cast<uint8_t>(v >> (8 * i));
  return salt;
}

uint64_t ArchiveWriter::HeaderFootprint(size_t headerSize) const {
  if (!EncryptsHeaders())
    return headerSize;
  return kSaltSize + RoundToCipherBlocks(headerSize);
}

uint64_t ArchiveWriter::EndFootprint(const EndOptions& end) const {
  return end.write ? HeaderFootprint(EndHeader(end, EndFlags::NextVolume).size()) : 0;
}

std::vector<uint8_t> ArchiveWriter::SealHeader(const std::vector<uint8_t>& header,
                                               const Salt& salt) {
  if (!EncryptsHeaders())
    return header;
  std::vector<uint8_t> sealed(salt.begin(), salt.end());
  const std::vector<uint8_t> cipher = options_.headerEncryptor->Encrypt(
      header.data(), header.size(), salt.data(), options_.encryptVersion.value_or(0));
  sealed.insert(sealed.end(), cipher.begin(), cipher.end());
  return sealed;
}

PartInfo ArchiveWriter::WriteBlock(const std::vector<uint8_t>& header,
                                   const std::vector<uint8_t>& data,
                                   const std::optional<Salt>& headerSalt) {
  PartInfo info;
  info.volume = volumeCount_ - 1;
  info.headerOffset = output_->VolumeSize();
  Salt salt{};
  if (EncryptsHeaders())
    salt = headerSalt ? *headerSalt : NextSalt();
  Append(SealHeader(header, salt));
  info.headerBytes = output_->VolumeSize() - info.headerOffset;
  info.dataOffset = output_->VolumeSize();
  Append(data);
  info.dataBytes = data.size();
  return info;
}

EntryInfo ArchiveWriter::AddEntry(const EntryOptions& e) {
  CheckOpen();
  if (e.source && !e.data.empty())
    FailRequest("an entry with both data and a source");
  EntryInfo info;
  StoredPacker stored;
  // A folder has no data for a decoder to see, so it must not move a
  // solid packer's state either.
  const bool directory = (e.flags & EntryFlags::Directory) == EntryFlags::Directory;
  EntryPacker& packer = e.packer && !directory ? *e.packer : stored;
  const uint64_t size = e.source ? e.source->Size() : e.data.size();
  const PackFormat format = packer.Format();
  info.unpVersion = e.unpVersion.value_or(format.unpVersion);
  info.method = e.method.value_or(format.method);

  EntryFields fields{size, info.unpVersion, info.method, false, {}, e.salt};
  if (e.encryptor && !fields.salt && e.autoSalt)
    fields.salt = NextSalt();
  uint16_t flags = e.flags;
  if (e.nameForm != NameForm::Narrow)
    flags |= EntryFlags::UnicodeName;
  if (fields.salt)
    flags |= EntryFlags::HasSalt;
  if (e.extendedTimes)
    flags |= EntryFlags::ExtendedTimes;
  if (e.encryptor)
    flags |= EntryFlags::Encrypted;
  fields.nameField =
      e.raw.nameField ? *e.raw.nameField : BuildNameField(e.nameForm, e.name, e.wideName);
  uint64_t maxStored = packer.MaxPackedSize(size);
  if (e.encryptor)
    maxStored = RoundToCipherBlocks(maxStored);
  if (e.raw.storedData)
    maxStored = e.raw.storedData->size();
  fields.largeSizes = NeedsLargeSizes(e, size, maxStored);

  // Parts before the last carry the data CRC below version 20: known at
  // once only for data in memory.
  std::optional<uint32_t> earlyCrc;
  if (!e.source && info.unpVersion < kSplitCrcVersion)
    earlyCrc = e.raw.corruptFileCrc ? ~DataCrc(e.data) : DataCrc(e.data);
  EntryParts parts(*this, e, fields, flags, earlyCrc, info.parts);
  DiscardingSink discard;
  ByteSink& next = e.raw.storedData ? static_cast<ByteSink&>(discard) : parts;
  CopyingSink copying(next, info.stored);
  ByteSink& packed = e.source ? next : copying;
  std::unique_ptr<DataCipher> cipher =
      e.encryptor ? e.encryptor->StartData(fields.salt ? fields.salt->data() : nullptr,
                                           info.unpVersion, packed)
                  : nullptr;
  packer.Begin(size, (e.flags & EntryFlags::Solid) != 0, cipher ? *cipher : packed);

  uint32_t crc = kCrcInitial;
  std::vector<uint8_t> buffer(e.source ? static_cast<size_t>(std::min<uint64_t>(size, kPiece)) : 0);
  for (uint64_t done = 0; done < size;) {
    const uint8_t* piece = e.data.data() + (e.source ? 0 : done);
    size_t n = static_cast<size_t>(std::min<uint64_t>(size - done, kPiece));
    if (e.source) {
      n = e.source->Read(buffer.data(), n);
      piece = buffer.data();
    }
    if (n == 0 || output_->Failed()) {
      info.complete = false;
      break;
    }
    crc = UpdateCrc(crc, piece, n);
    packer.Feed(piece, n);
    done += n;
  }
  packer.End();
  if (cipher)
    cipher->End();
  if (e.raw.storedData) {
    info.stored = *e.raw.storedData;
    parts.Put(info.stored.data(), info.stored.size());
  }
  info.dataCrc = ~crc;
  parts.Finish(e.raw.corruptFileCrc ? ~info.dataCrc : info.dataCrc);
  return info;
}

PartInfo ArchiveWriter::AddBlock(const RawBlock& block) {
  CheckOpen();
  return WriteBlock(RawBlockHeader(block), block.data, block.headerSalt);
}

void ArchiveWriter::AppendRaw(const std::vector<uint8_t>& bytes) {
  CheckOpen();
  Append(bytes);
}

void ArchiveWriter::WriteEnd(const EndOptions& end, uint16_t extraFlags) {
  if (end.write)
    WriteBlock(EndHeader(end, extraFlags), {}, end.headerSalt);
}

void ArchiveWriter::NextVolume(const EndOptions& end) {
  CheckOpen();
  WriteEnd(end, EndFlags::NextVolume);
  output_->EndVolume();
  OpenVolume();
}

void ArchiveWriter::Finish(const EndOptions& end) {
  CheckOpen();
  WriteEnd(end, 0);
  output_->EndVolume();
  finished_ = true;
}

const MemoryOutput& ArchiveWriter::Memory() const {
  if (output_ != &memory_)
    FailRequest("the archive was written elsewhere than into memory");
  return memory_;
}

const std::vector<std::vector<uint8_t>>& ArchiveWriter::Volumes() const { return Memory().volumes; }

std::vector<std::vector<uint8_t>> ArchiveWriter::TakeVolumes() {
  Memory();
  return std::move(memory_.volumes);
}

const std::vector<uint8_t>& ArchiveWriter::Bytes() const {
  if (!finished_ || Memory().volumes.size() != 1)
    FailRequest("Bytes() needs a finished archive of one volume");
  return memory_.volumes.front();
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
