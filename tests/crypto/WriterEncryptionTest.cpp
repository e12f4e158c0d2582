// The writer's encryption: the forward cipher against FIPS 197 and
// SP 800-38A, and round trips through the module's Decryptor for both
// variants, with and without salt, over passwords of the lengths where the
// variants part and outside ASCII.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/Decryptor.h"
#include "crypto/KeyCache.h"
#include "tests/crypto/TestHex.h"
#include "tools/writer/crypto/PasswordEncryptor.h"

namespace {

using yulwriter::AesBlock;
using yulwriter::AesKey;

// Copies the decoded hex into a zero-filled array, so any bytes the hex does not reach stay zero;
// 32 hex digits fill a 16-byte key or block.
template <typename T>
T Array(const std::string& hex) {
  T out{};
  const auto bytes = FromHex(hex);
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

TEST(WriterAes, EncryptsTheFips197Examples) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"2b3f4c92420bce57e3989dce43c2c7c5", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(yulwriter::EncryptAesBlock(Array<AesKey>(c.key), Array<AesBlock>(c.plain))),
              c.cipher);
}

TEST(WriterAes, CbcEncryptsSp80038aAndPadsWithZeros) {
  const auto plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const AesKey key = Array<AesKey>("2b3f4c92420bce57e3989dce43c2c7c5");
  const AesBlock iv = Array<AesBlock>("000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(ToHex(yulwriter::EncryptAesCbc(key, iv, plain.data(), plain.size())),
            "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
            "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

  // The sizes sit around the block edges: empty, a partial block, exactly one block, one byte
  // over, and two blocks plus one.
  for (size_t size : {0, 1, 15, 16, 17, 33}) {
    const auto out = yulwriter::EncryptAesCbc(key, iv, plain.data(), size);
    // The output is rounded up to whole 16-byte blocks: 17 gives 32, 0 gives 0.
    EXPECT_EQ(out.size(), (size + 15) / 16 * 16) << size;
    std::vector<uint8_t> padded(plain.begin(), plain.begin() + size);
    // Encrypting the input padded by hand with zeros must give the same bytes, which shows the
    // padding is zeros.
    padded.resize(out.size(), 0);
    EXPECT_EQ(out, yulwriter::EncryptAesCbc(key, iv, padded.data(), padded.size())) << size;
  }
}

// Pairs one password in the two forms the two sides take, since the module reads narrow bytes and
// the writer reads UTF-16.
struct RoundTripCase {
  const char* name;
  std::string narrow;   // what the module is given
  std::u16string wide;  // what the writer is given
  bool withSalt;
};

// Cycles through A to Z, so 28 gives the alphabet followed by "AB".
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++)
    s += char('A' + i % 26);
  return s;
}

// Turns each byte into one UTF-16 unit, which matches the narrow string only for ASCII; the
// non-ASCII case therefore spells out both forms.
std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(WriterEncryption, ModuleDecryptsWhatTheWriterEncrypts) {
  const RoundTripCase cases[] = {
      {"28 with salt", Letters(28), Widen(Letters(28)), true},
      {"29 with salt", Letters(29), Widen(Letters(29)), true},
      {"32 without salt", Letters(32), Widen(Letters(32)), false},
      {"33 without salt", Letters(33), Widen(Letters(33)), false},
      {"127", Letters(127), Widen(Letters(127)), true},
      {"outside ASCII", "Gr\xfc\xdf Gott, \xe9t\xe9", u"Gr\u00fc\u00df Gott, \u00e9t\u00e9", true},
  };
  const uint8_t salt[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  std::vector<uint8_t> data(1000);
  // The pattern wraps at 256: i = 9 gives 286, stored as 30.
  for (size_t i = 0; i < data.size(); i++)
    data[i] = uint8_t(i * 31 + 7);

  for (const auto& c : cases)
    for (uint8_t version : {uint8_t(29), uint8_t(36)}) {
      // Clears the key cache before each case and variant, so that no key derived in an earlier
      // pass is reused.
      WipeKeyCache();
      yulwriter::PasswordEncryptor encryptor(c.wide);
      const uint8_t* s = c.withSalt ? salt : nullptr;
      std::vector<uint8_t> stored = encryptor.Encrypt(data.data(), data.size(), s, version);
      // The 1000 bytes of data are padded up to 1008, the next multiple of 16.
      ASSERT_EQ(stored.size(), 1008u);
      EXPECT_NE(std::vector<uint8_t>(stored.begin(), stored.begin() + 1000), data);

      Decryptor d;
      // Version 29 passes false and version 36 passes true as the last argument, which picks the
      // variant to match the one the encryptor used.
      d.DeriveKeyFromPassword(c.narrow.c_str(), s, false, version >= 36);
      // In the reads the data flow makes: whole blocks, chained.
      EXPECT_EQ(d.DecryptInPlace(stored.data(), 512), 512);
      // 512 plus 496 covers all 1008 bytes, both whole blocks; this second call carries on the
      // chain from the first one.
      EXPECT_EQ(d.DecryptInPlace(stored.data() + 512, 496), 496);
      EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 1000), data)
          << c.name << " version " << int(version);
      // The 8 bytes of padding must decrypt back to zeros.
      EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 1000, stored.end()),
                std::vector<uint8_t>(8, 0));
    }
  WipeKeyCache();
}

TEST(WriterEncryption, WrongPasswordOrVariantDoesNotDecrypt) {
  const uint8_t salt[8] = {1, 1, 2, 3, 5, 8, 13, 21};
  const std::string password = Letters(40);
  const std::vector<uint8_t> data(64, 0x5A);
  yulwriter::PasswordEncryptor encryptor(Widen(password));
  const auto stored = encryptor.Encrypt(data.data(), data.size(), salt, 29);

  struct Case {
    const char* name;
    std::string password;
    bool useScratch;
  } cases[] = {{"wrong password", Letters(39), false}, {"other variant", password, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> copy = stored;
    Decryptor d;
    d.DeriveKeyFromPassword(c.password.c_str(), salt, false, c.useScratch);
    // Decrypts all 64 bytes in a single call, since only a mismatch is being checked here.
    d.DecryptInPlace(copy.data(), int32_t(copy.size()));
    EXPECT_NE(copy, data) << c.name;
  }
  WipeKeyCache();
}

}  // namespace
