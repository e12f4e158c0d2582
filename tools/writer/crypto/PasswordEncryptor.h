// PasswordEncryptor: the writer's Encryptor (EntryPacker.h) keyed from one
// password, with the module's own key derivation, so that archives it
// encrypts are exactly what the module decrypts.
//
//   yulwriter::PasswordEncryptor secret(u"p\u00e4ssword");
//   entry.encryptor = &secret;                 // entry data
//   options.headerEncryptor = &secret;         // and/or every header
//
// The password is UTF-16, as the module hashes it after converting the
// typed (ANSI) password; only its first 127 code units count. Each distinct
// salt and variant is derived once and kept.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "tools/writer/EntryPacker.h"
#include "tools/writer/crypto/AesEncryption.h"

namespace yulwriter {

struct CipherKey {
  AesKey key{};
  AesBlock iv{};
};

// The derivation of the module for this password. salt: 8 bytes or null.
// useScratch: the variant of version 36 and later (standard hash).
CipherKey DeriveCipherKey(const std::u16string& password, const uint8_t* salt, bool useScratch);

class PasswordEncryptor final : public Encryptor {
public:
  explicit PasswordEncryptor(std::u16string password) : password_(std::move(password)) {}

  // version: 36 and above the standard variant, below it the older one.
  std::vector<uint8_t> Encrypt(const uint8_t* data, size_t size, const uint8_t* salt,
                               uint8_t version) override;
  // Block by block as the pieces come.
  std::unique_ptr<DataCipher> StartData(const uint8_t* salt, uint8_t version,
                                        ByteSink& out) override;

  const CipherKey& KeyFor(const uint8_t* salt, uint8_t version);

private:
  using CacheKey = std::tuple<bool, std::array<uint8_t, 8>, bool>;  // has salt, salt, variant
  std::u16string password_;
  std::map<CacheKey, CipherKey> keys_;
};

}  // namespace yulwriter
