// The two plug points of the archive writer: how an entry's bytes become the
// packed bytes that follow its header, and how packed bytes and headers are
// encrypted.
//
// The writer's order for one File or Service entry is:
//   1. EntryPacker::Pack turns the unpacked bytes into packed bytes and says
//      which packing version and method the header must carry;
//   2. when the entry is encrypted, Encryptor::Encrypt turns those packed
//      bytes into the stored bytes (one CBC stream, padded to 16 bytes);
//   3. the writer computes the sizes and CRCs, splits the stored bytes across
//      volumes when asked, and writes header and data.
// With encrypted headers, the writer also passes every header after the Main
// block, CRC included, through Encryptor::Encrypt with that header's own salt.
//
// A packer object lives across the entries of one archive, so that a solid
// entry continues the state (window, distance history, tables, model) that
// the previous entry packed with the same object left behind. The writer
// calls Pack once per entry, in archive order, with solid equal to the
// entry's Solid flag. Directory entries are never passed to a packer: they
// have no data, and a decoder never sees them.
//
// Plug-ins: tools/writer/lz/ provides packers for versions 29 and 36, and
// tools/writer/crypto/ an Encryptor keyed from a password. Both are handed to
// the writer as plain pointers (EntryOptions::packer, EntryOptions::encryptor,
// ArchiveOptions::headerEncryptor in ArchiveWriter.h); the writer owns
// neither, and they must outlive the ArchiveWriter that uses them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace yulwriter {

constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kDefaultVersion = 29;

// What a packer made of one entry.
struct PackResult {
  std::vector<uint8_t> packed;           // the packed bytes, before encryption
  uint8_t unpVersion = kDefaultVersion;  // packing version the reader needs
  uint8_t method = kMethodStored;        // 0x30 stored, 0x31 to 0x35 packed
};

class EntryPacker {
public:
  virtual ~EntryPacker() = default;
  // Packs one entry's unpacked bytes. solid: go on from the state the
  // previous call left (the entry carries the Solid flag); otherwise start
  // afresh.
  virtual PackResult Pack(const uint8_t* data, size_t size, bool solid) = 0;
};

// The stored method: the bytes unchanged. Holds no state.
class StoredPacker final : public EntryPacker {
public:
  PackResult Pack(const uint8_t* data, size_t size, bool solid) override;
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
};

}  // namespace yulwriter
