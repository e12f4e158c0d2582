// The gathering data cipher of encryptors that encrypt whole buffers only.
#include "tools/writer/EntryPacker.h"

#include <array>

namespace yulwriter {

namespace {

// Holds an entry's whole packed bytes until End and then encrypts them with one Encrypt call;
// nothing reaches out before End.
class GatheringCipher final : public DataCipher {
public:
  GatheringCipher(Encryptor& encryptor, const uint8_t* salt, uint8_t version, ByteSink& out)
      : encryptor_(encryptor), hasSalt_(salt != nullptr), version_(version), out_(out) {
    // salt_ always has storage, so hasSalt_ tells a null salt from a given one; the copy takes
    // exactly 8 bytes.
    if (salt)
      std::copy(salt, salt + salt_.size(), salt_.begin());
  }
  void Put(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
  }
  void End() override {
    const std::vector<uint8_t> sealed = encryptor_.Encrypt(
        bytes_.data(), bytes_.size(), hasSalt_ ? salt_.data() : nullptr, version_);
    out_.Put(sealed.data(), sealed.size());
  }

private:
  Encryptor& encryptor_;
  std::array<uint8_t, 8> salt_{};
  bool hasSalt_;
  uint8_t version_;
  ByteSink& out_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

// Used unless an encryptor overrides StartData.
std::unique_ptr<DataCipher> Encryptor::StartData(const uint8_t* salt, uint8_t version,
                                                 ByteSink& out) {
  return std::make_unique<GatheringCipher>(*this, salt, version, out);
}

}  // namespace yulwriter
