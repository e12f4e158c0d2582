// PasswordEncryptor: derivation through the module's DeriveKeyAndIv, then
// CBC encryption of the zero-padded bytes.
#include "tools/writer/crypto/PasswordEncryptor.h"

#include <algorithm>

#include "crypto/CryptoConstants.h"
#include "crypto/KeyDerivation.h"

namespace yulwriter {

// Packing versions from this one on derive keys with standard SHA-1.
constexpr uint8_t kFirstStandardShaVersion = 36;

CipherKey DeriveCipherKey(const std::u16string& password, const uint8_t* salt, bool useScratch) {
  CipherKey out;
  DeriveKeyAndIv(password.data(), uint32_t(password.size()), salt, useScratch, out.key.data(),
                 out.iv.data());
  return out;
}

const CipherKey& PasswordEncryptor::KeyFor(const uint8_t* salt, uint8_t version) {
  // Versions 36 and above select the standard-hash variant.
  const bool useScratch = version >= kFirstStandardShaVersion;
  // The flag keeps a null salt apart from any real salt, and the variant flag keeps the two
  // derivations of one salt apart.
  CacheKey id{salt != nullptr, {}, useScratch};
  if (salt != nullptr)
    std::copy(salt, salt + kKdfSaltSize, std::get<1>(id).begin());
  // Each salt and variant is derived on first use only. std::map does not move its elements on
  // insert, so the returned reference stays valid.
  auto found = keys_.find(id);
  if (found == keys_.end())
    found = keys_.emplace(id, DeriveCipherKey(password_, salt, useScratch)).first;
  return found->second;
}

std::vector<uint8_t> PasswordEncryptor::Encrypt(const uint8_t* data, size_t size,
                                                const uint8_t* salt, uint8_t version) {
  const CipherKey& k = KeyFor(salt, version);
  // Each call starts a fresh CBC chain from the derived IV.
  return EncryptAesCbc(k.key, k.iv, data, size);
}

namespace {

class StreamCipher final : public DataCipher {
public:
  // Only a reference to out is kept, so the sink must outlive the cipher. Put and End forward to
  // the one CBC stream, which keeps the chain across pieces.
  StreamCipher(const CipherKey& key, ByteSink& out) : stream_(key.key, key.iv), out_(out) {}
  void Put(const uint8_t* data, size_t size) override { stream_.Put(data, size, out_); }
  void End() override { stream_.End(out_); }

private:
  AesCbcStream stream_;
  ByteSink& out_;
};

}  // namespace

std::unique_ptr<DataCipher> PasswordEncryptor::StartData(const uint8_t* salt, uint8_t version,
                                                         ByteSink& out) {
  // The stream takes the key and IV when it is built, so a later KeyFor call does not affect it.
  return std::make_unique<StreamCipher>(KeyFor(salt, version), out);
}

}  // namespace yulwriter
