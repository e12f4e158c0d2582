// The writer's blocks, walked with a plain block walk: the fields it derives
// (flags, sizes, CRCs, layout), the extended-times encoding, the raw
// overrides for broken fixtures, the packer and encryptor plug points, and
// volume splitting.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/BlockWalk.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/HeaderBytes.h"

using namespace yulwriter;
using blockwalk::Block;
using blockwalk::U16;
using blockwalk::U32;
using blockwalk::Walk;

namespace {

using Bytes = std::vector<uint8_t>;

// Five content bytes, so sizes, offsets and padding in the tests stay small and exact.
const Bytes kHello = {'h', 'e', 'l', 'l', 'o'};

std::vector<Block> WalkOne(const ArchiveWriter& writer) {
  bool ok = false;
  // Walks writer.Bytes() from offset 0; a failed walk fails the test but still returns what was
  // found.
  std::vector<Block> blocks = Walk(writer.Bytes(), 0, &ok);
  EXPECT_TRUE(ok);
  return blocks;
}

// The blocks of an archive with this one entry: Main, the entry, End.
Block OnlyEntry(const EntryOptions& entry, ArchiveOptions options = {}) {
  ArchiveWriter writer(options);
  writer.AddEntry(entry);
  writer.Finish();
  std::vector<Block> blocks = WalkOne(writer);
  EXPECT_EQ(blocks.size(), 3u);
  // On a wrong block count an empty Block is returned, so callers fail on values instead of
  // indexing past the end.
  return blocks.size() == 3 ? blocks[1] : Block();
}

uint16_t Crc16(const Bytes& header, size_t end) { return HeaderCrc(header, end); }

// Each slot has a nibble in extFlags: 8 marks it present, 4 adds one second, and the low two bits
// count remainder bytes. Bytes go out low first, from the top of the remainder, so 0x123456 cut to
// one byte writes 0x12. Slots other than modification write their 4-byte DOS time first.
TEST(ArchiveWriter, ExtendedTimesEncoding) {
  struct Case {
    const char* what;
    TimeSlot slot;
    ExtendedTime time;
    uint16_t extFlags;
    Bytes fields;  // after extFlags
  };
  const uint32_t dos = MakeDosTime(2001, 2, 3, 4, 5, 6);
  const Case cases[] = {
      {"no remainder", kModification, {true, 0, false, 0, -1}, 0x8000, {}},
      {"high byte only", kModification, {true, 0, false, 0x120000, -1}, 0x9000, {0x12}},
      {"two bytes", kModification, {true, 0, false, 0x123400, -1}, 0xA000, {0x34, 0x12}},
      {"three bytes", kModification, {true, 0, false, 0x123456, -1}, 0xB000, {0x56, 0x34, 0x12}},
      {"cut to one byte", kModification, {true, 0, false, 0x123456, 1}, 0x9000, {0x12}},
      {"one second more", kModification, {true, 0, true, 0, -1}, 0xC000, {}},
      {"creation has its DOS time",
       kCreation,
       {true, dos, false, 0x120000, -1},
       0x0900,
       {0xA3, 0x20, 0x43, 0x2A, 0x12}},
      {"archive time", kArchive, {true, dos, true, 0, 0}, 0x000C, {0xA3, 0x20, 0x43, 0x2A}},
  };
  for (const Case& c : cases) {
    EntryOptions e = FileEntry("f", {});
    e.extendedTimes = true;
    e.times[c.slot] = c.time;
    const Block b = OnlyEntry(e);
    // An empty file entry sets no other flag, so equality is exact.
    ASSERT_EQ(b.flags, EntryFlags::ExtendedTimes) << c.what;
    // 32 fixed header bytes plus the one-byte name "f", then extFlags.
    const size_t at = 32 + 1;
    EXPECT_EQ(U16(b.header, at), c.extFlags) << c.what;
    EXPECT_EQ(Bytes(b.header.begin() + at + 2, b.header.end()), c.fields) << c.what;
  }
}

TEST(ArchiveWriter, SizesAndLargeSizes) {
  // sizes that need the high parts set LargeSizes by themselves
  EntryOptions big = FileEntry("f", kHello);
  // 0x100000005 needs a high word: the low word at 11 holds 5, the high word at 36 holds 1, and
  // the packed high word at 32 stays 0 for five data bytes.
  big.raw.unpSize = 0x100000005ull;
  Block b = OnlyEntry(big);
  EXPECT_EQ(b.flags & EntryFlags::LargeSizes, EntryFlags::LargeSizes);
  EXPECT_EQ(U32(b.header, 11), 5u);
  EXPECT_EQ(U32(b.header, 32), 0u);  // packSizeHigh
  EXPECT_EQ(U32(b.header, 36), 1u);  // unpSizeHigh
  EXPECT_EQ(b.data, kHello);

  // the unknown-size value without LargeSizes, and a packed size that lies:
  // the data written stays the real 5 bytes
  EntryOptions lying = FileEntry("f", kHello);
  // Claims an unknown unpacked size without LargeSizes and a packed size of 100. The header
  // carries the claims, but only the real five data bytes are written.
  lying.raw.unpSize = 0xFFFFFFFF;
  lying.raw.packSize = 100;
  ArchiveWriter writer;
  const EntryInfo info = writer.AddEntry(lying);
  writer.Finish();
  const Bytes& bytes = writer.Bytes();
  const size_t h = info.parts[0].headerOffset;
  EXPECT_EQ(U16(bytes, h + 3) & EntryFlags::LargeSizes, 0);
  EXPECT_EQ(U32(bytes, h + 7), 100u);
  EXPECT_EQ(U32(bytes, h + 11), 0xFFFFFFFFu);
  EXPECT_EQ(info.parts[0].dataBytes, 5u);
  // Five data bytes, then the 7-byte End block.
  EXPECT_EQ(bytes.size(), info.parts[0].dataOffset + 5 + 7);  // then the End block
}

// Decided before the data, from the unpacked size and a bound on the packed
// one; the sizes a fixture claims decide alone.
TEST(ArchiveWriter, LargeSizesDecidedBeforeTheData) {
  struct Case {
    const char* what;
    uint64_t unpSize;
    uint64_t maxPacked;
    void (*apply)(EntryOptions&);
    bool large;
  };
  // 0xFFFFFFFF alone already needs LargeSizes. A claimed size replaces what it claims: a claimed
  // packed size of 7 drops the 0x100000000 bound, while the large unpacked size still decides.
  const Case cases[] = {
      {"both below 4 GiB - 1", 0xFFFFFFFE, 0xFFFFFFFE, nullptr, false},
      {"4 GiB - 1 would read as an unknown size", 0xFFFFFFFF, 0xFFFFFFFF, nullptr, true},
      {"the packed size could pass 4 GiB", 100, 0x100000000, nullptr, true},
      {"beyond 4 GiB", 0x100000005, 0x100000005, nullptr, true},
      {"asked for", 5, 5, [](EntryOptions& e) { e.largeSizes = true; }, true},
      {"a claimed unknown size", 5, 5, [](EntryOptions& e) { e.raw.unpSize = 0xFFFFFFFF; }, false},
      {"a claimed packed size", 0x100000005, 100, [](EntryOptions& e) { e.raw.packSize = 7; },
       true},
      {"a claimed small packed size", 5, 0x100000000, [](EntryOptions& e) { e.raw.packSize = 7; },
       false},
  };
  for (const Case& c : cases) {
    EntryOptions e = FileEntry("f", {});
    if (c.apply)
      c.apply(e);
    EXPECT_EQ(NeedsLargeSizes(e, c.unpSize, c.maxPacked), c.large) << c.what;
  }
}

TEST(ArchiveWriter, HeaderOverrides) {
  const Block good = OnlyEntry(FileEntry("f", kHello));
  // The baseline every override case compares against: an untouched header whose CRC covers all
  // its bytes.
  EXPECT_EQ(good.crc, Crc16(good.header, good.header.size()));

  struct Case {
    const char* what;
    void (*apply)(EntryOverrides&);
    void (*check)(const Block& good, const Block& b);
  };
  // Each override changes only its own field. A flags override or a tail still gets a CRC computed
  // over the bytes written, a name size can lie without changing the block size, and stored data
  // keeps the CRC of kHello.
  const Case cases[] = {
      {"inverted CRC", [](EntryOverrides& r) { r.corruptHeaderCrc = true; },
       [](const Block& g, const Block& b) { EXPECT_EQ(b.crc, uint16_t(~g.crc)); }},
      {"exact CRC", [](EntryOverrides& r) { r.headerCrc = 0x1234; },
       [](const Block&, const Block& b) { EXPECT_EQ(b.crc, 0x1234); }},
      {"flags word", [](EntryOverrides& r) { r.flags = 0x8000; },
       [](const Block& g, const Block& b) {
         EXPECT_EQ(b.flags, 0x8000);
         EXPECT_EQ(b.crc, Crc16(b.header, b.header.size()));  // the CRC covers what is written
         EXPECT_EQ(b.size, g.size);
       }},
      {"tail counted in the size",
       [](EntryOverrides& r) {
         r.tail = {9, 9, 9};
       },
       [](const Block& g, const Block& b) {
         EXPECT_EQ(b.size, g.size + 3);
         EXPECT_EQ(b.crc, Crc16(b.header, b.header.size()));
       }},
      {"data CRC", [](EntryOverrides& r) { r.corruptFileCrc = true; },
       [](const Block& g, const Block& b) { EXPECT_EQ(b.FileCrc(), ~g.FileCrc()); }},
      {"name size", [](EntryOverrides& r) { r.nameSize = 5000; },
       [](const Block& g, const Block& b) {
         EXPECT_EQ(b.NameSize(), 5000);
         EXPECT_EQ(b.size, g.size);
       }},
      {"name field",
       [](EntryOverrides& r) {
         r.nameField = Bytes{'x', 0, 'y'};
       },
       [](const Block&, const Block& b) { EXPECT_EQ(b.Name(), std::string("x\0y", 3)); }},
      {"stored data",
       [](EntryOverrides& r) {
         r.storedData = Bytes{1, 2};
       },
       [](const Block& g, const Block& b) {
         EXPECT_EQ(b.data, (Bytes{1, 2}));
         EXPECT_EQ(b.FileCrc(), g.FileCrc());  // still the CRC of the real content
       }},
  };
  for (const Case& c : cases) {
    EntryOptions e = FileEntry("f", kHello);
    c.apply(e.raw);
    SCOPED_TRACE(c.what);
    c.check(good, OnlyEntry(e));
  }

  // A lying header size leaves the bytes as they are
  EntryOptions e = FileEntry("f", kHello);
  e.raw.headerSize = 6;
  ArchiveWriter writer;
  const EntryInfo info = writer.AddEntry(e);
  // The header size word at offset 5 holds the claimed 6, while headerBytes reports the real
  // length. The volume is read here before Finish.
  EXPECT_EQ(U16(writer.Volumes()[0], info.parts[0].headerOffset + 5), 6);
  EXPECT_EQ(info.parts[0].headerBytes, good.header.size());
}

TEST(ArchiveWriter, OldCommentChecksTheDecodedFieldsOnly) {
  EntryOptions e = FileEntry("f", kHello);
  // With OldComment, the CRC skips the 3 tail bytes. The Main block in the second half is 14 bytes
  // with a CRC over its first 13.
  e.flags = EntryFlags::OldComment;
  e.raw.tail = {'o', 'l', 'd'};
  const Block b = OnlyEntry(e);
  EXPECT_EQ(b.crc, Crc16(b.header, b.header.size() - 3));

  ArchiveOptions options;
  options.mainFlags = MainFlags::OldComment;
  options.encryptVersion = 29;
  ArchiveWriter writer(options);
  writer.Finish();
  const Block main = WalkOne(writer)[0];
  EXPECT_EQ(main.size, 14);
  EXPECT_EQ(main.crc, Crc16(main.header, 13));
}

TEST(ArchiveWriter, JunkMissingEndAndOtherBlocks) {
  ArchiveWriter writer;
  writer.AddEntry(FileEntry("a", kHello));
  // Two raw bytes are written directly before the next block, which is why they sit at
  // headerOffset - 2.
  writer.AppendRaw({0xEE, 0xEE});
  RawBlock unknown;
  unknown.type = 0x77;
  unknown.flags = kHasDataSize;
  unknown.body = {0xAB};
  unknown.data = Bytes(100, 0x55);
  const PartInfo part = writer.AddBlock(unknown);
  EndOptions noEnd;
  noEnd.write = false;
  writer.Finish(noEnd);

  const Bytes& bytes = writer.Bytes();
  const size_t junkAt = part.headerOffset - 2;
  EXPECT_EQ(bytes[junkAt], 0xEE);
  EXPECT_EQ(bytes[junkAt + 1], 0xEE);
  // A 7-byte prefix, the 4-byte data size at 7 and the one body byte at 11.
  EXPECT_EQ(part.headerBytes, 12u);  // prefix, u32 data size, one body byte
  EXPECT_EQ(U32(bytes, part.headerOffset + 7), 100u);
  EXPECT_EQ(bytes[part.headerOffset + 11], 0xAB);
  // With End turned off, the archive stops at the unknown block's last data byte.
  EXPECT_EQ(bytes.size(), part.dataOffset + 100);  // no End block
  // The CRC in the first two header bytes covers all 12 header bytes.
  EXPECT_EQ(
      HeaderCrc(Bytes(bytes.begin() + part.headerOffset, bytes.begin() + part.dataOffset), 12),
      U16(bytes, part.headerOffset));
}

TEST(ArchiveWriter, ServiceBlocks) {
  const Block narrow = OnlyEntry(CommentEntry(std::string("Title=x")));
  EXPECT_EQ(narrow.type, BlockType::Service);
  EXPECT_EQ(narrow.Name(), "CMT");
  // The word at 28 is 0 for a narrow comment and kServiceUtf16Text for a wide one, whose data is
  // UTF-16LE.
  EXPECT_EQ(U32(narrow.header, 28), 0u);
  EXPECT_EQ(narrow.data, (Bytes{'T', 'i', 't', 'l', 'e', '=', 'x'}));
  EXPECT_EQ(narrow.FileCrc(), DataCrc(narrow.data));

  const Block wide = OnlyEntry(CommentEntry(u"T\u00E9"));
  EXPECT_EQ(U32(wide.header, 28), kServiceUtf16Text);
  EXPECT_EQ(wide.data, (Bytes{'T', 0, 0xE9, 0}));

  // the stream name is the extra data right after the name; its length is
  // what the header has beyond 32 + nameSize
  const Block stream = OnlyEntry(StreamEntry(u":s", {7}));
  EXPECT_EQ(stream.Name(), "STM");
  // 32 fixed bytes, the 3-byte name, then ":s" as 4 UTF-16LE bytes.
  EXPECT_EQ(stream.size, 32 + 3 + 4);
  EXPECT_EQ(Bytes(stream.header.begin() + 35, stream.header.end()), (Bytes{':', 0, 's', 0}));

  const Block security = OnlyEntry(SecurityEntry({1, 2, 3}));
  EXPECT_EQ(security.Name(), "ACL");
  EXPECT_EQ(security.data, (Bytes{1, 2, 3}));
}

TEST(ArchiveWriter, NameFormsSetUnicodeName) {
  // An ASCII name leaves UnicodeName clear, while both wide forms set it.
  EXPECT_EQ(OnlyEntry(FileEntry("n", {})).flags & EntryFlags::UnicodeName, 0);
  const Block utf8 = OnlyEntry(FileEntry(u"\u00E9", {}, NameForm::Utf8));
  EXPECT_EQ(utf8.flags & EntryFlags::UnicodeName, EntryFlags::UnicodeName);
  EXPECT_EQ(utf8.Name(), "\xC3\xA9");
  const Block compressed = OnlyEntry(FileEntry(u"\u00E9", {}, NameForm::Compressed));
  EXPECT_EQ(compressed.flags & EntryFlags::UnicodeName, EntryFlags::UnicodeName);
  EXPECT_EQ(compressed.Name(), std::string("_\0\x00\x00\xE9", 5));
}

// Records what the writer asks of it; packs by reversing the bytes.
class RecordingPacker : public EntryPacker {
public:
  // The writer stores these in header bytes 24 and 25, as PackThenEncrypt checks.
  PackFormat Format() const override { return {36, 0x33}; }
  // A bound equal to the input size keeps small entries out of LargeSizes.
  uint64_t MaxPackedSize(uint64_t size) const override { return size; }
  // Records each solid flag and collects the input; output reaches the sink only at End, reversed.
  void Begin(uint64_t, bool solid, ByteSink& out) override {
    solidCalls.push_back(solid);
    out_ = &out;
    bytes_.clear();
  }
  void Feed(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
  }
  void End() override {
    std::reverse(bytes_.begin(), bytes_.end());
    out_->Put(bytes_.data(), bytes_.size());
  }
  std::vector<bool> solidCalls;

private:
  ByteSink* out_ = nullptr;
  Bytes bytes_;
};

// XOR with the salt's first byte, zero-padded to 16; records its calls.
class XorEncryptor : public Encryptor {
public:
  Bytes Encrypt(const uint8_t* data, size_t size, const uint8_t* salt, uint8_t version) override {
    Bytes out(data, data + size);
    // Rounds up to 16 with zero bytes: 5 becomes 16, 36 becomes 48, 7 becomes 16. Without a salt
    // the key is 0x77, and the recorded salt is all zeros.
    out.resize((size + 15) / 16 * 16, 0);
    const uint8_t key = salt ? salt[0] : 0x77;
    for (uint8_t& b : out)
      b ^= key;
    salts.push_back(
        salt ? Salt{salt[0], salt[1], salt[2], salt[3], salt[4], salt[5], salt[6], salt[7]}
             : Salt{});
    versions.push_back(version);
    return out;
  }
  std::vector<Salt> salts;
  std::vector<uint8_t> versions;
};

TEST(ArchiveWriter, PackThenEncrypt) {
  RecordingPacker packer;
  XorEncryptor encryptor;
  ArchiveWriter writer;
  EntryOptions first = FileEntry("a", kHello);
  first.packer = &packer;
  first.encryptor = &encryptor;
  EntryOptions second = first;
  second.flags = EntryFlags::Solid;
  second.salt = Salt{0x42, 0, 0, 0, 0, 0, 0, 0};
  EntryOptions folder = DirectoryEntry("d");
  // The folder entry is stored (header byte 25) without a packer call, so solidCalls holds only
  // the two files.
  folder.packer = &packer;  // not called: a folder leaves a solid packer's state alone
  writer.AddEntry(first);
  writer.AddEntry(folder);
  writer.AddEntry(second);
  writer.Finish();
  std::vector<Block> blocks = WalkOne(writer);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[2].header[25], kMethodStored);
  // Removing the folder block leaves the two file blocks at indices 1 and 2.
  blocks.erase(blocks.begin() + 2);

  EXPECT_EQ(packer.solidCalls, (std::vector<bool>{false, true}));
  ASSERT_EQ(encryptor.versions, (std::vector<uint8_t>{36, 36}));  // the packer's version
  for (int i = 0; i < 2; i++) {
    const Block& b = blocks[1 + i];
    EXPECT_EQ(b.flags & (EntryFlags::Encrypted | EntryFlags::HasSalt),
              EntryFlags::Encrypted | EntryFlags::HasSalt);
    EXPECT_EQ(b.header[24], 36);
    EXPECT_EQ(b.header[25], 0x33);
    // The packed size is the 16-byte padded ciphertext, while the unpacked size stays 5.
    EXPECT_EQ(U32(b.header, 7), 16u);  // packed size: the padded ciphertext
    EXPECT_EQ(U32(b.header, 11), 5u);
    EXPECT_EQ(b.FileCrc(), DataCrc(kHello));  // of the unpacked data
    const Salt salt = encryptor.salts[i];
    // The salt is the last 8 header bytes.
    EXPECT_EQ(Bytes(b.header.end() - 8, b.header.end()), Bytes(salt.begin(), salt.end()));
    // Reversed "hello" starts with 'o'. Byte 15 is zero padding, so it equals the key.
    EXPECT_EQ(b.data[0], 'o' ^ salt[0]);  // reversed by the packer, then encrypted
    EXPECT_EQ(b.data[15], 0 ^ salt[0]);
  }
  // The given salt is used as is; the first entry's salt was made by the writer.
  EXPECT_EQ(encryptor.salts[1][0], 0x42);

  EntryOptions unsalted = FileEntry("u", kHello);
  unsalted.encryptor = &encryptor;
  // Without autoSalt or a salt, the encryptor gets null and uses 0x77, and HasSalt stays clear.
  unsalted.autoSalt = false;
  const Block b = OnlyEntry(unsalted);
  EXPECT_EQ(b.flags & EntryFlags::HasSalt, 0);
  EXPECT_EQ(b.data[0], 'h' ^ 0x77);
}

TEST(ArchiveWriter, EncryptedHeaders) {
  XorEncryptor encryptor;
  ArchiveOptions options;
  options.headerEncryptor = &encryptor;
  options.encryptVersion = 36;
  ArchiveWriter writer(options);
  const EntryInfo info = writer.AddEntry(FileEntry("name", kHello));
  writer.Finish();
  const Bytes& bytes = writer.Bytes();

  // the Main block stays plain and says so
  EXPECT_EQ(U16(bytes, 7 + 3), MainFlags::EncryptedHeaders | MainFlags::HasEncryptVersion);
  EXPECT_EQ(bytes[7 + 13], 36);
  // salt, then the 36-byte header padded to 48, then the plain data
  const PartInfo& part = info.parts[0];
  EXPECT_EQ(part.headerOffset, 7u + 14);
  // 8 salt bytes, then the 32 + 4-byte header padded to 48.
  EXPECT_EQ(part.headerBytes, 8u + 48);
  EXPECT_EQ(Bytes(bytes.begin() + part.dataOffset, bytes.begin() + part.dataOffset + 5), kHello);
  // XorEncryptor uses the salt's first byte as its key, so XOR with it recovers the header.
  const uint8_t key = bytes[part.headerOffset];
  Bytes header;
  for (size_t i = part.headerOffset + 8; i < part.dataOffset; i++)
    header.push_back(bytes[i] ^ key);
  EXPECT_EQ(U16(header, 5), 36);
  // The header CRC covers the 36 plain bytes, not the padding.
  EXPECT_EQ(U16(header, 0), HeaderCrc(header, 36));  // the CRC of the plain header
  // the End block: its own salt, 7 bytes padded to 16
  EXPECT_EQ(bytes.size(), part.dataOffset + 5 + 8 + 16);
  EXPECT_EQ(encryptor.versions, (std::vector<uint8_t>{36, 36}));
  // Each encrypted header gets its own salt from the writer.
  EXPECT_NE(encryptor.salts[0], encryptor.salts[1]);
}

TEST(ArchiveWriter, VolumeSizeSplitsEntries) {
  ArchiveOptions options;
  options.mainFlags = MainFlags::Volume;
  // 150 data bytes with 100-byte volumes need at least three volumes, each holding Main, one part
  // and End.
  options.volumeSize = 100;
  ArchiveWriter writer(options);
  const Bytes data(150, 0x5A);
  const EntryInfo info = writer.AddEntry(FileEntry("big", data));
  writer.Finish();
  const auto& volumes = writer.Volumes();
  ASSERT_GE(volumes.size(), 3u);
  ASSERT_EQ(info.parts.size(), volumes.size());

  Bytes joined;
  for (size_t v = 0; v < volumes.size(); v++) {
    SCOPED_TRACE(v);
    EXPECT_LE(volumes[v].size(), 100u);
    bool ok = false;
    const std::vector<Block> blocks = Walk(volumes[v], 0, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(blocks.size(), 3u);
    const bool last = v + 1 == volumes.size();
    EXPECT_EQ(blocks[0].flags, MainFlags::Volume | (v == 0 ? MainFlags::FirstVolume : 0));
    const Block& part = blocks[1];
    EXPECT_EQ(part.flags & EntryFlags::ContinuedFromPrevious,
              v > 0 ? EntryFlags::ContinuedFromPrevious : 0);
    EXPECT_EQ(part.flags & EntryFlags::ContinuesInNext, last ? 0 : EntryFlags::ContinuesInNext);
    EXPECT_EQ(U32(part.header, 11), 150u);
    // A part before the last carries its own data's CRC, and the last carries the CRC of the whole
    // data.
    EXPECT_EQ(part.FileCrc(), last ? DataCrc(data) : DataCrc(part.data));
    EXPECT_EQ(blocks[2].flags, last ? 0 : EndFlags::NextVolume);
    if (!last) {
      // Every volume except the last is filled exactly to the limit.
      EXPECT_EQ(volumes[v].size(), 100u);  // filled up to the limit
    }
    joined.insert(joined.end(), part.data.begin(), part.data.end());
  }
  EXPECT_EQ(joined, data);
}

TEST(ArchiveWriter, SplitPartCrcs) {
  struct Case {
    const char* what;
    uint8_t version;
    int corruptPart;
    bool partCrcIsDataCrc;
    bool corrupted;
  };
  // splitAfter {2} splits after two bytes. Below version 20 the first part carries the whole
  // data's CRC. corruptPartCrc names the part whose CRC is inverted, and -1 names none. The last
  // part carries the whole CRC in all cases.
  const Case cases[] = {
      {"version 20 and up: the part's own CRC", 20, -1, false, false},
      {"older: the data CRC", 15, -1, true, false},
      {"a broken part CRC", 29, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveWriter writer;
    EntryOptions e = FileEntry("f", kHello);
    e.unpVersion = c.version;
    e.splitAfter = {2};
    e.raw.corruptPartCrc = c.corruptPart;
    writer.AddEntry(e);
    writer.Finish();
    const Block first = Walk(writer.Volumes()[0])[1];
    uint32_t expected = c.partCrcIsDataCrc ? DataCrc(kHello) : DataCrc(first.data);
    if (c.corrupted)
      expected = ~expected;
    EXPECT_EQ(first.FileCrc(), expected);
    EXPECT_EQ(Walk(writer.Volumes()[1])[1].FileCrc(), DataCrc(kHello));
  }
}

TEST(ArchiveWriter, ExplicitVolumesAndEndOptions) {
  ArchiveWriter writer;
  writer.AddEntry(FileEntry("a", kHello));
  EndOptions end;
  end.dataCrc = 0xA1B2C3D4;
  end.volumeNumber = 7;
  end.flags = EndFlags::TrailingZeros;
  // Closes the first volume with an End block built from these options. NextVolume is added to its
  // flags, as are HasDataCrc and HasVolumeNumber for the values given.
  writer.NextVolume(end);
  writer.AddEntry(FileEntry("b", kHello));
  writer.Finish();
  ASSERT_EQ(writer.Volumes().size(), 2u);
  const Block first = Walk(writer.Volumes()[0]).back();
  EXPECT_EQ(first.type, BlockType::End);
  EXPECT_EQ(first.flags, EndFlags::NextVolume | EndFlags::HasDataCrc | EndFlags::TrailingZeros |
                             EndFlags::HasVolumeNumber);
  // The data CRC sits at 7, and the volume number follows at 11.
  EXPECT_EQ(U32(first.header, 7), 0xA1B2C3D4u);
  EXPECT_EQ(U16(first.header, 11), 7);
  EXPECT_EQ(first.crc, HeaderCrc(first.header, first.header.size()));
  EXPECT_EQ(Walk(writer.Volumes()[1])[1].Name(), "b");
}

}  // namespace
