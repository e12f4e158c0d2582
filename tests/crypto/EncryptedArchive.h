// Archives with encrypted headers and encrypted entries from the project's
// writer, for the tests of the encrypted paths through the reader, the data
// flow and the extraction.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/crypto/PasswordEncryptor.h"

namespace encrypted {

namespace yw = yulwriter;

// 40 characters: 80 hashed bytes, past the 64 at which the key variants of
// versions 29 and 36 part (with or without a salt).
inline const std::string kLongPassword = "correct horse battery staple, twice over";

inline std::u16string Utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++)
    bytes[i] = static_cast<uint8_t>(seed + i * 151 + (i >> 7));
  return bytes;
}

inline size_t RoundUpToCipherBlock(size_t size) {
  return (size + yw::kCipherBlock - 1) & ~(yw::kCipherBlock - 1);
}

// An archive and where the writer put each block.
struct WrittenArchive {
  std::vector<uint8_t> bytes;
  std::vector<yw::EntryInfo> entries;
};

// The entries in one volume; headers encrypted with headerEncryptor when it
// is set (encryptVersion selects its key variant), then an End block.
inline WrittenArchive WriteArchive(const std::vector<yw::EntryOptions>& entries,
                                   yw::Encryptor* headerEncryptor = nullptr,
                                   std::optional<uint8_t> encryptVersion = std::nullopt) {
  yw::ArchiveOptions options;
  options.headerEncryptor = headerEncryptor;
  options.encryptVersion = encryptVersion;
  yw::ArchiveWriter writer(options);
  WrittenArchive archive;
  for (const yw::EntryOptions& entry : entries)
    archive.entries.push_back(writer.AddEntry(entry));
  writer.Finish();
  archive.bytes = writer.Bytes();
  return archive;
}

// A stored entry encrypted under the key variant of the given packing
// version; salt: none when empty.
inline yw::EntryOptions EncryptedFile(const std::string& name, const std::vector<uint8_t>& data,
                                      yw::Encryptor* encryptor, uint8_t version,
                                      std::optional<yw::Salt> salt) {
  yw::EntryOptions entry = yw::FileEntry(name, data);
  entry.encryptor = encryptor;
  entry.unpVersion = version;
  entry.salt = salt;
  entry.autoSalt = false;
  return entry;
}

}  // namespace encrypted
