// The two plug points of the archive writer: how an entry's bytes become the
// packed bytes that follow its header, and how packed bytes and headers are
// encrypted.
//
// The writer's order for one File or Service entry is:
//   1. EntryPacker::Format says which packing version and method the header
//      must carry, and EntryPacker::MaxPackedSize how large the packed bytes
//      can get (whether the header needs the high parts of its sizes);
//   2. the entry's bytes go through EntryPacker::Begin, Feed and End in
//      pieces, and the packed bytes come out of the packer as it makes them;
//   3. when the entry is encrypted, they go through the DataCipher that
//      Encryptor::StartData gives (one CBC stream, padded to 16 bytes);
//   4. the writer splits the stored bytes across volumes when asked and
//      writes them behind the entry's header, whose sizes and CRCs it fills
//      in once the data has passed.
// So no stage holds a whole entry. With encrypted headers, the writer also
// passes every header after the Main block, CRC included, through
// Encryptor::Encrypt with that header's own salt.
//
// A packer object lives across the entries of one archive, so that a solid
// entry continues the state (window, distance history, tables, model) that
// the previous entry packed with the same object left behind. The writer
// packs the entries in archive order, with solid equal to the entry's Solid
// flag. Directory entries are never passed to a packer: they have no data,
// and a decoder never sees them.
//
// Plug-ins: tools/writer/lz/ provides packers for versions 29 and 36, and
// tools/writer/crypto/ an Encryptor keyed from a password. Both are handed to
// the writer as plain pointers (EntryOptions::packer, EntryOptions::encryptor,
// ArchiveOptions::headerEncryptor in ArchiveWriter.h); the writer owns
// neither, and they must outlive the ArchiveWriter that uses them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "tools/writer/ByteStreams.h"

namespace yulwriter {

constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kDefaultVersion = 29;

struct PackFormat {
  uint8_t unpVersion = kDefaultVersion;  // packing version the reader needs
  uint8_t method = kMethodStored;        // 0x30 stored, 0x31 to 0x35 packed
};

// What a packer made of one entry in memory.
struct PackResult {
  std::vector<uint8_t> packed;  // the packed bytes, before encryption
  uint8_t unpVersion = kDefaultVersion;
  uint8_t method = kMethodStored;
};

// A bound on what the writer's coders make of size bytes: a quarter more
// and a mebibyte, where incompressible data grows by a few percent at most.
constexpr uint64_t CodedSizeBound(uint64_t size) { return size + size / 4 + (uint64_t(1) << 20); }

class EntryPacker {
public:
  virtual ~EntryPacker() = default;
  virtual PackFormat Format() const = 0;
  // At most how many packed bytes an entry of size bytes gives.
  virtual uint64_t MaxPackedSize(uint64_t size) const = 0;
  // Starts an entry of size unpacked bytes whose packed bytes go to out.
  // solid: go on from the state the previous entry left (the entry carries
  // the Solid flag); otherwise start afresh.
  virtual void Begin(uint64_t size, bool solid, ByteSink& out) = 0;
  // The entry's bytes, in pieces of any size, size bytes in all.
  virtual void Feed(const uint8_t* data, size_t size) = 0;
  // The last packed bytes go out.
  virtual void End() = 0;

  // One whole entry in memory.
  PackResult Pack(const uint8_t* data, size_t size, bool solid) {
    VectorSink out;
    Begin(size, solid, out);
    Feed(data, size);
    End();
    const PackFormat format = Format();
    return {std::move(out.bytes), format.unpVersion, format.method};
  }
};

// The stored method: the bytes unchanged. Holds no state.
class StoredPacker final : public EntryPacker {
public:
  PackFormat Format() const override { return PackFormat(); }
  uint64_t MaxPackedSize(uint64_t size) const override { return size; }
  void Begin(uint64_t, bool, ByteSink& out) override { out_ = &out; }
  void Feed(const uint8_t* data, size_t size) override { out_->Put(data, size); }
  void End() override {}

private:
  ByteSink* out_ = nullptr;
};

// An entry's packed bytes, encrypted as one stream; whole cipher blocks go
// out as they are done.
class DataCipher : public ByteSink {
public:
  // The last block, zero-padded to 16 bytes (nothing when the bytes filled
  // whole blocks).
  virtual void End() = 0;
};

// Encryption with one password. Used for an entry's packed bytes and, in an
// archive with encrypted headers, for each header.
class Encryptor {
public:
  virtual ~Encryptor() = default;
  // AES-128 CBC over data, zero-padded to the next multiple of 16 (nothing
  // is added when size already is one; empty input gives empty output).
  // Key and IV come from the password and salt (8 bytes, or null for data
  // without salt). version selects the key derivation: an entry's packing
  // version for data, the Main block's encryption version for headers; 36
  // and above use the standard hash, below 36 the older variant.
  virtual std::vector<uint8_t> Encrypt(const uint8_t* data, size_t size, const uint8_t* salt,
                                       uint8_t version) = 0;
  // The same over an entry's data in pieces, put to out. This one gathers
  // the pieces and encrypts them at the end; an encryptor that chains
  // block by block streams them instead.
  virtual std::unique_ptr<DataCipher> StartData(const uint8_t* salt, uint8_t version,
                                                ByteSink& out);
};

}  // namespace yulwriter
